// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AppIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include "platform/GioPtr.h"

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace AppIdentity {

namespace {

QString baseName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

bool isHelperName(const QString& name)
{
    static const QSet<QString> exact{
        u"xdg-open"_s,
        u"gio"_s,
        u"gio-launch-desktop"_s,
        u"gtk-launch"_s,
        u"exo-open"_s,
        u"xfce-open"_s,
        u"xfce4-mime-helper"_s,
        u"exo-helper-2"_s,
        u"env"_s,
        u"xargs"_s,
        u"setsid"_s,
        u"nohup"_s,
        u"flatpak-spawn"_s,
        u"timeout"_s,
        u"nice"_s,
        u"ionice"_s,
        u"stdbuf"_s,
        u"sensible-browser"_s,
    };
    if (exact.contains(name))
        return true;
    return name.startsWith(u"kde-open"_s) || name.startsWith(u"kioclient"_s) ||
           name.startsWith(u"kfmclient"_s);
}

bool isShellName(const QString& name)
{
    static const QSet<QString> shells{u"sh"_s,  u"bash"_s, u"dash"_s, u"zsh"_s,
                                      u"ksh"_s, u"mksh"_s, u"ash"_s};
    return shells.contains(name);
}

// The program a shell's command line runs: its script, or the first word of its "-c" command.
QString shellProgram(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // "-c", alone or among other one-letter options ("-ec").
        if (argument.size() > 1 && argument.at(0) == u'-' && argument.at(1) != u'-' &&
            argument.contains(u'c')) {
            if (i + 1 >= arguments.size())
                return {};
            const QStringList words = arguments.at(i + 1).split(u' ', Qt::SkipEmptyParts).mid(0, 2);
            // "exec xdg-open ..." runs xdg-open in the shell's place.
            if (words.size() == 2 && words.first() == u"exec"_s)
                return words.last();
            return words.value(0);
        }
        if (argument == u"--"_s)
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (!argument.startsWith(u'-') && !argument.startsWith(u'+'))
            return argument;
    }
    return {};
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// Whether `text` is one or more of `allowed` (a test of each character).
template <typename Allowed> bool consistsOf(QStringView text, Allowed allowed)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), allowed);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// dbus-broker's name for a service it activates, "dbus-:1.42-ID": the ID, which has no dash.
std::optional<QString> brokerId(QStringView name)
{
    if (!name.startsWith(u"dbus-:"))
        return std::nullopt;
    const QStringView rest = name.sliced(6);
    const qsizetype dot = rest.indexOf(u'.');
    const qsizetype dash = rest.indexOf(u'-');
    if (dot < 0 || dash < dot || !consistsOf(rest.first(dot), isDigit) ||
        !consistsOf(rest.sliced(dot + 1, dash - dot - 1), isDigit))
        return std::nullopt;
    const QStringView id = rest.sliced(dash + 1);
    if (id.isEmpty() || id.contains(u'-'))
        return std::nullopt;
    return id.toString();
}

// The length of a "-UUID" or ".UUID" at the end of `text` (37), or 0.
qsizetype uuidSuffixLength(QStringView text)
{
    constexpr qsizetype kLength = 37;
    if (text.size() < kLength)
        return 0;
    const QStringView suffix = text.last(kLength);
    if (suffix.first() != u'-' && suffix.first() != u'.')
        return 0;
    for (qsizetype i = 1; i < kLength; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? suffix[i] != u'-' : !isHexDigit(suffix[i]))
            return 0;
    }
    return kLength;
}

// A snap's scope or service name, or nothing.
std::optional<QString> snapUnit(const QByteArray& cgroup)
{
    for (const QByteArray& line : cgroup.split('\n')) {
        const QString path = QString::fromUtf8(line.mid(line.lastIndexOf(':') + 1));
        for (const QString& component : path.split(u'/', Qt::SkipEmptyParts)) {
            if (component.startsWith(u"snap."_s) &&
                (component.endsWith(u".scope"_s) || component.endsWith(u".service"_s)))
                return component;
        }
    }
    return std::nullopt;
}

} // namespace

