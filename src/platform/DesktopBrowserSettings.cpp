// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopBrowserSettings.h"

#include "platform/DesktopEntry.h"
#include "platform/FileWrite.h"
#include "platform/GioPtr.h"
#include "platform/ReplacedBrowsers.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gio/gdesktopappinfo.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// No kdeglobals or helpers.rc comes near this; a larger file is not read.
constexpr qint64 kMaximumSize = 1024 * 1024;

QString userConfigPath(const QString& relative)
{
    return QFile::decodeName(g_get_user_config_dir()) + u'/' + relative;
}

// The text of the file at `path`, empty when there is none; nothing when one is there that cannot
// be read whole.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumSize)
        return std::nullopt;
    QByteArray text = file.read(kMaximumSize);
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return text;
}

QByteArray textOf(const QString& path)
{
    return readFile(path).value_or(QByteArray());
}

// Replaces the file at `path` with `edit` applied to its text. A file that cannot be read is left
// alone: written anew, everything else it holds would be lost.
template <typename Edit> std::optional<QString> editFile(const QString& path, Edit edit)
{
    const std::optional<QByteArray> text = readFile(path);
    if (!text)
        return u"cannot read "_s + path;
    return FileWrite::replace(path, edit(*text));
}

// The helpers.rc that XFCE reads: the user's, then the system's.
std::optional<QString> currentXfceBrowser()
{
    QStringList paths{userConfigPath(u"xfce4/helpers.rc"_s)};
    for (const gchar* const* dir = g_get_system_config_dirs(); *dir; ++dir)
        paths.append(QFile::decodeName(*dir) + u"/xfce4/helpers.rc"_s);
    for (const QString& path : paths) {
        if (std::optional<QString> helper = DesktopBrowserSettings::xfceBrowser(textOf(path)))
            return helper;
    }
    return std::nullopt;
}

// An X-XFCE-Helper entry for `entry`, so that exo can run it as the WebBrowser helper.
QByteArray xfceHelperEntry(const DesktopEntry& entry)
{
    const GKeyFilePtr file(g_key_file_new());
    const char* group = G_KEY_FILE_DESKTOP_GROUP;
    const QByteArray name = entry.displayName().toUtf8();
    const QByteArray icon = entry.icon().toUtf8();
    QString command = QString::fromUtf8(g_app_info_get_commandline(G_APP_INFO(entry.info())));
    for (const QString& code : {u"%U"_s, u"%u"_s, u"%F"_s, u"%f"_s})
        command.replace(code, u"\"%s\""_s);
    const QByteArray program = QByteArray(g_app_info_get_executable(G_APP_INFO(entry.info())));
    g_key_file_set_string(file.get(), group, "Type", "X-XFCE-Helper");
    g_key_file_set_string(file.get(), group, "Name", name.constData());
    if (!icon.isEmpty())
        g_key_file_set_string(file.get(), group, "Icon", icon.constData());
    g_key_file_set_string(file.get(), group, "X-XFCE-Category", "WebBrowser");
    g_key_file_set_string(file.get(), group, "X-XFCE-Commands", program.constData());
    g_key_file_set_string(file.get(), group, "X-XFCE-CommandsWithParameter",
                          command.toUtf8().constData());
    gsize length = 0;
    const GCharPtr data(g_key_file_to_data(file.get(), &length, nullptr));
    return QByteArray(data.get(), qsizetype(length));
}

// kdeglobals is read line by line: KDE's flags ("Key[$e]=") are not valid GKeyFile syntax.
bool isGroupHeader(const QByteArray& line)
{
    return line.startsWith('[');
}

bool isGeneralGroup(const QByteArray& line)
{
    return line == "[General]" || line.startsWith("[General][");
}

bool isBrowserKey(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return false;
    const QByteArray key = line.left(equals).trimmed();
    return key == "BrowserApplication" || key.startsWith("BrowserApplication[");
}

// Whether a BrowserApplication value remembered from before Make Default still names a program
// other than `own` that is there to run: a desktop-file ID GIO lists, or "!COMMAND" whose
// program is found.
bool namesAnotherInstalled(const QString& value, const DesktopEntry& own)
{
    if (DesktopBrowserSettings::names(value, own))
        return false;
    if (value.startsWith(u'!'))
        return !QStandardPaths::findExecutable(
                    value.mid(1).section(u' ', 0, 0, QString::SectionSkipEmpty))
                    .isEmpty();
    return DesktopEntry::withId(value.endsWith(u".desktop"_s) ? value.chopped(8) : value)
        .has_value();
}

} // namespace

DesktopBrowserSettings::DesktopBrowserSettings()
{
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (const QString& desktop : desktops) {
        m_plasma = m_plasma || desktop.compare(u"KDE"_s, Qt::CaseInsensitive) == 0;
        m_xfce = m_xfce || desktop.compare(u"XFCE"_s, Qt::CaseInsensitive) == 0;
    }
}

std::optional<QString> DesktopBrowserSettings::kdeBrowser(const QByteArray& kdeglobals)
{
    bool inGeneral = false;
    for (const QByteArray& rawLine : kdeglobals.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (isGroupHeader(line)) {
            inGeneral = isGeneralGroup(line);
        } else if (inGeneral && isBrowserKey(line)) {
            const QString value = QString::fromUtf8(line.mid(line.indexOf('=') + 1)).trimmed();
            return value.isEmpty() ? std::nullopt : std::optional(value);
        }
    }
    return std::nullopt;
}

