// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AppIcon.h"

#include "ui/ContinuousRect.h"
#include "ui/Palette.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace AppIcon {

namespace {

// Draws an application's icon into a transparent square pixmap. The name comes from the Workspace
// and lookUp resolves it; a null icon is the sign to move on, first to the theme's generic icon
// and then to paintGeneric. Painting is done in logical pixels, with the device pixel ratio set on
// the pixmap.
QIcon lookUp(const QString& name)
{
    if (name.isEmpty())
        return {};
    // The file is tested first because a QIcon made from a missing path is not null, which would
    // stop the fallbacks in image.
    if (QDir::isAbsolutePath(name))
        return QFileInfo(name).isFile() ? QIcon(name) : QIcon();
    return QIcon::fromTheme(name);
}

// A plain rounded tile with a window outline, when the theme has nothing to show.
void paintGeneric(QPainter& painter, int size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The measures are shares of the size: at 32 the inset is 2.56 and the tile 26.88 wide.
    const qreal inset = size * 0.08;
    const QRectF tile(inset, inset, size - 2 * inset, size - 2 * inset);
    painter.fillPath(ContinuousRect::path(tile, tile.width() * 0.22), Palette::muted());
    const qreal margin = tile.width() * 0.22;
    const QRectF window = tile.adjusted(margin, margin * 1.1, -margin, -margin);
    // The outline is a sixteenth of the size but at least 1: 2 wide at 32, and still 1 at 8
    // instead of 0.5.
    painter.setPen(QPen(Palette::canvas(), std::max<qreal>(1.0, size / 16.0)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(window, size * 0.04, size * 0.04);
    painter.drawLine(QPointF(window.left(), window.top() + window.height() * 0.28),
                     QPointF(window.right(), window.top() + window.height() * 0.28));
}

} // namespace

QPixmap image(const Workspace& workspace, const QUrl& location, int size, qreal devicePixelRatio)
{
    // Rounded up so that a fractional ratio does not cut the edge: 16 at 1.3 is 20.8, giving 21
    // pixels.
    const int side = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap result(side, side);
    // Set before the painter is opened, so that its coordinates run from 0 to size and not to
    // side.
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);

    QIcon icon = lookUp(workspace.iconName(location));
    if (icon.isNull())
        icon = QIcon::fromTheme(u"application-x-executable"_s);
    if (icon.isNull()) {
        paintGeneric(painter, size);
        return result;
    }
    // Scaled into the whole square, whatever size the theme offers.
    const QPixmap drawn = icon.pixmap(QSize(size, size), devicePixelRatio);
    // QIcon may return a pixmap smaller than asked for, which the next call stretches, so smooth
    // scaling matters. The source rectangle there is in the pixmap's own pixels, the target in
    // logical ones.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(0, 0, size, size), drawn, QRectF(drawn.rect()));
    return result;
}

// The result keeps no link to the theme, so a changed theme or ratio needs another call.
QIcon icon(const Workspace& workspace, const QUrl& location, int size, qreal devicePixelRatio)
{
    return QIcon(image(workspace, location, size, devicePixelRatio));
}

} // namespace AppIcon
