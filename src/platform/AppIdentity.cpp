#include "platform/AppIdentity.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "platform/GioPtr.h"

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
        u"xdg-open"_s, u"gio"_s,           u"gio-launch-desktop"_s,
        u"exo-open"_s, u"xfce-open"_s,     u"xfce4-mime-helper"_s,
        u"env"_s,      u"xargs"_s,         u"setsid"_s,
        u"nohup"_s,    u"flatpak-spawn"_s,
    };
    if (exact.contains(name))
        return true;
    return name.startsWith(u"kde-open"_s) || name.startsWith(u"kioclient"_s) ||
           name.startsWith(u"kfmclient"_s);
}

bool isShellName(const QString& name)
{
    static const QSet<QString> shells{u"sh"_s,  u"bash"_s, u"dash"_s, u"zsh"_s,
                                      u"ksh"_s, u"mksh"_s, u"ash"_s,  u"busybox"_s};
    return shells.contains(name);
}

// The program a shell's command line runs: its script, or the first word of its "-c" command.
QString shellProgram(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"-c"_s) {
            if (i + 1 >= arguments.size())
                return {};
            const QString command = arguments.at(i + 1).trimmed();
            return command.section(u' ', 0, 0, QString::SectionSkipEmpty);
        }
        if (argument == u"--"_s)
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (!argument.startsWith(u'-') && !argument.startsWith(u'+'))
            return argument;
    }
    return {};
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

QString unescapeUnitName(const QString& unit)
{
    QByteArray bytes = unit.toUtf8();
    QByteArray result;
    result.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\\' && i + 3 < bytes.size() && bytes.at(i + 1) == 'x') {
            bool ok = false;
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok && value > 0) {
                result.append(char(value));
                i += 3;
                continue;
            }
        }
        result.append(bytes.at(i));
    }
    return QString::fromUtf8(result);
}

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

std::optional<QString> launchScopeName(const QString& applicationID, qint64 pid)
{
    // systemd's limit on unit names, in bytes.
    constexpr qsizetype kMaximumLength = 255;
    if (applicationID.isEmpty() || pid <= 0)
        return std::nullopt;
    const QString name = u"app-corvane-"_s + escapeUnitName(applicationID) + u'-' +
                         QString::number(pid) + u".scope"_s;
    if (name.size() > kMaximumLength)
        return std::nullopt;
    return name;
}

std::optional<QString> applicationIDFromUnit(const QString& unit)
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
    if (!name.startsWith(u"app-"_s))
        return std::nullopt;
    name.remove(0, 4);
    // A service's instance part after "@" is random.
    if (!isScope)
        name.truncate(name.indexOf(u'@') < 0 ? name.size() : name.indexOf(u'@'));

    // Dashes inside the ID are escaped ("\x2d"), so a plain dash separates the parts.
    QStringList parts = name.split(u'-');
    static const QRegularExpression random(u"^[0-9a-fA-F]+$"_s);
    if (isScope && parts.size() > 1 && random.match(parts.last()).hasMatch())
        parts.removeLast();
    // A launcher name ("gnome", "flatpak") has no dot; a dotted first part is the ID itself.
    if (parts.size() > 1 && !parts.first().contains(u'.'))
        parts.removeFirst();
    const QString id = unescapeUnitName(parts.join(u'-'));
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

std::optional<QString> unitFromCgroup(const QByteArray& cgroup)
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
                return *it;
        }
    }
    return std::nullopt;
}

std::optional<QString> applicationIDFromCgroup(const QByteArray& cgroup, const QString& ownID)
{
    const std::optional<QString> unit = unitFromCgroup(cgroup);
    if (!unit)
        return std::nullopt;
    std::optional<QString> id = applicationIDFromUnit(*unit);
    if (id && *id == ownID)
        return std::nullopt;
    return id;
}

std::optional<QString> snapApplicationID(const QByteArray& cgroup)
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
    static const QRegularExpression uuidSuffix(
        u"[-.][0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"_s);
    if (const QRegularExpressionMatch m = uuidSuffix.match(app); m.hasMatch())
        app.truncate(m.capturedStart());
    if (app.isEmpty() || app.contains(u'.') || app.startsWith(u"hook"_s))
        return std::nullopt;
    return snap + u'_' + app;
}

std::optional<QString> flatpakApplicationID(const QByteArray& flatpakInfo)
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

std::optional<QString> applicationIDFromDesktopFile(const QString& path)
{
    QString name = baseName(path);
    if (!name.endsWith(u".desktop"_s) || name.size() == 8)
        return std::nullopt;
    name.chop(8);
    return name;
}

bool isLauncherHelper(const QString& executable, const QStringList& arguments)
{
    const QString program = baseName(executable);
    const QString invokedAs = arguments.isEmpty() ? QString() : baseName(arguments.first());
    if (isHelperName(program) || isHelperName(invokedAs))
        return true;
    // Interpreters running a helper script (xdg-open is a shell script).
    if (isShellName(program) || isShellName(invokedAs))
        return isHelperName(baseName(shellProgram(arguments)));
    return false;
}

} // namespace AppIdentity
