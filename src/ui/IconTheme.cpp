#include "ui/IconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace IconTheme {

namespace {

bool isInstalled(const QStringList& searchPaths, const QString& theme)
{
    for (const QString& path : searchPaths) {
        if (QFileInfo::exists(QDir(path).filePath(theme + u"/index.theme"_s)))
            return true;
    }
    return false;
}

} // namespace

void install()
{
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(data).filePath(u"icons"_s);
        if (!paths.contains(icons))
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(u"hicolor"_s);

    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != u"hicolor"_s)
        return;
    for (const QString& theme : {u"Adwaita"_s, u"breeze"_s, u"hicolor"_s}) {
        if (isInstalled(paths, theme)) {
            QIcon::setThemeName(theme);
            return;
        }
    }
}

} // namespace IconTheme
