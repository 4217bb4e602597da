// SPDX-License-Identifier: GPL-3.0-or-later
#include "XdgFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// Replaces the whole file, making its missing parent folders first because QFile does not. That is
// what lets setConfigFile() take a path such as corvane/corvane.conf.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

// A file that does not exist reads as empty, so launches() gives an empty list before the first
// fake program has run.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

XdgFixture::XdgFixture()
{
    for (const QString& folder :
         {u"data/applications"_s, u"system/applications"_s, u"system2/applications"_s, u"config"_s,
          u"config-system"_s, u"home"_s, u"cache"_s, u"bin"_s, u"runtime"_s})
        QDir(root()).mkpath(folder);
    // The XDG base directory specification wants the runtime folder open to its owner only, mode
    // 0700.
    QFile::setPermissions(root() + u"/runtime"_s,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString XdgFixture::dataHome() const
{
    return root() + u"/data"_s;
}

QString XdgFixture::configHome() const
{
    return root() + u"/config"_s;
}

QString XdgFixture::applicationsFolder(Location location) const
{
    switch (location) {
    case Location::User:
        return dataHome() + u"/applications"_s;
    case Location::System:
        return root() + u"/system/applications"_s;
    case Location::OtherSystem:
        break;
    }
    return root() + u"/system2/applications"_s;
}

QString XdgFixture::program(const QString& name)
{
    const QString path = root() + u"/bin/"_s + name;
    // Made once per name: a second request returns the same path, so entries in two locations can
    // share one program and one name in the launch log.
    if (!QFileInfo::exists(path)) {
        QFile::copy(QStringLiteral(CORVANE_FAKE_BROWSER), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

QString XdgFixture::addEntry(const QString& id, const QString& body, Location location)
{
    const QString path = applicationsFolder(location) + u'/' + id + u".desktop"_s;
    writeFile(path, ("[Desktop Entry]\nType=Application\n"_ba + body.toUtf8() + '\n'));
    return path;
}

QString XdgFixture::addBrowser(const QString& id, const QString& name, Location location,
                               const QString& extra)
{
    // The program is named after `id`, not `name`. With "firefox" and "Firefox" the Exec line ends
    // in /bin/firefox %U and the log says "firefox", which is the name receivers() and
    // argumentsOf() look for.
    QString body = u"Name="_s + name + u"\nExec="_s + program(id) +
                   u" %U\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;"_s;
    if (!extra.isEmpty())
        body += u'\n' + extra;
    return addEntry(id, body, location);
}

QString XdgFixture::installCorvane(const QString& program)
{
    // Overwrites all of mimeapps.list. Defaults that a test set earlier are gone, so its own
    // setMimeApps() call has to come later and include these lines if it still needs them.
    setMimeApps("[Default Applications]\n"
                "x-scheme-handler/http=org.corvane.Corvane.desktop\n"
                "x-scheme-handler/https=org.corvane.Corvane.desktop\n"
                "text/html=org.corvane.Corvane.desktop\n");
    // The entry as it ships, running `program`: how an opener reaches Corvane, and so what it
    // leaves to tell who it is, is the package's.
    QFile shipped(QStringLiteral(CORVANE_SHIPPED_ENTRY));
    if (!shipped.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(shipped.fileName()));
    QByteArray text;
    for (const QByteArray& line : shipped.readAll().split('\n')) {
        // Each Exec line is replaced, also one inside an action group, while TryExec does not
        // match the prefix and stays. The "--" ends the options, so a link beginning with a dash
        // is still passed as a link.
        if (line.startsWith("Exec="))
            text += "Exec=" + QFile::encodeName(program) + " -- %U\n";
        else if (!line.isEmpty())
            text += line + '\n';
    }
    const QString path = applicationsFolder(Location::User) + u"/org.corvane.Corvane.desktop"_s;
    writeFile(path, text);
    return path;
}

void XdgFixture::updateDatabase() const
{
    // Runs after the entries are written: each mimeinfo.cache is built from the files present at
    // that moment, and entries added later need another run.
    for (const Location location : {Location::User, Location::System, Location::OtherSystem})
        QProcess::execute(u"update-desktop-database"_s, {applicationsFolder(location)});
}

void XdgFixture::setMimeApps(const QByteArray& text) const
{
    setConfigFile(u"mimeapps.list"_s, text);
}

QByteArray XdgFixture::mimeApps() const
{
    return configFile(u"mimeapps.list"_s);
}

void XdgFixture::setConfigFile(const QString& relativePath, const QByteArray& text) const
{
    writeFile(configHome() + u'/' + relativePath, text);
}

QByteArray XdgFixture::configFile(const QString& relativePath) const
{
    return readFile(configHome() + u'/' + relativePath);
}

QList<std::pair<QString, QString>> XdgFixture::variables() const
{
    // The one list behind both environment() and apply(), so a child and this process see the same
    // tree. In XDG_DATA_DIRS the earlier folder wins, which gives Location::System precedence over
    // Location::OtherSystem for the same id.
    return {
        {u"HOME"_s, root() + u"/home"_s},
        {u"XDG_DATA_HOME"_s, dataHome()},
        {u"XDG_DATA_DIRS"_s, root() + u"/system:"_s + root() + u"/system2"_s},
        {u"XDG_CONFIG_HOME"_s, configHome()},
        {u"XDG_CONFIG_DIRS"_s, root() + u"/config-system"_s},
        {u"XDG_CACHE_HOME"_s, root() + u"/cache"_s},
        {u"XDG_CURRENT_DESKTOP"_s, m_desktop},
        {u"CORVANE_FAKE_BROWSER_LOG"_s, root() + u"/launches.jsonl"_s},
        // No session bus unless a test brings one (SessionBus): a child must never reach the
        // bus, or a Corvane instance, of the session the tests run in.
        {u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + root() + u"/no-bus"_s},
        {u"XDG_RUNTIME_DIR"_s, root() + u"/runtime"_s},
    };
}

QProcessEnvironment XdgFixture::environment() const
{
    // Starts from the inherited environment to keep PATH and the like; insert() then replaces
    // inherited values of the same names.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables())
        environment.insert(name, value);
    return environment;
}

void XdgFixture::apply() const
{
    for (const auto& [name, value] : variables())
        qputenv(name.toUtf8().constData(), value.toUtf8());
}

QList<QJsonObject> XdgFixture::launches() const
{
    QList<QJsonObject> records;
    // Each record ends in a newline, so split() leaves an empty last piece, which is skipped.
    for (const QByteArray& line : readFile(root() + u"/launches.jsonl"_s).split('\n')) {
        if (!line.isEmpty())
            records.append(QJsonDocument::fromJson(line).object());
    }
    return records;
}

QStringList XdgFixture::receivers(const QString& text, const QStringList& browsers) const
{
    QStringList result;
    for (const QJsonObject& launch : launches()) {
        const QString program = launch.value(u"program"_s).toString();
        if (browsers.contains(program) && launch.value(u"args"_s).toArray().contains(text))
            result.append(program);
    }
    return result;
}

QList<QStringList> XdgFixture::argumentsOf(const QString& name) const
{
    QList<QStringList> result;
    for (const QJsonObject& record : launches()) {
        if (record.value(u"program"_s).toString() != name)
            continue;
        // Launches without arguments add an empty list, so the result's size is the number of
        // launches.
        QStringList arguments;
        for (const QJsonValue& value : record.value(u"args"_s).toArray())
            arguments.append(value.toString());
        result.append(arguments);
    }
    return result;
}
