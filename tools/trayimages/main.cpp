// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the tray icon's images when Corvane is built, so that the running program shows its icon
// without loading an SVG renderer:
//   corvane_tray_images OUTPUT_FOLDER SYMBOLIC_SVG SIZE...
// For each SIZE it writes accent-SIZE.png, the bundled symbol in the program's blue, and
// symbolic-SIZE.png, the symbolic icon (SYMBOLIC_SVG, the file that is installed) as it is drawn.

#include "ui/Palette.h"
#include "ui/Symbol.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QImage accent(int size)
{
    // As Symbol::icon() draws it.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbol::paint(painter, QRectF(0, 0, size, size), u"arrow.triangle.branch"_s, QFont::DemiBold,
                  Palette::accent());
    return image;
}

QImage symbolic(const QString& svg, int size)
{
    QImageReader reader(svg, "svg");
    reader.setScaledSize(QSize(size, size));
    return reader.read();
}

bool write(const QImage& image, const QString& path)
{
    if (image.isNull() || !image.save(path, "PNG")) {
        std::fprintf(stderr, "corvane_tray_images: could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: corvane_tray_images OUTPUT_FOLDER SYMBOLIC_SVG SIZE...\n");
        return 2;
    }
    const QDir output(arguments.at(1));
    if (!output.mkpath(u"."_s))
        return 1;
    for (const QString& argument : arguments.mid(3)) {
        const int size = argument.toInt();
        if (size <= 0 || size > 512) {
            std::fprintf(stderr, "corvane_tray_images: not a size: %s\n", qPrintable(argument));
            return 2;
        }
        if (!write(accent(size), output.filePath(u"accent-%1.png"_s.arg(size))) ||
            !write(symbolic(arguments.at(2), size),
                   output.filePath(u"symbolic-%1.png"_s.arg(size))))
            return 1;
    }
    return 0;
}
