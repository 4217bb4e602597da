#include "platform/BrowserProfiles.h"

#include "platform/DesktopEntry.h"
#include "platform/GioPtr.h"
#include "platform/KnownBrowsers.h"
#include "platform/ProfileLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gio/gdesktopappinfo.h>

using namespace Qt::StringLiterals;

namespace {

// The file's contents, or nothing when it cannot be read or is larger than `limit`.
std::optional<QByteArray> readBounded(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    QByteArray contents = file.read(limit + 1);
    if (contents.size() > limit || file.error() != QFile::NoError)
        return std::nullopt;
    return contents;
}

QString environmentFolder(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QList<BrowserProfile> readStore(const ProfileStore& store)
{
    const bool chromium = store.format == ProfileStore::Format::ChromiumLocalState;
    const QString fileName = chromium ? u"Local State"_s : u"profiles.ini"_s;
    for (const QString& folder : store.folders) {
        const QString path = folder + u'/' + fileName;
        if (!QFileInfo(path).isFile())
            continue;
        const std::optional<QByteArray> contents =
            readBounded(path, chromium ? BrowserProfiles::maxLocalStateSize
                                       : BrowserProfiles::maxProfilesIniSize);
        if (!contents)
            return {};
        QList<BrowserProfile> profiles = chromium
                                             ? ProfileLists::fromLocalState(*contents, folder)
                                             : ProfileLists::fromProfilesIni(*contents, folder);
        profiles.removeIf(
            [](const BrowserProfile& profile) { return !QFileInfo(profile.path()).isDir(); });
        return profiles;
    }
    return {};
}

} // namespace

namespace BrowserProfiles {

QList<BrowserProfile> find(const QString& desktopID, const QStringList& exec)
{
    const QString home = environmentFolder("HOME");
    QString configHome = environmentFolder("XDG_CONFIG_HOME");
    if (configHome.isEmpty() && !home.isEmpty())
        configHome = home + u"/.config"_s;
    const std::optional<ProfileStore> store =
        KnownBrowsers::storeFor(desktopID, exec, home, configHome);
    return store ? readStore(*store) : QList<BrowserProfile>();
}

QList<BrowserProfile> find(const DesktopEntry& entry)
{
    QStringList exec;
    if (const char* commandLine = g_app_info_get_commandline(G_APP_INFO(entry.info()))) {
        gchar** words = nullptr;
        if (g_shell_parse_argv(commandLine, nullptr, &words, nullptr)) {
            for (gchar** word = words; *word; ++word)
                exec.append(QFile::decodeName(*word));
            g_strfreev(words);
        }
    }
    return find(entry.id(), exec);
}

} // namespace BrowserProfiles
