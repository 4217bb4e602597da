// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OwnDesktopEntry.h"

#include "platform/FileWrite.h"
#include "platform/GioPtr.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

// Writes, recognises and removes a user-level desktop entry that stands in for an installed one.
// settle is the writing path: it gives way to an installed entry, otherwise builds the text,
// replaces the file only when it differs, and refreshes the MIME cache. removeStale is the
// cleaning path and never writes an entry. Both rest on isGenerated, which keeps them from
// touching a user-level entry that came from elsewhere. State lives only on disk, in the entry and
// the symbolic link its Exec line may name.
constexpr const char* kGeneratedKey = "X-Corvane-Generated";
constexpr const char* kComment = "Opens every link in the right browser";
// A desktop entry is a few hundred bytes; a larger file at our path is not one of ours.
constexpr qint64 kMaximumEntrySize = 64 * 1024;

QString userDataFolder()
{
    return QFile::decodeName(g_get_user_data_dir());
}

GKeyFilePtr load(const QString& path)
{
    // Null stands for a missing file, one that is no regular file, one that is too large and one
    // GLib cannot parse; callers do not tell these apart.
    const QFileInfo file(path);
    if (!file.isFile() || file.size() > kMaximumEntrySize)
        return nullptr;
    GKeyFilePtr keys(g_key_file_new());
    const QByteArray name = QFile::encodeName(path);
    if (!g_key_file_load_from_file(keys.get(), name.constData(), G_KEY_FILE_NONE, nullptr))
        return nullptr;
    return keys;
}

QString stringValue(GKeyFile* keys, const char* key)
{
    // A missing key and an empty value both come back as an empty string.
    const GCharPtr value(g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, key, nullptr));
    return value ? QString::fromUtf8(value.get()) : QString();
}