QByteArray DesktopBrowserSettings::withKdeBrowser(const QByteArray& kdeglobals,
                                                  const QString& value)
{
    const QByteArray setting = "BrowserApplication=" + value.toUtf8();
    QList<QByteArray> lines = kdeglobals.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<QByteArray> result;
    bool inGeneral = false;
    bool written = false;
    for (const QByteArray& line : std::as_const(lines)) {
        const QByteArray trimmed = line.trimmed();
        if (isGroupHeader(trimmed)) {
            inGeneral = isGeneralGroup(trimmed);
            result.append(line);
            if (inGeneral && !written) {
                result.append(setting);
                written = true;
            }
            continue;
        }
        if (inGeneral && isBrowserKey(trimmed))
            continue;
        result.append(line);
    }
    if (!written) {
        if (!result.isEmpty())
            result.append(QByteArray());
        result.append("[General]");
        result.append(setting);
    }
    return result.join('\n') + '\n';
}

std::optional<QString> DesktopBrowserSettings::xfceBrowser(const QByteArray& helpersRc)
{
    for (const QByteArray& line : helpersRc.split('\n')) {
        if (line.startsWith("WebBrowser=")) {
            const QString value = QString::fromUtf8(line.mid(11)).trimmed();
            return value.isEmpty() ? std::nullopt : std::optional(value);
        }
    }
    return std::nullopt;
}

QByteArray DesktopBrowserSettings::withXfceBrowser(const QByteArray& helpersRc,
                                                   const QString& helper)
{
    QByteArray result;
    for (const QByteArray& line : helpersRc.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("WebBrowser="))
            result += line + '\n';
    }
    return result + "WebBrowser=" + helper.toUtf8() + '\n';
}

QList<DesktopBrowserSettings::Value> DesktopBrowserSettings::values() const
{
    return {
        {u"KDE kdeglobals BrowserApplication"_s, m_plasma,
         kdeBrowser(textOf(userConfigPath(u"kdeglobals"_s)))},
        {u"XFCE helpers.rc WebBrowser"_s, m_xfce, currentXfceBrowser()},
    };
}

bool DesktopBrowserSettings::names(const QString& value, const DesktopEntry& entry)
{
    if (value.startsWith(u'!')) {
        const QString program = value.mid(1).section(u' ', 0, 0, QString::SectionSkipEmpty);
        const QStringList programs = entry.programs();
        return std::any_of(programs.cbegin(), programs.cend(), [&](const QString& p) {
            return p == program || QFileInfo(p).fileName() == program;
        });
    }
    QString id = value;
    if (id.endsWith(u".desktop"_s))
        id.chop(8);
    return id == entry.id();
}

bool DesktopBrowserSettings::agreeWith(const DesktopEntry& entry) const
{
    const QList<Value> settings = values();
    return std::all_of(settings.cbegin(), settings.cend(), [&](const Value& setting) {
        return !setting.read || !setting.value || names(*setting.value, entry);
    });
}

std::optional<QString> DesktopBrowserSettings::setKdeBrowser(const QString& value)
{
    return editFile(userConfigPath(u"kdeglobals"_s),
                    [&](const QByteArray& text) { return withKdeBrowser(text, value); });
}

std::optional<QString> DesktopBrowserSettings::setXfceBrowser(const QString& helper)
{
    return editFile(userConfigPath(u"xfce4/helpers.rc"_s),
                    [&](const QByteArray& text) { return withXfceBrowser(text, helper); });
}

std::optional<QString> DesktopBrowserSettings::setXfceEntry(const DesktopEntry& entry)
{
    const QString id = entry.id();
    const QString helper =
        QFile::decodeName(g_get_user_data_dir()) + u"/xfce4/helpers/"_s + id + u".desktop"_s;
    if (std::optional<QString> error = FileWrite::replace(helper, xfceHelperEntry(entry)))
        return error;
    return setXfceBrowser(id);
}

std::optional<QString> DesktopBrowserSettings::setBrowser(const DesktopEntry& entry) const
{
    if (m_plasma) {
        if (std::optional<QString> error = setKdeBrowser(entry.id() + u".desktop"_s))
            return error;
    }
    if (m_xfce)
        return setXfceEntry(entry);
    return std::nullopt;
}

QMap<QString, QString> DesktopBrowserSettings::replacedBy(const DesktopEntry& entry) const
{
    QMap<QString, QString> replaced;
    const QList<Value> settings = values();
    const QString keys[] = {ReplacedBrowsers::kKdeGlobals, ReplacedBrowsers::kXfceHelpers};
    for (qsizetype i = 0; i < settings.size(); ++i) {
        const Value& setting = settings.at(i);
        if (setting.read && setting.value && !names(*setting.value, entry))
            replaced.insert(keys[i], *setting.value);
    }
    return replaced;
}

std::optional<QString>
DesktopBrowserSettings::restore(const QMap<QString, QString>& remembered, const DesktopEntry& own,
                                const std::optional<DesktopEntry>& fallback) const
{
    // Only a setting that still names Corvane is given back: one changed since is the user's.
    const QList<Value> settings = values();
    const auto namesOwn = [&](qsizetype index) {
        const Value& setting = settings.at(index);
        return setting.value && names(*setting.value, own);
    };
    if (namesOwn(0)) {
        std::optional<QString> error;
        if (const auto kde = remembered.constFind(ReplacedBrowsers::kKdeGlobals);
            kde != remembered.cend() && namesAnotherInstalled(*kde, own))
            error = setKdeBrowser(*kde);
        else if (settings.at(0).read && fallback)
            error = setKdeBrowser(fallback->id() + u".desktop"_s);
        if (error)
            return error;
    }
    if (namesOwn(1)) {
        if (const auto xfce = remembered.constFind(ReplacedBrowsers::kXfceHelpers);
            xfce != remembered.cend() && !names(*xfce, own))
            return setXfceBrowser(*xfce);
        if (settings.at(1).read && fallback)
            return setXfceEntry(*fallback);
    }
    return std::nullopt;
}
