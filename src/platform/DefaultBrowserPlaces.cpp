// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DefaultBrowserPlaces.h"

#include "platform/DesktopBrowserSettings.h"
#include "platform/DesktopEntry.h"
#include "platform/GioPtr.h"
#include "platform/HandlerCache.h"
#include "platform/MimeAppsDefaults.h"
#include "platform/OwnDesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gio/gdesktopappinfo.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace DefaultBrowserPlaces {

namespace {

// xdg-settings is a shell script that asks the desktop; it gets this long.
constexpr int kXdgSettingsTimeoutMs = 3000;
// An answer is one desktop-file ID; anything longer is not one.
constexpr qint64 kMaximumAnswer = 4096;

using State = DefaultBrowserSetting::State;

State stateOf(const std::optional<QString>& id)
{
    if (!id || id->isEmpty())
        return State::Unset;
    return *id == OwnDesktopEntry::id() ? State::Corvane : State::Other;
}

DefaultBrowserSetting setting(const QString& place, const std::optional<QString>& id, bool settable)
{
    return {place, stateOf(id), id.value_or(QString()), settable};
}

std::optional<QByteArray> runXdgSettings()
{
    const QString program = QStandardPaths::findExecutable(u"xdg-settings"_s);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {u"get"_s, u"default-web-browser"_s});
    if (!process.waitForStarted(kXdgSettingsTimeoutMs))
        return QByteArray();
    if (!process.waitForFinished(kXdgSettingsTimeoutMs)) {
        process.kill();
        process.waitForFinished(kXdgSettingsTimeoutMs);
        return QByteArray();
    }
    return process.read(kMaximumAnswer);
}

// Corvane's installed entry when GIO does not list it, as it leaves out an entry whose Exec (or
// TryExec) program is not found: its path and that program.
std::optional<std::pair<QString, QString>> hiddenOwnEntry()
{
    const std::optional<QString> path = OwnDesktopEntry::installedPath();
    if (!path || DesktopEntry::withId(OwnDesktopEntry::id()))
        return std::nullopt;
    const GKeyFilePtr file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(*path).constData(),
                                   G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    const GCharPtr exec(g_key_file_get_string(file.get(), G_KEY_FILE_DESKTOP_GROUP,
                                              G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
    gchar** argv = nullptr;
    QString program;
    if (exec && g_shell_parse_argv(exec.get(), nullptr, &argv, nullptr)) {
        program = QFile::decodeName(argv[0]);
        g_strfreev(argv);
    }
    return std::pair(*path, program);
}

} // namespace

QStringList webTypes()
{
    return {u"x-scheme-handler/http"_s, u"x-scheme-handler/https"_s, u"text/html"_s,
            u"application/xhtml+xml"_s};
}

DefaultBrowserSetting xdgSettingsAnswer(const QByteArray& output)
{
    QString id = QString::fromUtf8(output).trimmed();
    if (id.contains(u'\n') || id.size() > 255)
        id.clear();
    DefaultBrowserSetting answer = setting(u"xdg-settings default-web-browser"_s, id, false);
    if (id.endsWith(u".desktop"_s) && id.chopped(8) == OwnDesktopEntry::id())
        answer.state = State::Corvane;
    return answer;
}

DefaultBrowserSetting browserVariable(const std::optional<QString>& value)
{
    DefaultBrowserSetting variable{u"$BROWSER"_s, State::Unset, value.value_or(QString()), false};
    const QString first = variable.value.section(u':', 0, 0).trimmed();
    if (first.isEmpty())
        return variable;
    const QString program = QFileInfo(first.section(u' ', 0, 0)).fileName();
    variable.state =
        program == u"corvane"_s || program == u"corvane-app"_s ? State::Corvane : State::Other;
    return variable;
}

QList<DefaultBrowserSetting> read(HandlerCache& handlers)
{
    QList<DefaultBrowserSetting> settings;
    // Where GIO hides Corvane's entry, a type set to it reads as set, but hidden.
    const std::optional<std::pair<QString, QString>> hidden = hiddenOwnEntry();
    const QString ownId = OwnDesktopEntry::id();
    for (const QString& type : webTypes()) {
        DefaultBrowserSetting mimeApps =
            setting(u"mimeapps.list "_s + type,
                    MimeAppsDefaults::defaultFor(type, hidden ? ownId : QString()), true);
        if (hidden && mimeApps.value == ownId)
            mimeApps.state = State::Hidden;
        settings.append(mimeApps);
    }
    for (const QString& scheme : {u"http"_s, u"https"_s}) {
        const std::optional<DesktopEntry> entry = handlers.defaultForScheme(scheme);
        settings.append(setting(u"GIO x-scheme-handler/"_s + scheme,
                                entry ? std::optional(entry->id()) : std::nullopt, false));
    }
    const std::optional<DesktopEntry> own = DesktopEntry::withId(OwnDesktopEntry::id());
    for (const DesktopBrowserSettings::Value& desktop : DesktopBrowserSettings().values()) {
        DefaultBrowserSetting value{desktop.place, State::Unset, desktop.value.value_or(QString()),
                                    true};
        if (!desktop.read)
            value.state = State::NotRead;
        else if (desktop.value)
            value.state = own && DesktopBrowserSettings::names(*desktop.value, *own)
                              ? State::Corvane
                              : State::Other;
        settings.append(value);
    }
    if (const std::optional<QByteArray> answer = runXdgSettings())
        settings.append(xdgSettingsAnswer(*answer));
    else
        settings.append({u"xdg-settings default-web-browser"_s, State::NotRead,
                         u"xdg-settings is not installed (Debian: xdg-utils)"_s, false});
    settings.append(browserVariable(qEnvironmentVariableIsSet("BROWSER")
                                        ? std::optional(qEnvironmentVariable("BROWSER"))
                                        : std::nullopt));
    if (hidden)
        settings.append({u"desktop entry "_s + hidden->first, State::Hidden,
                         u"its program "_s + hidden->second + u" is not on PATH"_s, false});
    return settings;
}

} // namespace DefaultBrowserPlaces