bool booleanValue(GKeyFile* keys, const char* key)
{
    return g_key_file_get_boolean(keys, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
}

// The program the Exec line of the entry at `path` runs; empty when it has none.
QString programOf(const QString& path)
{
    const GKeyFilePtr keys = load(path);
    if (!keys)
        return QString();
    const QByteArray exec = stringValue(keys.get(), "Exec").toUtf8();
    gchar** argv = nullptr;
    // Unbalanced quotes make the parse fail, and the empty result then counts as a program that is
    // gone in removeStale.
    if (exec.isEmpty() || !g_shell_parse_argv(exec.constData(), nullptr, &argv, nullptr))
        return QString();
    QString program = QString::fromUtf8(argv[0]);
    g_strfreev(argv);
    // The shell parse has undone quotes and backslashes but knows nothing of field codes, so the
    // doubled percent is undone here: "/opt/50%% off/app" becomes /opt/50% off/app.
    return program.replace(u"%%"_s, u"%"_s);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or oversized file reads as empty, which never equals a text settle has built, so
    // it leads to a write.
    if (QFileInfo(path).size() > kMaximumEntrySize || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Refreshes mimeinfo.cache of `folder` with update-desktop-database, run directly (no shell).
std::optional<QString> refreshDatabase(const QString& folder)
{
    const QByteArray folderName = QFile::encodeName(folder);
    gchar* argv[] = {const_cast<gchar*>("update-desktop-database"),
                     const_cast<gchar*>(folderName.constData()), nullptr};
    GError* rawError = nullptr;
    gint status = 0;
    const bool ran = g_spawn_sync(
        nullptr, argv, nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, nullptr, &status, &rawError);
    const GErrorPtr error(rawError);
    if (!ran)
        return QString::fromUtf8(error->message);
    // The program was started but exited with a non-zero status or was killed by a signal.
    if (!g_spawn_check_wait_status(status, nullptr))
        return u"update-desktop-database could not refresh "_s + folder;
    return std::nullopt;
}

// Points linkPath() at `executable`, replacing what was there in one step.
std::optional<QString> link(const QString& executable)
{
    namespace fs = std::filesystem;
    const QString path = OwnDesktopEntry::linkPath();
    if (std::optional<QString> error = FileWrite::makeFolder(QFileInfo(path).absolutePath()))
        return error;
    const fs::path target(QFile::encodeName(executable).toStdString());
    const fs::path link(QFile::encodeName(path).toStdString());
    fs::path fresh = link;
    fresh += ".new";
    std::error_code error;
    // A leftover from an interrupted run would make create_symlink fail. Removing a name that does
    // not exist sets no error.
    fs::remove(fresh, error);
    if (!error)
        fs::create_symlink(target, fresh, error);
    // The rename puts the new link over the old one atomically, so a launch at that moment finds
    // one or the other, never a gap.
    if (!error)
        fs::rename(fresh, link, error);
    if (!error)
        return std::nullopt;
    // Cleaning up uses an error code of its own, so that the message below still tells which
    // failure came first.
    std::error_code ignored;
    fs::remove(fresh, ignored);
    return u"cannot link "_s + path + u": "_s + QString::fromStdString(error.message());
}

// Removes the written user-level entry and its link. Returns an error description when the entry
// stays.
std::optional<QString> removeGenerated()
{
    // The result is not looked at: an entry whose program has a plain path was written without a
    // link.
    QFile::remove(OwnDesktopEntry::linkPath());
    QFile entry(OwnDesktopEntry::userPath());
    if (!entry.remove())
        return u"cannot remove "_s + entry.fileName() + u": "_s + entry.errorString();
    // The installed entry is the one that counts now; a cache line left naming the removed file
    // is one GIO passes over. So a cache that cannot be refreshed (no update-desktop-database on
    // the system) is no failure here.
    refreshDatabase(QFileInfo(entry.fileName()).absolutePath());
    return std::nullopt;
}

} // namespace

namespace OwnDesktopEntry {

QString id()
{
    return u"org.corvane.Corvane"_s;
}

QString userPath()
{
    return userDataFolder() + u"/applications/"_s + id() + u".desktop"_s;
}

QString linkPath()
{
    return userDataFolder() + u"/corvane/bin/corvane"_s;
}

bool isPlainPath(const QString& path)
{
    // A space is enough to rule a path out: /opt/My Apps/corvane is not plain. Letters outside
    // ASCII are allowed.
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`%"_s;
    return !path.isEmpty() && std::none_of(path.cbegin(), path.cend(), [](const QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || reserved.contains(c);
    });
}

QString quoteExecArgument(const QString& argument)
{
    QString quoted = u"\""_s;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        // A single '%' would start a field code such as %U. The path /opt/50% $x/app comes out as
        // "/opt/50%% \$x/app", with the double quotes part of the result.
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

QByteArray text(const QString& program)
{
    const GKeyFilePtr file(g_key_file_new());
    const char* group = G_KEY_FILE_DESKTOP_GROUP;
    const QString argument = isPlainPath(program) ? program : quoteExecArgument(program);
    // The "--" ends the options by convention, so a link that begins with a dash is not taken for
    // one. %U stays outside the quotes, as a field code must not stand in a quoted argument.
    const QByteArray exec = (argument + u" -- %U"_s).toUtf8();
    g_key_file_set_string(file.get(), group, "Type", "Application");
    g_key_file_set_string(file.get(), group, "Name", "Corvane");
    g_key_file_set_string(file.get(), group, "GenericName", "Link Router");
    g_key_file_set_string(file.get(), group, "Comment", kComment);
    g_key_file_set_string(file.get(), group, "Exec", exec.constData());
    g_key_file_set_string(file.get(), group, "Icon", id().toUtf8().constData());
    g_key_file_set_string(file.get(), group, "Categories", "Network;WebBrowser;");
    // Set as one string, semicolons included: g_key_file_set_string leaves them as they are, so
    // they separate the list's items.
    g_key_file_set_string(file.get(), group, "MimeType",
                          "x-scheme-handler/http;x-scheme-handler/https;text/html;"
                          "application/xhtml+xml;");
    g_key_file_set_boolean(file.get(), group, "StartupNotify", TRUE);
    g_key_file_set_boolean(file.get(), group, kGeneratedKey, TRUE);
    gsize length = 0;
    const GCharPtr data(g_key_file_to_data(file.get(), &length, nullptr));
    return QByteArray(data.get(), qsizetype(length));
}

bool isGenerated(const QString& path)
{
    const GKeyFilePtr keys = load(path);
    if (!keys)
        return false;
    // A missing key reads as false, so entries without the marker go on to the check below.
    if (booleanValue(keys.get(), kGeneratedKey))
        return true;
    return !booleanValue(keys.get(), "DBusActivatable") &&
           stringValue(keys.get(), "Comment") == QLatin1StringView(kComment);
}

std::optional<QString> installedPath()
{
    const QString user = userPath();
    // A user-level file that load cannot read, being too large or malformed, is not recognised as
    // generated. It therefore counts as installed, and settle leaves it alone.
    if (QFileInfo(user).isFile() && !isGenerated(user))
        return user;
    for (const gchar* const* folder = g_get_system_data_dirs(); *folder; ++folder) {
        const QString path =
            QFile::decodeName(*folder) + u"/applications/"_s + id() + u".desktop"_s;
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> settle(const QString& executable)
{
    // installedPath passes over a generated user-level entry, so both can exist at once; the
    // generated one would hide the system one and has to go. With no generated entry there is
    // nothing to do.
    if (installedPath())
        return isGenerated(userPath()) ? removeGenerated() : std::nullopt;

    QString program = executable;
    // The link helps only if its own path is plain. With a data folder such as "/home/a
    // b/.local/share" it is not, and text quotes the executable's path instead.
    if (!isPlainPath(executable) && isPlainPath(linkPath())) {
        // The link is renewed before the contents are compared: the entry names only the link, so
        // its text stays the same when the executable moves, and the early return below would
        // leave the link on the old place.
        if (std::optional<QString> error = link(executable))
            return error;
        program = linkPath();
    }
    const QString path = userPath();
    const QByteArray contents = text(program);
    // An unchanged entry needs neither a write nor a run of update-desktop-database.
    if (readFile(path) == contents)
        return std::nullopt;
    if (std::optional<QString> error = FileWrite::replace(path, contents))
        return error;
    return refreshDatabase(QFileInfo(path).absolutePath());
}

void removeStale()
{
    const QString path = userPath();
    if (!isGenerated(path))
        return;
    const QString program = programOf(path);
    // For an entry that runs through the link, findExecutable follows it, so a link whose target
    // is gone counts as a missing program. The error text is dropped: an entry that could not be
    // removed is simply met again on the next call.
    if (installedPath() || program.isEmpty() || QStandardPaths::findExecutable(program).isEmpty())
        removeGenerated();
}

} // namespace OwnDesktopEntry
