#include "ui/AppIcon.h"

#include "app/Workspace.h"
#include "model/AppRule.h"
#include "model/Browser.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QIcon resolve(const QString& name)
{
    if (name.startsWith(u'/')) {
        if (QFileInfo(name).isFile()) {
            QIcon icon(name);
            if (!icon.availableSizes().isEmpty() || !icon.pixmap(QSize(16, 16)).isNull())
                return icon;
        }
        return {};
    }
    if (name.isEmpty())
        return {};
    return QIcon::fromTheme(name);
}

// The generic application icon when the theme has none: a neutral rounded square.
void drawGeneric(QPainter& painter, qreal size)
{
    const qreal inset = size / 8;
    QPainterPath path;
    path.addRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size / 6,
                        size / 6);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor(0x8e, 0x8e, 0x93));
    painter.fillRect(QRectF(inset, inset, size - 2 * inset, size / 5), QColor(0x63, 0x63, 0x66));
}

} // namespace

namespace AppIcon {

QPixmap image(const Workspace& workspace, const QUrl& location, qreal size, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const int pixels = int(std::ceil(size * ratio));
    QPixmap result(pixels, pixels);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);

    QIcon icon = resolve(workspace.iconName(location));
    if (icon.isNull())
        icon = QIcon::fromTheme(u"application-x-executable"_s);

    QPainter painter(&result);
    const QRectF square(0, 0, size, size);
    const QPixmap drawn =
        icon.isNull() ? QPixmap() : icon.pixmap(QSize(pixels, pixels) / ratio, ratio);
    if (drawn.isNull()) {
        drawGeneric(painter, size);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(square, drawn, QRectF(drawn.rect()));
    }
    return result;
}

QPixmap image(const Workspace& workspace, const QUrl& location, qreal size)
{
    return image(workspace, location, size, qApp->devicePixelRatio());
}

QPixmap icon(const Workspace& workspace, const Browser& browser)
{
    return image(workspace, browser.url(), 18);
}

QPixmap icon(const Workspace& workspace, const AppRule& rule)
{
    return image(workspace, QUrl::fromLocalFile(rule.path()), 30);
}

} // namespace AppIcon
