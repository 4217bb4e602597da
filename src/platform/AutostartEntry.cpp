// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AutostartEntry.h"

#include "platform/FileWrite.h"
#include "platform/GioPtr.h"
#include "platform/OwnDesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glib.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// No autostart entry comes near this; a larger file is not read.
constexpr qint64 kMaximumSize = 64 * 1024;

// A boolean key that is there and says false.
bool isFalse(GKeyFile* keys, const char* key)
{
    // GLib returns FALSE for a missing or malformed key as well as for a real false; only the
    // error tells them apart, and either error counts as "not false".
    GError* error = nullptr;
    const gboolean value = g_key_file_get_boolean(keys, G_KEY_FILE_DESKTOP_GROUP, key, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    return !value;
}

} // namespace

AutostartEntry::AutostartEntry(QString program) : m_program(std::move(program)) {}

QString AutostartEntry::path()
{
    // Read at every call, as the session's own startup does: not GLib's copy from its first use.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable reads as an empty string, which is not absolute, so it falls back to
    // ~/.config just as a relative value does.
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + u"/.config"_s;
    return config + u"/autostart/"_s + OwnDesktopEntry::id() + u".desktop"_s;
}

QByteArray AutostartEntry::text(const QString& program)
{
    const GKeyFilePtr file(g_key_file_new());
    const char* group = G_KEY_FILE_DESKTOP_GROUP;
    // Exec is a command line, so a path that isn't plain has to be quoted to stay one argument.
    // TryExec below takes the bare path, since it names a single file.
    const QString argument = OwnDesktopEntry::isPlainPath(program)
                                 ? program
                                 : OwnDesktopEntry::quoteExecArgument(program);
    const QByteArray exec = (argument + u" --gapplication-service"_s).toUtf8();
    const QByteArray tryExec = program.toUtf8();
    g_key_file_set_string(file.get(), group, "Type", "Application");
    g_key_file_set_string(file.get(), group, "Name", "Corvane");
    g_key_file_set_string(file.get(), group, "Comment",
                          "Starts Corvane in the tray, ready for the first link");
    g_key_file_set_string(file.get(), group, "Icon", OwnDesktopEntry::id().toUtf8().constData());
    g_key_file_set_string(file.get(), group, "TryExec", tryExec.constData());
    g_key_file_set_string(file.get(), group, "Exec", exec.constData());
    g_key_file_set_boolean(file.get(), group, "X-GNOME-Autostart-enabled", TRUE);
    gsize length = 0;
    // The QByteArray copies the text, so it outlives the GLib buffer that is freed on return.
    const GCharPtr data(g_key_file_to_data(file.get(), &length, nullptr));
    return QByteArray(data.get(), qsizetype(length));
}

bool AutostartEntry::isEnabled() const
{
    const QString file = path();
    const QFileInfo info(file);
    // A missing file means autostart is off.
    if (!info.isFile() || info.size() > kMaximumSize)
        return false;
    const GKeyFilePtr keys(g_key_file_new());
    const QByteArray name = QFile::encodeName(file);
    if (!g_key_file_load_from_file(keys.get(), name.constData(), G_KEY_FILE_NONE, nullptr) ||
        !g_key_file_has_group(keys.get(), G_KEY_FILE_DESKTOP_GROUP))
        return false;
    // Without an error argument a missing or malformed Hidden reads as FALSE, so the entry counts
    // as not hidden.
    const bool hidden =
        g_key_file_get_boolean(keys.get(), G_KEY_FILE_DESKTOP_GROUP, "Hidden", nullptr);
    // An entry that lacks the GNOME key is still enabled; only an explicit false turns it off.
    return !hidden && !isFalse(keys.get(), "X-GNOME-Autostart-enabled");
}

Result<> AutostartEntry::setEnabled(bool enabled) const
{
    const QString file = path();
    if (!enabled) {
        // Disabling when there is no file succeeds, so repeated calls are harmless.
        if (QFile::exists(file) && !QFile::remove(file))
            return Result<>::failure(u"could not remove "_s + file);
        return success();
    }
    // Enabling writes the whole entry anew even if one exists, which drops a "Hidden=true" or a
    // disabled GNOME key and updates the program path. The optional holds the error text, so an
    // empty one means success.
    if (std::optional<QString> error = FileWrite::replace(file, text(m_program)))
        return Result<>::failure(*error);
    return success();
}
