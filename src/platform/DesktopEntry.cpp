// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopEntry.h"

#include "platform/AppIdentity.h"
#include "platform/ExecLine.h"
#include "platform/GioPtr.h"

#include <QFile>
#include <QFileInfo>

#include <gio/gdesktopappinfo.h>

using namespace Qt::StringLiterals;

namespace {

// Wraps GIO's desktop entries in values whose copies share one GDesktopAppInfo, released with the
// last of them. The static lookups ask GIO and hand the reference they receive to adopt() or
// adoptList(), which turn a failed lookup into nothing or an empty list, so info() is set in what
// they return. The getters then query that object on each call, with id() and displayName()
// falling back on path(). withArguments() instead reads the entry's file again and builds a
// separate object from the changed text. Strings that GLib allocates pass through takeString(),
// which frees them and keeps an absent value (null) apart from an empty one.
QString takeString(gchar* value)
{
    const GCharPtr owned(value);
    return value ? QString::fromUtf8(value) : QString();
}

// The canonical path of a program named in an entry, found on PATH when it is a bare name.
QString resolveProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    QString path = program;
    if (!program.startsWith(u'/')) {
        const QByteArray name = QFile::encodeName(program);
        // A program not on PATH comes back as null, which decodes to an empty path and so ends as
        // an empty result.
        path = QFile::decodeName(GCharPtr(g_find_program_in_path(name.constData())).get());
    }
    // canonicalFilePath() is empty for a file that does not exist, so an absolute path to a
    // missing program also gives an empty string.
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

// Takes over the caller's reference without adding one; the caller must not release it afterwards.
DesktopEntry::DesktopEntry(GDesktopAppInfo* adopted) : m_info(adopted, GObjectUnref()) {}

std::optional<DesktopEntry> DesktopEntry::adopt(GDesktopAppInfo* info)
{
    if (!info)
        return std::nullopt;
    return DesktopEntry(info);
}

QList<DesktopEntry> DesktopEntry::adoptList(GList* list)
{
    QList<DesktopEntry> entries;
    for (GList* item = list; item; item = item->next) {
        // The list owns one reference to each item and gives all of them up below, so an entry
        // that is kept needs one of its own. Items of another GAppInfo kind are skipped.
        if (G_IS_DESKTOP_APP_INFO(item->data))
            entries.append(DesktopEntry(G_DESKTOP_APP_INFO(g_object_ref(item->data))));
    }
    g_list_free_full(list, g_object_unref);
    return entries;
}

std::optional<DesktopEntry> DesktopEntry::atPath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    return adopt(g_desktop_app_info_new_from_filename(name.constData()));
}

std::optional<DesktopEntry> DesktopEntry::withId(const QString& id)
{
    if (id.isEmpty())
        return std::nullopt;
    const QByteArray desktopId = (id + u".desktop"_s).toUtf8();
    return adopt(g_desktop_app_info_new(desktopId.constData()));
}

QList<DesktopEntry> DesktopEntry::all()
{
    return adoptList(g_app_info_get_all());
}

QList<DesktopEntry> DesktopEntry::forType(const QString& contentType)
{
    const QByteArray type = contentType.toUtf8();
    return adoptList(g_app_info_get_all_for_type(type.constData()));
}

std::optional<DesktopEntry> DesktopEntry::defaultForScheme(const QString& scheme)
{
    const QByteArray name = scheme.toUtf8();
    GAppInfo* info = g_app_info_get_default_for_uri_scheme(name.constData());
    // A handler that is not a desktop entry cannot be wrapped, and its reference would leak if not
    // dropped here. Null passes on to adopt(), which returns nothing.
    if (info && !G_IS_DESKTOP_APP_INFO(info)) {
        g_object_unref(info);
        return std::nullopt;
    }
    return adopt(G_DESKTOP_APP_INFO(info));
}

