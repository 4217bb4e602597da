// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BrowserProfiles.h"

#include "platform/DesktopEntry.h"
#include "platform/GioPtr.h"
#include "platform/ProfileLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gio/gdesktopappinfo.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString environmentFolder(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// $HOME and $XDG_CONFIG_HOME (else ~/.config), each empty when not an absolute path.
std::pair<QString, QString> userFolders()
{
    const QString home = environmentFolder("HOME");
    QString configHome = environmentFolder("XDG_CONFIG_HOME");
    if (configHome.isEmpty() && !home.isEmpty())
        configHome = home + u"/.config"_s;
    return {home, configHome};
}

QString listFileName(ProfileStore::Format format)
{
    return format == ProfileStore::Format::ChromiumLocalState ? u"Local State"_s
                                                              : u"profiles.ini"_s;
}

QStringList execOf(const DesktopEntry& entry)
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
    return exec;
}

// The contents of the regular file `path` whose stamp is `expected`, opened without waiting on
// whatever may have been put in its place; nothing when it is another file by now, or larger
// than `limit`, or cannot be read.
std::optional<QByteArray> readBounded(const QString& path, const FileStamp& expected, qint64 limit)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat status {};
    if (::fstat(fd, &status) != 0 || FileStamp::ofRegular(status) != expected ||
        expected.size > limit)
        return std::nullopt;
    QByteArray contents(qsizetype(expected.size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < contents.size()) {
        const ssize_t got = ::read(fd, contents.data() + done, size_t(contents.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += got;
    }
    // Cut short by a writer: what was there.
    contents.truncate(done);
    return contents;
}

} // namespace

namespace BrowserProfiles {

std::optional<ListFile> listFile(const QString& desktopId, const QStringList& exec)
{
    const auto [home, configHome] = userFolders();
    const std::optional<ProfileStore> store =
        KnownBrowsers::storeFor(desktopId, exec, home, configHome);
    if (!store)
        return std::nullopt;
    for (const QString& folder : store->folders) {
        const QString path = folder + u'/' + listFileName(store->format);
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        if (const std::optional<FileStamp> stamp = FileStamp::ofRegular(status))
            return ListFile{path, folder, store->format, *stamp};
    }
    return std::nullopt;
}

std::optional<ListFile> listFile(const DesktopEntry& entry)
{
    return listFile(entry.id(), execOf(entry));
}

std::optional<QList<BrowserProfile>> read(const ListFile& list)
{
    const bool chromium = list.format == ProfileStore::Format::ChromiumLocalState;
    const std::optional<QByteArray> contents =
        readBounded(list.path, list.stamp, chromium ? maxLocalStateSize : maxProfilesIniSize);
    if (!contents) {
        // A file too large, or one that cannot be read, has none; one replaced meanwhile is read
        // again when asked next.
        struct stat status {};
        const bool same = ::stat(QFile::encodeName(list.path).constData(), &status) == 0 &&
                          FileStamp::ofRegular(status) == list.stamp;
        return same ? std::optional(QList<BrowserProfile>()) : std::nullopt;
    }
    // Profiles whose folder is gone are passed over before the cap, so stale entries never
    // hide the real ones.
    const ProfileLists::Keep present = [](const BrowserProfile& profile) {
        return QFileInfo(profile.path()).isDir();
    };
    return chromium ? ProfileLists::fromLocalState(*contents, list.folder, present)
                    : ProfileLists::fromProfilesIni(*contents, list.folder, present);
}

QList<BrowserProfile> find(const QString& desktopId, const QStringList& exec)
{
    const std::optional<ListFile> list = listFile(desktopId, exec);
    return list ? read(*list).value_or(QList<BrowserProfile>()) : QList<BrowserProfile>();
}

QList<BrowserProfile> find(const DesktopEntry& entry)
{
    return find(entry.id(), execOf(entry));
}

QStringList watchedPaths()
{
    const auto [home, configHome] = userFolders();
    QStringList paths;
    for (const ProfileStore& store : KnownBrowsers::allStores(home, configHome)) {
        for (const QString& folder : store.folders) {
            const QString path = folder + u'/' + listFileName(store.format);
            if (QFileInfo::exists(path))
                paths.append(path);
            else if (QFileInfo(folder).isDir())
                paths.append(folder);
        }
    }
    paths.removeDuplicates();
    return paths;
}

} // namespace BrowserProfiles
