#include "platform/MimeAppsDefaults.h"

#include "platform/AppIdentity.h"
#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFile>

#include <glib.h>

using namespace Qt::StringLiterals;

namespace MimeAppsDefaults {

namespace {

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
    return file.read(kMaxFileSize);
}

} // namespace

QStringList listed(const QByteArray& mimeApps, const QString& mimeType)
{
    bool inDefaults = false;
    for (const QByteArray& raw : mimeApps.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inDefaults = line == "[Default Applications]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inDefaults || equals < 0 || QString::fromUtf8(line.left(equals).trimmed()) != mimeType)
            continue;
        QStringList ids;
        for (const QByteArray& id : line.mid(equals + 1).split(';')) {
            if (const QByteArray trimmed = id.trimmed(); !trimmed.isEmpty())
                ids.append(QString::fromUtf8(trimmed));
        }
        return ids;
    }
    return {};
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
                if (id &&
                    ((!alsoCounted.isEmpty() && *id == alsoCounted) || DesktopEntry::withId(*id)))
                    return id;
            }
        }
    }
    return std::nullopt;
}

} // namespace MimeAppsDefaults