QString DesktopEntry::id() const
{
    const char* desktopId = g_app_info_get_id(G_APP_INFO(info()));
    // A copy built from a key file has no ID in GIO, so its ID is derived from the path it
    // remembers.
    const QString fromFile = desktopId ? QString::fromUtf8(desktopId) : path();
    return AppIdentity::applicationIdFromDesktopFile(fromFile).value_or(QString());
}

QString DesktopEntry::path() const
{
    const char* filename = g_desktop_app_info_get_filename(info());
    return filename ? QFile::decodeName(filename) : m_copiedFrom;
}

QString DesktopEntry::displayName() const
{
    const QString name = takeString(g_desktop_app_info_get_locale_string(info(), "Name"));
    // Tests for null, not empty: a Name that is present but blank is returned as it is, and only
    // an absent one moves on to GenericName.
    if (!name.isNull())
        return name;
    const QString genericName =
        takeString(g_desktop_app_info_get_locale_string(info(), "GenericName"));
    if (!genericName.isNull())
        return genericName;
    QString fileName = QFileInfo(path()).fileName();
    if (fileName.endsWith(u".desktop"_s))
        fileName.chop(8);
    return fileName;
}

QString DesktopEntry::icon() const
{
    return takeString(g_desktop_app_info_get_string(info(), "Icon"));
}

bool DesktopEntry::isNoDisplay() const
{
    return g_desktop_app_info_get_nodisplay(info());
}

bool DesktopEntry::shouldShow() const
{
    return g_app_info_should_show(G_APP_INFO(info()));
}

QStringList DesktopEntry::programs() const
{
    QStringList result;
    const QString tryExec =
        resolveProgram(takeString(g_desktop_app_info_get_string(info(), "TryExec")));
    if (!tryExec.isEmpty())
        result.append(tryExec);
    const char* executable = g_app_info_get_executable(G_APP_INFO(info()));
    const QString exec = resolveProgram(executable ? QFile::decodeName(executable) : QString());
    // Both keys are compared after resolving, so TryExec=firefox with Exec=/usr/bin/firefox %u
    // gives one program when they lead to the same file.
    if (!exec.isEmpty() && !result.contains(exec))
        result.append(exec);
    return result;
}

std::optional<DesktopEntry> DesktopEntry::withArguments(const QStringList& arguments) const
{
    const QByteArray name = QFile::encodeName(path());
    // Without KEEP_TRANSLATIONS the key file would load only the current locale's strings, and the
    // copy would lose the others.
    const GKeyFilePtr file(g_key_file_new());
    if (name.isEmpty() || !g_key_file_load_from_file(file.get(), name.constData(),
                                                     G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        return std::nullopt;
    const QString exec = takeString(g_key_file_get_string(file.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                          G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
    // A missing Exec key reads as an empty string, which has no words and so also gives nothing
    // here.
    const std::optional<QString> line = ExecLine::withArgumentsBeforeLink(exec, arguments);
    if (!line)
        return std::nullopt;
    g_key_file_set_string(file.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          line->toUtf8().constData());
    g_key_file_remove_key(file.get(), G_KEY_FILE_DESKTOP_GROUP,
                          G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE, nullptr);
    std::optional<DesktopEntry> copy = adopt(g_desktop_app_info_new_from_keyfile(file.get()));
    // path() rather than this entry's GIO filename, so that a copy of a copy still points at the
    // real file. As that file is what gets read, arguments given to an earlier copy are not
    // carried into the next.
    if (copy)
        copy->m_copiedFrom = path();
    return copy;
}

QString DesktopEntry::script() const
{
    const char* commandLine = g_app_info_get_commandline(G_APP_INFO(info()));
    gchar** argv = nullptr;
    // When parsing fails, argv has not been set and there is nothing to free.
    if (!commandLine || !g_shell_parse_argv(commandLine, nullptr, &argv, nullptr))
        return {};
    QStringList arguments;
    for (gchar** argument = argv; *argument; ++argument)
        arguments.append(QFile::decodeName(*argument));
    g_strfreev(argv);
    return AppIdentity::interpreterScript(arguments);
}
