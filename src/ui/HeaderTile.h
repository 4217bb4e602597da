// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ShadowCaster.h"

// The header's icon tile: a top-to-bottom gradient from a light blue to the accent colour, the
// white "arrow.triangle.branch" symbol in its middle, and an accent shadow.
class HeaderTile final : public ShadowCaster {
    Q_OBJECT

public:
    explicit HeaderTile(QWidget* parent = nullptr);

    DropShadow dropShadow() const override;

    static constexpr int kSize = 42;
    static constexpr qreal kRadius = 11;

protected:
    void paintEvent(QPaintEvent* event) override;
};
