// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MimeAppsDefaults.h"

#include "platform/AppIdentity.h"
#include "platform/DesktopEntry.h"
#include "platform/GioPtr.h"

#include <QDir>
#include <QFile>

#include <glib.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace MimeAppsDefaults {

namespace {

// Finds the application the settings name for a type by walking the mimeapps.list files in order
// of precedence. defaultFor takes each folder in turn and tries all the file names there before
// going on, reads each file up to a size limit, has GLib parse it, and returns the first listed ID
// that passes the installed check. File contents are not kept between calls. A missing, oversized
// or unparsable file is passed over like one that does not list the type.
QStringList folders()
{
    QStringList result{QFile::decodeName(g_get_user_config_dir())};
    for (const gchar* const* dir = g_get_system_config_dirs(); dir && *dir; ++dir)
        result.append(QFile::decodeName(*dir));
    result.append(QFile::decodeName(g_get_user_data_dir()) + u"/applications"_s);
    for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir)
        result.append(QFile::decodeName(*dir) + u"/applications"_s);
    return result;
}

QStringList fileNames()
{
    // With XDG_CURRENT_DESKTOP "ubuntu:GNOME" this gives ubuntu-mimeapps.list,
    // gnome-mimeapps.list, mimeapps.list. When the variable is unset or empty, only the last is
    // left.
    QStringList names;
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (const QString& desktop : desktops)
        names.append(desktop.toLower() + u"-mimeapps.list"_s);
    names.append(u"mimeapps.list"_s);
    return names;
}

QByteArray readBounded(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return {};
    // The limit is given again here, so a file that grows after the size check still cannot be
    // read beyond it.
    return file.read(kMaxFileSize);
}

} // namespace

QStringList listed(const QByteArray& mimeApps, const QString& mimeType)
{
    // Read as GIO reads it, as GIO is what opens the link: a file that is not a key file counts
    // for nothing, and of a type listed twice (also in a second [Default Applications] group)
    // the later list counts.
    const GKeyFilePtr keys(g_key_file_new());
    if (!g_key_file_load_from_data(keys.get(), mimeApps.constData(), gsize(mimeApps.size()),
                                   G_KEY_FILE_NONE, nullptr))
        return {};
    gsize count = 0;
    const std::unique_ptr<gchar*, decltype(&g_strfreev)> ids(
        g_key_file_get_string_list(keys.get(), "Default Applications",
                                   mimeType.toUtf8().constData(), &count, nullptr),
        &g_strfreev);
    QStringList result;
    for (gsize i = 0; ids && i < count; ++i) {
        // "a.desktop;;b.desktop" holds an empty item, which names nothing.
        if (*ids.get()[i])
            result.append(QString::fromUtf8(ids.get()[i]));
    }
    return result;
}

std::optional<QString> defaultFor(const QString& mimeType, const QString& alsoCounted)
{
    const QStringList names = fileNames();
    for (const QString& folder : folders()) {
        for (const QString& name : names) {
            const QByteArray text = readBounded(QDir(folder).filePath(name));
            if (text.isEmpty())
                continue;
            for (const QString& desktopId : listed(text, mimeType)) {
                const std::optional<QString> id =
                    AppIdentity::applicationIdFromDesktopFile(desktopId);
                // An ID that is not installed does not end the search: the next ID, then later
                // files and folders, get their chance. alsoCounted is compared first, so a match
                // needs no lookup of its entry.
                if (id &&
                    ((!alsoCounted.isEmpty() && *id == alsoCounted) || DesktopEntry::withId(*id)))
                    return id;
            }
        }
    }
    return std::nullopt;
}

} // namespace MimeAppsDefaults
