#pragma once

#include "ui/ShadowCaster.h"

// The rounded well around a borderless text field: 8-px continuous corners filled with the
// canvas colour under a 1-px hairline border, the field padded 10 px left and right and 8 px top
// and bottom.
class FieldFrame final : public ShadowCaster {
    Q_OBJECT

public:
    explicit FieldFrame(QWidget* field, QWidget* parent = nullptr);

    DropShadow dropShadow() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
