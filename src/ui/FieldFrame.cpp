#include "ui/FieldFrame.h"

#include "ui/Palette.h"

#include <QPainter>
#include <QVBoxLayout>

FieldFrame::FieldFrame(QWidget* field, QWidget* parent) : ShadowCaster(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(field);
}

DropShadow FieldFrame::dropShadow() const
{
    DropShadow shape;
    shape.shape = rect();
    shape.radius = 8;
    shape.colour = Qt::transparent;
    shape.outline = Palette::hairline();
    return shape;
}

void FieldFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    dropShadow().paintShape(painter, Palette::canvas());
}
