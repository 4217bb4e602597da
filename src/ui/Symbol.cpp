// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Symbol.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Symbol {

namespace {

// Turns an SVG resource into a tinted image: source reads the file and fills in the stroke width,
// paint renders it at device resolution and recolours it, and pixmap and icon wrap paint for
// callers without a painter. An unknown name gives empty data, so paint draws nothing and pixmap
// returns a transparent square.
QString resourcePath(const QString& name)
{
    return u":/corvane/symbols/"_s + name + u".svg"_s;
}

// Stroke width, in the 24-unit grid the symbols are drawn on, for a font weight.
QByteArray strokeWidth(QFont::Weight weight)
{
    if (weight <= QFont::Light)
        return "1.5";
    if (weight <= QFont::Normal)
        return "1.85";
    if (weight <= QFont::Medium)
        return "2.1";
    // Anything heavier than Medium, such as the DemiBold that icon uses by default.
    return "2.4";
}

QByteArray source(const QString& name, QFont::Weight weight)
{
    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // A file without this marker passes unchanged, so the weight has no effect on it.
    svg.replace("{{stroke}}", strokeWidth(weight));
    return svg;
}

} // namespace

bool exists(const QString& name)
{
    return QFile::exists(resourcePath(name));
}

void paint(QPainter& painter, const QRectF& box, const QString& name, QFont::Weight weight,
           const QColor& colour)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Device pixels, rounded up: a 17 px box at ratio 1.5 is 25.5, so the image is 26 wide and is
    // shrunk slightly, not stretched, into the box.
    const int side = static_cast<int>(std::ceil(std::max(box.width(), box.height()) * ratio));
    if (side <= 0)
        return;
    // Through Qt's SVG image plugin: the SVG renderer is loaded with the first symbol drawn, not
    // with the program.
    QByteArray svg = source(name, weight);
    // The buffer refers to svg without copying it, so svg has to outlive the reader.
    QBuffer buffer(&svg);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(QSize(side, side));
    QImage mask = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A failed read leaves a null image, whose size never matches.
    if (mask.size() != QSize(side, side))
        return;
    {
        QPainter p(&mask);
        // SourceIn keeps the mask's alpha and takes only the colour from the fill, so the colours
        // in the file don't matter.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), colour);
    }
    mask.setDevicePixelRatio(ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, mask);
    painter.restore();
}

QPixmap pixmap(const QString& name, int pixelSize, QFont::Weight weight, const QColor& colour,
               qreal devicePixelRatio)
{
    const int side = static_cast<int>(std::ceil(pixelSize * devicePixelRatio));
    QPixmap result(side, side);
    result.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's pixels are undefined until filled.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(painter, QRectF(0, 0, pixelSize, pixelSize), name, weight, colour);
    return result;
}

QIcon icon(const QString& name, const QColor& colour, QFont::Weight weight)
{
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48, 64})
        result.addPixmap(pixmap(name, size, weight, colour, 1.0));
    return result;
}

} // namespace Symbol
