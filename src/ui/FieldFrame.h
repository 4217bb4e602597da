// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ShadowCaster.h"

// The rounded well around a borderless text field: 8-px continuous corners filled with the
// canvas colour under a 1-px hairline border, the field padded 10 px left and right and 8 px top
// and bottom. While the field has the keyboard focus the border is the accent colour, 2 px wide.
class FieldFrame final : public ShadowCaster {
    Q_OBJECT

public:
    explicit FieldFrame(QWidget* field, QWidget* parent = nullptr);

    DropShadow dropShadow() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_field;
};