QString escapeUnitName(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray result;
    result.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == ':' || c == '_' || (c == '.' && i > 0);
        if (plain)
            result.append(c);
        else
            result.append("\\x").append(QByteArray::number(uchar(c), 16).rightJustified(2, '0'));
    }
    return QString::fromLatin1(result);
}

std::optional<QString> unescapeUnitName(const QString& unit)
{
    const QByteArray bytes = unit.toUtf8();
    QByteArray result;
    result.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '\\') {
            result.append(bytes.at(i));
            continue;
        }
        bool ok = false;
        const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
        if (i + 3 >= bytes.size() || bytes.at(i + 1) != 'x' || !ok || value == 0)
            return std::nullopt;
        result.append(char(value));
        i += 3;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(result);
    // What escaping the result gives back must be the name itself (hex digits in either case).
    if (decoder.hasError() || escapeUnitName(text).compare(unit, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return text;
}

std::optional<QString> launchScopeName(const QString& applicationId, qint64 pid)
{
    // systemd's limit on unit names, in bytes.
    constexpr qsizetype kMaximumLength = 255;
    if (applicationId.isEmpty() || pid <= 0)
        return std::nullopt;
    const QString name = u"app-corvane-"_s + escapeUnitName(applicationId) + u'-' +
                         QString::number(pid) + u".scope"_s;
    if (name.size() > kMaximumLength)
        return std::nullopt;
    return name;
}

std::optional<QString> applicationIdFromUnit(const QString& unit)
{
    QString name = unit;
    bool isScope = false;
    if (name.endsWith(u".scope"_s)) {
        name.chop(6);
        isScope = true;
    } else if (name.endsWith(u".service"_s)) {
        name.chop(8);
    } else {
        return std::nullopt;
    }
    // A service's instance part after "@" is random.
    if (!isScope && name.contains(u'@'))
        name.truncate(name.indexOf(u'@'));

    // dbus-broker: "dbus-" and the bus's unique name (":1.42"), then the ID.
    if (!isScope) {
        if (const std::optional<QString> id = brokerId(name))
            return nonEmpty(unescapeUnitName(*id));
    }
    if (!name.startsWith(u"app-"_s))
        return std::nullopt;
    // Dashes inside the ID are escaped ("\x2d"), so a plain dash separates the parts:
    // [LAUNCHER-]ID[-RANDOM].
    QStringList parts = name.mid(4).split(u'-');
    if (isScope && parts.size() > 1 && consistsOf(parts.last(), isHexDigit))
        parts.removeLast();
    // A launcher name ("gnome", "flatpak") has no dot; more parts mean a dash left unescaped.
    if (parts.size() > 2 || (parts.size() == 2 && parts.first().contains(u'.')))
        return std::nullopt;
    return nonEmpty(unescapeUnitName(parts.last()));
}

namespace {

// The innermost systemd unit of a /proc/PID/cgroup text, and whether it is the last component of
// its path (the process runs in the unit's own cgroup, not in one below it).
std::optional<std::pair<QString, bool>> innermostUnit(const QByteArray& cgroup)
{
    // The unified hierarchy first; on a hybrid or legacy system, systemd's own.
    QStringList paths;
    for (const QByteArray& line : cgroup.split('\n')) {
        if (line.startsWith("0::"))
            paths.prepend(QString::fromUtf8(line.mid(3)));
        else if (const qsizetype at = line.indexOf(":name=systemd:"); at >= 0)
            paths.append(QString::fromUtf8(line.mid(at + 14)));
    }
    for (const QString& path : paths) {
        const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
        for (auto it = components.crbegin(); it != components.crend(); ++it) {
            if (it->endsWith(u".scope"_s) || it->endsWith(u".service"_s))
                return std::pair(*it, it == components.crbegin());
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> unitFromCgroup(const QByteArray& cgroup)
{
    const std::optional<std::pair<QString, bool>> unit = innermostUnit(cgroup);
    return unit ? std::optional(unit->first) : std::nullopt;
}

std::optional<QString> ownUnitFromCgroup(const QByteArray& cgroup)
{
    const std::optional<std::pair<QString, bool>> unit = innermostUnit(cgroup);
    if (!unit || !unit->second)
        return std::nullopt;
    // What holds a whole login session, the user's manager, or the bus with all it starts.
    const QString& name = unit->first;
    const bool shared = (name.startsWith(u"session-"_s) && name.endsWith(u".scope"_s)) ||
                        name == u"init.scope"_s || name == u"dbus.service"_s ||
                        name == u"dbus-broker.service"_s;
    return shared ? std::nullopt : std::optional(name);
}

std::optional<QString> applicationIdFromCgroup(const QByteArray& cgroup, const QString& ownId)
{
    const std::optional<QString> unit = unitFromCgroup(cgroup);
    if (!unit)
        return std::nullopt;
    std::optional<QString> id = applicationIdFromUnit(*unit);
    if (id && *id == ownId)
        return std::nullopt;
    return id;
}

std::optional<QString> snapApplicationId(const QByteArray& cgroup)
{
    const std::optional<QString> unit = snapUnit(cgroup);
    if (!unit)
        return std::nullopt;
    QString name = unit->mid(5);
    name.chop(name.endsWith(u".scope"_s) ? 6 : 8);
    const qsizetype dot = name.indexOf(u'.');
    if (dot <= 0)
        return std::nullopt;
    const QString snap = name.left(dot);
    QString app = name.mid(dot + 1);
    // "APP-UUID" (current snapd) or "APP.UUID" (older snapd).
    app.chop(uuidSuffixLength(app));
    if (app.isEmpty() || app.contains(u'.') || app.startsWith(u"hook"_s))
        return std::nullopt;
    return snap + u'_' + app;
}

std::optional<QString> flatpakApplicationId(const QByteArray& flatpakInfo)
{
    const GKeyFilePtr file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), flatpakInfo.constData(), gsize(flatpakInfo.size()),
                                   G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    const GCharPtr name(g_key_file_get_string(file.get(), "Application", "name", nullptr));
    const QString id = QString::fromUtf8(name.get());
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

std::optional<QString> applicationIdFromDesktopFile(const QString& path)
{
    if (!path.endsWith(u".desktop"_s))
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    const QString folder = u"/applications/"_s;
    const qsizetype at = clean.lastIndexOf(folder);
    QString id = at >= 0 ? clean.mid(at + folder.size()) : baseName(clean);
    id.chop(8);
    id.replace(u'/', u'-');
    return nonEmpty(id);
}

std::optional<qint64> pidFromStartupId(const QString& startupId, const QString& hostName,
                                       qint64 launchedAt)
{
    // Longer than any startup ID a desktop makes; no host name matches nothing. A slash is
    // libstartup-notification's form, whose PID is the launcher's.
    if (startupId.isEmpty() || startupId.size() > 1024 || hostName.isEmpty() ||
        startupId.contains(u'/'))
        return std::nullopt;
    const auto digits = [](QStringView text) { return consistsOf(text, isDigit); };
    const auto pid = [&digits](QStringView text) -> std::optional<qint64> {
        const qint64 value = text.size() <= 7 && digits(text) ? text.toLongLong() : 0;
        // Above PID 1, and within the kernel's limit (2^22).
        if (value > 1 && value <= (qint64(1) << 22))
            return value;
        return std::nullopt;
    };
    const QStringView id(startupId);
    // KDE: HOST;SECONDS;MICROSECONDS;PID[_TIMEstamp].
    if (id.count(u';') == 3) {
        const QList<QStringView> fields = id.split(u';');
        if (fields.at(0) != hostName || !digits(fields.at(1)) || !digits(fields.at(2)) ||
            fields.at(1).size() > 12 ||
            std::abs(fields.at(1).toLongLong() - launchedAt) > kStartupIdSeconds)
            return std::nullopt;
        const qsizetype time = fields.at(3).indexOf(u"_TIME"_s);
        if (time >= 0 && !digits(fields.at(3).mid(time + 5)))
            return std::nullopt;
        return pid(time < 0 ? fields.at(3) : fields.at(3).left(time));
    }
    // GTK (X11): PRGNAME-PID-HOST-PROGRAM-SEQUENCE_TIMEstamp; the names may hold dashes, so the
    // PID is the field right before the first "-HOST-corvane-SEQUENCE_TIME" that follows one.
    const qsizetype time = id.lastIndexOf(u"_TIME"_s);
    if (time < 0 || !digits(id.mid(time + 5)))
        return std::nullopt;
    const qsizetype sequence = id.lastIndexOf(u'-', time);
    const QString host = u'-' + hostName + u"-corvane"_s;
    if (sequence <= 0 || !digits(id.mid(sequence + 1, time - sequence - 1)) ||
        !id.left(sequence).endsWith(host))
        return std::nullopt;
    const qsizetype at = sequence - host.size();
    const qsizetype start = at > 0 ? id.lastIndexOf(u'-', at - 1) : -1;
    return start > 0 ? pid(id.mid(start + 1, at - start - 1)) : std::nullopt;
}

bool isInterpreter(const QString& executable)
{
    // The shells isShellName() knows count too.
    static const QSet<QString> interpreters{
        u"python"_s, u"pypy"_s,   u"perl"_s,   u"ruby"_s,        u"node"_s,    u"nodejs"_s,
        u"lua"_s,    u"luajit"_s, u"php"_s,    u"tclsh"_s,       u"wish"_s,    u"gjs"_s,
        u"java"_s,   u"mono"_s,   u"guile"_s,  u"gjs-console"_s, u"Rscript"_s, u"fish"_s,
        u"csh"_s,    u"tcsh"_s,   u"busybox"_s};
    // The name, then any version ("python3.11", "perl5.36.0").
    const QString base = baseName(executable);
    QStringView name = base;
    while (!name.isEmpty() && (isDigit(name.back()) || name.back() == u'.'))
        name.chop(1);
    const QString bare = name.toString();
    return interpreters.contains(bare) || isShellName(bare);
}

QString interpreterScript(const QStringList& arguments)
{
    static const QSet<QString> takesValue{u"-W"_s,  u"-X"_s,         u"-I"_s,
                                          u"-cp"_s, u"-classpath"_s, u"--class-path"_s,
                                          u"-r"_s,  u"--require"_s};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--"_s || argument == u"-jar"_s)
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (takesValue.contains(argument)) {
            ++i;
            continue;
        }
        // Code given inline, or a module: no script file.
        if (argument.startsWith(u"-c"_s) || argument.startsWith(u"-m"_s) ||
            argument.startsWith(u"-e"_s) || argument.startsWith(u"-E"_s))
            return {};
        if (!argument.startsWith(u'-'))
            return argument;
    }
    return {};
}

bool isLauncherHelper(const QString& executable, const QStringList& arguments)
{
    QString program = baseName(executable);
    // A busybox applet is known by the name it runs as.
    if (program == u"busybox"_s && !arguments.isEmpty())
        program = baseName(arguments.first());
    if (isHelperName(program))
        return true;
    // Interpreters running a helper script (xdg-open is a shell script).
    if (isShellName(program))
        return isHelperName(baseName(shellProgram(arguments)));
    if (isInterpreter(program))
        return isHelperName(baseName(interpreterScript(arguments)));
    return false;
}

} // namespace AppIdentity
