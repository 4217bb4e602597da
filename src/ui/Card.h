// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ShadowCaster.h"

// The white rounded container of a section's rows: corner radius 12 with continuous corners, a
// soft shadow (black at 4 %, blur 2, one pixel down) and a 1-pixel hairline border centred on the
// outline. The content spans the full width, aligned to the leading edge, at its own height; the
// card adds no padding.
class Card final : public ShadowCaster {
    Q_OBJECT

public:
    explicit Card(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Puts another view in the card; the previous one is hidden, not deleted.
    void setContent(QWidget* content);

    DropShadow dropShadow() const override;

    static constexpr qreal kRadius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content = nullptr;
};
