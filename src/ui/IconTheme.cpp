// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/IconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace IconTheme {

// Widens Qt's icon search paths and chooses a theme where the session has none. install() first
// completes the path list and then has hasFile() probe those same folders for each candidate's
// index file. The probe stops at the first match, and an empty list gives false.
bool hasFile(const QStringList& searchPaths, const QString& file)
{
    for (const QString& path : searchPaths) {
        if (QFileInfo::exists(QDir(path).filePath(file)))
            return true;
    }
    return false;
}

void install()
{
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(data).filePath(u"icons"_s);
        // Appended, so the paths Qt already has are searched first, and none is listed twice.
        if (!paths.contains(icons))
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(u"hicolor"_s);

    const QString current = QIcon::themeName();
    // A session's own theme is kept. The bare fallback "hicolor" counts as no choice, so a fuller
    // theme can still replace it.
    if (!current.isEmpty() && current != u"hicolor"_s)
        return;
    for (const QString& theme : {u"Adwaita"_s, u"breeze"_s, u"hicolor"_s}) {
        // If no candidate is found, the theme name stays as it was.
        if (hasFile(paths, theme + u"/index.theme"_s)) {
            QIcon::setThemeName(theme);
            return;
        }
    }
}

} // namespace IconTheme
