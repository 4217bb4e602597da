// SPDX-License-Identifier: GPL-3.0-or-later
#include "CgroupUnits.h"
#include "SessionBus.h"
#include "XdgFixture.h"
#include "XServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// What a row needs of the machine.
enum Need {
    Display = 1,     // an X server (Xvfb)
    KdeTools = 2,    // kde-cli-tools
    Exo = 4,         // exo-utils
    PythonGi = 8,    // python3-gi
    Gtk = 16,        // GTK's introspection data
    Xterm = 32,      // xterm
    Cgroup = 64,     // a cgroup hierarchy this test may add to
    Portal = 128,    // xdg-desktop-portal with a backend
    GtkLaunch = 256, // gtk-launch (libgtk-3-bin)
};

const QString kPython = u"/usr/bin/python3"_s;
const QString kXdgOpen = u"/usr/bin/xdg-open"_s;

bool exists(const QString& path)
{
    return QFileInfo(path).isExecutable();
}

} // namespace

// The end-to-end matrix of where a clicked link comes from: every opener Debian ships that runs
// here (xdg-open on each desktop's branch, kde-open5, kioclient5, exo-open, gio, GIO and GTK in
// process from Python, Qt's openUrl, python3 -m webbrowser, a terminal), apps started the ways a
// desktop starts them (gio launch, a cgroup-named unit), chains cut by double forks, and the
// desktop portal. Each row asserts the source the instance found (its source log) and the
// browser the link reached. Every source application has an app rule to chromium; the default
// browser is firefox. A row whose tools are not installed, or that the machine cannot run, is
// skipped with the reason.
// A browser that is started over D-Bus (DBusActivatable), served by this test on the private bus:
// it keeps the platform data of every Open.
class BusBrowser final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    QList<std::pair<QStringList, QVariantMap>> opened;

public Q_SLOTS:
    void Open(const QStringList& uris, const QVariantMap& platformData)
    {
        opened.append({uris, platformData});
    }
    void Activate(const QVariantMap&) {}
};

class TestSourceMatrix final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void matrix_data();
    void matrix();
    void routeFromPid();
    void activationToken();

private:
    QProcessEnvironment environment(const QString& desktop) const;
    QString entry(const QString& id) const
    {
        return m_xdg.applicationsFolder(XdgFixture::Location::System) + u'/' + id + u".desktop"_s;
    }
    QString bin(const QString& name) const { return m_xdg.root() + u"/bin/"_s + name; }
    void writeScript(const QString& name, const QByteArray& text);
    void addApp(const QString& id, const QString& exec);
    QString missing(int needs) const;
    QStringList receivers(const QString& url) const;
    // The source the instance logged for `url`, "no application" for none; empty until logged.
    QString loggedSource(const QString& url) const;
    void stopRow();

    XdgFixture m_xdg;
    std::unique_ptr<SessionBus> m_bus;
    QProcess m_instance;
    XServer m_x;
    CgroupUnits m_units;
    QList<QProcess*> m_rowProcesses;
    qsizetype m_launchesBefore = 0;
};

void TestSourceMatrix::initTestCase()
{
    QVERIFY(m_xdg.isValid());
    const QString corvane = QStringLiteral(CORVANE_PROGRAM);
    m_xdg.addBrowser(u"firefox"_s, u"Firefox"_s);
    m_xdg.addBrowser(u"chromium"_s, u"Chromium"_s, XdgFixture::Location::System,
                     u"StartupNotify=true"_s);
    m_xdg.addBrowser(u"org.example.Browser"_s, u"Bus Browser"_s, XdgFixture::Location::System,
                     u"DBusActivatable=true\nStartupNotify=true"_s);
    m_xdg.installCorvane(corvane);
    // As Debian ships it: a hidden entry for the interpreter, which must never be the answer.
    m_xdg.addEntry(u"python3.11"_s, u"Name=Python\nNoDisplay=true\nExec=/usr/bin/python3.11"_s);

    writeScript(u"doublefork.sh"_s, "( \"$@\" & )\nsleep 3\n");
    writeScript(u"click.sh"_s, "xdg-open \"$1\"\nsleep 3\n");
    writeScript(u"wrapper.sh"_s,
                "exec " + bin(u"nobody"_s).toUtf8() + " --spawn /usr/bin/xdg-open \"$1\"\n");
    const QByteArray gio = "import sys, time\nimport gi\ngi.require_version('Gio', '2.0')\n"
                           "from gi.repository import Gio\n"
                           "Gio.AppInfo.launch_default_for_uri(sys.argv[1], None)\ntime.sleep(3)\n";
    writeScript(u"pygio.py"_s, gio);
    writeScript(u"pygioopen.py"_s, "import subprocess, sys, time\n"
                                   "subprocess.run(['/usr/bin/gio', 'open', sys.argv[1]])\n"
                                   "time.sleep(3)\n");
    writeScript(u"anonymous.py"_s, gio);
    writeScript(u"pygtk.py"_s, "import sys, time\nimport gi\ngi.require_version('Gtk', '3.0')\n"
                               "from gi.repository import Gtk\n"
                               "Gtk.show_uri_on_window(None, sys.argv[1], 0)\ntime.sleep(3)\n");
    // An application that makes a startup ID for launching Corvane (KDE's or GTK's X11 form,
    // naming itself) and hands it to an opener it double-forks, as KIO and GTK applications do.
    writeScript(u"startup.py"_s,
                "import os, socket, sys, time\nform, url = sys.argv[1], sys.argv[2]\n"
                "host, pid = socket.gethostname(), os.getpid()\n"
                "os.environ['DESKTOP_STARTUP_ID'] = (f'{host};{int(time.time())};1;{pid}_TIME1' "
                "if form == 'kde' else f'startup-{pid}-{host}-corvane-0_TIME1')\n"
                "if os.fork() == 0:\n    if os.fork() == 0:\n"
                "        os.execv('/usr/bin/xdg-open', ['xdg-open', url])\n    os._exit(0)\n"
                "os.wait()\ntime.sleep(3)\n");
    // A launcher that starts a program with a startup ID made for it (GTK's form naming the
    // program, or KDE's made a minute ago), and stays; the program hands it on to what it runs.
    writeScript(
        u"launcher.py"_s,
        "import os, socket, subprocess, sys, time\nform = sys.argv[1]\n"
        "host, pid = socket.gethostname(), os.getpid()\n"
        "program = os.path.basename(sys.argv[2])\n"
        "os.environ['DESKTOP_STARTUP_ID'] = (f'{host};{int(time.time()) - 60};1;{pid}_TIME1'"
        " if form == 'kde' else f'launcher-{pid}-{host}-{program}-0_TIME1')\n"
        "subprocess.Popen(sys.argv[2:])\ntime.sleep(4)\n");
    // An application that opens a link through the desktop portal, as sandboxed ones do. It
    // stays on the bus while it runs, as an application does (a connection nothing holds would
    // leave as soon as the portal has answered).
    writeScript(u"portal.py"_s,
                "import sys, time\nimport gi\ngi.require_version('Gio', '2.0')\n"
                "from gi.repository import Gio, GLib\n"
                // The connection is kept, as an application's is: the bus forgets a closed one.
                "bus = Gio.bus_get_sync(Gio.BusType.SESSION)\n"
                "bus.call_sync('org.freedesktop.portal.Desktop',"
                " '/org/freedesktop/portal/desktop', 'org.freedesktop.portal.OpenURI', 'OpenURI',"
                " GLib.Variant('(ssa{sv})', ('', sys.argv[1], {})), None, 0, -1, None)\n"
                "time.sleep(3)\n");
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_FAKE_GIO_APP), bin(u"gioapp"_s)));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_QT_OPEN_URL), bin(u"qtapp"_s)));
    m_xdg.program(u"nobody"_s);

    addApp(u"org.example.Chat"_s, m_xdg.program(u"chat"_s));
    addApp(u"org.example.Term"_s, m_xdg.program(u"term"_s));
    addApp(u"org.example.XTerm"_s, u"/usr/bin/xterm"_s);
    addApp(u"org.example.GioApp"_s, bin(u"gioapp"_s) + u" %U"_s);
    addApp(u"org.example.QtApp"_s, bin(u"qtapp"_s) + u" %U"_s);
    addApp(u"org.example.PyGio"_s, kPython + u' ' + bin(u"pygio.py"_s) + u" %U"_s);
    addApp(u"org.example.PyGioOpen"_s, kPython + u' ' + bin(u"pygioopen.py"_s) + u" %U"_s);
    addApp(u"org.example.PyGtk"_s, kPython + u' ' + bin(u"pygtk.py"_s) + u" %U"_s);
    addApp(u"org.example.PortalUser"_s, kPython + u' ' + bin(u"portal.py"_s) + u" %U"_s);
    addApp(u"org.example.PyLauncher"_s, kPython + u' ' + bin(u"launcher.py"_s) + u" gtk %U"_s);
    addApp(u"org.example.PyStartup"_s, kPython + u' ' + bin(u"startup.py"_s) + u" kde %U"_s);
    addApp(u"org.example.Forker"_s, m_xdg.program(u"forker"_s) + u" --spawn /bin/sh "_s +
                                        bin(u"doublefork.sh"_s) + u" /usr/bin/xdg-open %U"_s);
    addApp(u"org.example.Launcher"_s, m_xdg.program(u"launcher"_s) + u" --spawn "_s +
                                          m_xdg.program(u"chat"_s) + u" --spawn "_s + kXdgOpen +
                                          u" %U"_s);
    addApp(u"org.example.Shell"_s,
           m_xdg.program(u"shell"_s) + u" --spawn "_s + kPython + u" -m webbrowser %U"_s);
    // Openers that exit at once (kde-open5, kioclient5, exo-open) may cut the chain before the
    // instance looks, so their rows start the app as a desktop does: what it inherited then
    // names it either way.
    for (const auto& [id, opener] :
         {std::pair{u"XdgOpener"_s, kXdgOpen}, std::pair{u"KdeOpener"_s, u"/usr/bin/kde-open5"_s},
          std::pair{u"KioOpener"_s, u"/usr/bin/kioclient5 exec"_s},
          std::pair{u"ExoOpener"_s, u"/usr/bin/exo-open"_s}})
        addApp(u"org.example."_s + id,
               m_xdg.program(id.toLower()) + u" --spawn "_s + opener + u" %U"_s);
    addApp(u"org.example.Wrapped"_s, u"/bin/sh "_s + bin(u"wrapper.sh"_s) + u" %U"_s);
    // Known only by the units their processes run in.
    addApp(u"org.example.Scoped"_s, m_xdg.program(u"scoped"_s));
    addApp(u"org.example.Activated"_s, m_xdg.program(u"activated"_s));
    m_xdg.updateDatabase();

    QProcessEnvironment session = m_xdg.environment();
    session.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    session.insert(u"DISPLAY"_s, m_x.isRunning() ? m_x.display() : u":99"_s);
    session.insert(u"XDG_CURRENT_DESKTOP"_s, u"GNOME"_s);
    m_bus = std::make_unique<SessionBus>(session);
    QVERIFY(m_bus->isRunning());
    m_bus->addService(u"org.corvane.Corvane"_s, corvane + u" --gapplication-service"_s);
    for (const auto& [name, program] :
         {std::pair{u"org.freedesktop.portal.Desktop"_s, u"xdg-desktop-portal"_s},
          std::pair{u"org.freedesktop.impl.portal.desktop.gtk"_s, u"xdg-desktop-portal-gtk"_s},
          std::pair{u"org.freedesktop.impl.portal.PermissionStore"_s, u"xdg-permission-store"_s}})
        // GTK's backend needs the system's settings schemas, not its applications.
        m_bus->addService(name, u"/usr/bin/env GSETTINGS_SCHEMA_DIR=/usr/share/glib-2.0/schemas "
                                u"/usr/libexec/"_s +
                                    program);

    const auto run = [&](const QStringList& arguments, const QString& desktop) {
        QProcess process;
        process.setProcessEnvironment(environment(desktop));
        process.start(corvane, arguments);
        return process.waitForFinished(30000) ? process.exitCode() : -1;
    };
    // Corvane is the default browser on every desktop: mimeapps.list, Plasma's and XFCE's own.
    for (const QString& desktop : {u"KDE"_s, u"XFCE"_s})
        QCOMPARE(run({u"make-default"_s}, desktop), 0);
    QCOMPARE(run({u"default"_s, u"firefox"_s}, {}), 0);
    QCOMPARE(run({u"site"_s, u"add"_s, u"bus.example.org"_s, u"org.example.Browser"_s}, {}), 0);
    QCOMPARE(run({u"site"_s, u"add"_s, u"startup.example.org"_s, u"chromium"_s}, {}), 0);
    for (const QString& app :
         {u"Chat"_s,      u"Term"_s,      u"XTerm"_s,   u"GioApp"_s,    u"QtApp"_s,
          u"PyGio"_s,     u"PyGioOpen"_s, u"PyGtk"_s,   u"PyStartup"_s, u"PyLauncher"_s,
          u"Forker"_s,    u"Launcher"_s,  u"Shell"_s,   u"XdgOpener"_s, u"KdeOpener"_s,
          u"KioOpener"_s, u"ExoOpener"_s, u"Wrapped"_s, u"Scoped"_s,    u"Activated"_s,
          u"PortalUser"_s}) {
        QCOMPARE(run({u"app"_s, u"add"_s, u"org.example."_s + app}, {}), 0);
        QCOMPARE(run({u"app"_s, u"set"_s, u"org.example."_s + app, u"chromium"_s}, {}), 0);
    }

    QProcessEnvironment logged = environment({});
    logged.insert(u"QT_LOGGING_RULES"_s, u"corvane.source.debug=true"_s);
    m_instance.setProcessEnvironment(logged);
    m_instance.setStandardErrorFile(m_xdg.root() + u"/instance.log"_s);
    m_instance.start(corvane, {u"--gapplication-service"_s});
    QVERIFY(m_instance.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_bus->ownerOf(u"org.corvane.Corvane"_s) != 0, 10000);
}

void TestSourceMatrix::cleanupTestCase()
{
    stopRow();
    m_instance.terminate();
    m_instance.waitForFinished(5000);
    m_bus.reset();
}

QProcessEnvironment TestSourceMatrix::environment(const QString& desktop) const
{
    QProcessEnvironment environment = m_bus->environment();
    environment.insert(u"QT_QPA_PLATFORM"_s, m_x.isRunning() ? u"xcb"_s : u"offscreen"_s);
    environment.insert(u"DISPLAY"_s, m_x.isRunning() ? m_x.display() : u":99"_s);
    environment.remove(u"XDG_CURRENT_DESKTOP"_s);
    if (!desktop.isEmpty())
        environment.insert(u"XDG_CURRENT_DESKTOP"_s, desktop);
    if (desktop == u"KDE"_s) {
        environment.insert(u"KDE_SESSION_VERSION"_s, u"5"_s);
        // KDE lists applications only through the system's menu definition.
        environment.insert(u"XDG_CONFIG_DIRS"_s,
                           environment.value(u"XDG_CONFIG_DIRS"_s) + u":/etc/xdg"_s);
    }
    return environment;
}

void TestSourceMatrix::writeScript(const QString& name, const QByteArray& text)
{
    QFile file(bin(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(file.permissions() | QFile::ExeOwner);
}

void TestSourceMatrix::addApp(const QString& id, const QString& exec)
{
    m_xdg.addEntry(id, u"Name="_s + id.section(u'.', -1) + u"\nExec="_s + exec);
}

QString TestSourceMatrix::missing(int needs) const
{
    const std::pair<int, QString> checks[] = {
        {Display, m_x.isRunning() ? QString() : u"no X server (Xvfb)"_s},
        {KdeTools, exists(u"/usr/bin/kde-open5"_s) ? QString() : u"kde-cli-tools missing"_s},
        {Exo, exists(u"/usr/bin/exo-open"_s) ? QString() : u"exo-utils missing"_s},
        {PythonGi, QFile::exists(u"/usr/lib/python3/dist-packages/gi"_s) ? QString()
                                                                         : u"python3-gi missing"_s},
        {Gtk, QFile::exists(u"/usr/lib/x86_64-linux-gnu/girepository-1.0/Gtk-3.0.typelib"_s)
                  ? QString()
                  : u"gir1.2-gtk-3.0 missing"_s},
        {Xterm, exists(u"/usr/bin/xterm"_s) ? QString() : u"xterm missing"_s},
        {Cgroup, m_units.isAvailable() ? QString() : u"no cgroup hierarchy this user may add to"_s},
        {Portal,
         exists(u"/usr/libexec/xdg-desktop-portal-gtk"_s) ? QString() : u"no desktop portal"_s},
    };
    for (const auto& [need, reason] : checks) {
        if ((needs & need) && !reason.isEmpty())
            return reason;
    }
    return {};
}

void TestSourceMatrix::matrix_data()
{
    QTest::addColumn<QStringList>("command"); // "@URL", "@BIN/" and "@APPS/" filled in
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<int>("needs");
    QTest::addColumn<QString>("unit");       // the cgroup the command starts in, if any
    QTest::addColumn<QString>("portalUnit"); // the cgroup the desktop portal is moved to, if any
    QTest::addColumn<QString>("source");
    const QString chat = u"@BIN/chat"_s;
    const QString none = u"no application"_s;
    const auto row = [&](const char* name, const QStringList& command, const QString& source,
                         int needs = 0, const QString& desktop = QString(),
                         const QString& unit = QString(), const QString& portalUnit = QString()) {
        QTest::newRow(name) << command << desktop << needs << unit << portalUnit << source;
    };
    const QString app = u"org.example."_s;

    row("xdg-open, generic", {chat, u"--spawn"_s, kXdgOpen, u"@URL"_s}, app + u"Chat"_s);
    // gio open calls the instance over the bus and waits for the answer, below the app.
    row("xdg-open, GNOME (gio)", {chat, u"--spawn"_s, kXdgOpen, u"@URL"_s}, app + u"Chat"_s, 0,
        u"GNOME"_s);
    const auto launched = [](const QString& id) {
        return QStringList{u"/usr/bin/gtk-launch"_s, u"org.example."_s + id, u"@URL"_s};
    };
    row("xdg-open, KDE (kde-open5)", launched(u"XdgOpener"_s), app + u"XdgOpener"_s,
        KdeTools | GtkLaunch | Display, u"KDE"_s);
    row("xdg-open, XFCE (exo-open)", launched(u"XdgOpener"_s), app + u"XdgOpener"_s,
        Exo | GtkLaunch | Display, u"XFCE"_s);
    row("xdg-open, LXQt", {chat, u"--spawn"_s, kXdgOpen, u"@URL"_s}, app + u"Chat"_s, 0, u"LXQt"_s);
    row("an app started as xdg-open",
        {u"/bin/bash"_s, u"-c"_s, u"exec -a xdg-open \"$0\" --spawn /usr/bin/xdg-open \"$1\""_s,
         chat, u"@URL"_s},
        app + u"Chat"_s);
    row("gio open", {chat, u"--spawn"_s, u"/usr/bin/gio"_s, u"open"_s, u"@URL"_s}, app + u"Chat"_s);
    row("gio open, from a Python app", {kPython, u"@BIN/pygioopen.py"_s, u"@URL"_s},
        app + u"PyGioOpen"_s);
    row("kde-open5", launched(u"KdeOpener"_s), app + u"KdeOpener"_s, KdeTools | GtkLaunch | Display,
        u"KDE"_s);
    row("kioclient5 exec", launched(u"KioOpener"_s), app + u"KioOpener"_s,
        KdeTools | GtkLaunch | Display, u"KDE"_s);
    row("exo-open", launched(u"ExoOpener"_s), app + u"ExoOpener"_s, Exo | GtkLaunch | Display,
        u"XFCE"_s);
    // GIO calls the instance over the bus from the app's own connection.
    row("GIO in process", {u"@BIN/gioapp"_s, u"@URL"_s}, app + u"GioApp"_s);
    row("GIO in process, in its app scope", {u"@BIN/gioapp"_s, u"@URL"_s}, app + u"GioApp"_s,
        Cgroup, QString(), u"app-gnome-org.example.GioApp-43.scope"_s);
    row("python3-gi, GIO in process", {kPython, u"@BIN/pygio.py"_s, u"@URL"_s}, app + u"PyGio"_s,
        PythonGi);
    row("python3-gi, GTK in process", {kPython, u"@BIN/pygtk.py"_s, u"@URL"_s}, app + u"PyGtk"_s,
        PythonGi | Gtk | Display);
    row("Qt openUrl (double fork), started plainly", {u"@BIN/qtapp"_s, u"@URL"_s}, none, Display);
    row("Qt openUrl (double fork), started by gio launch",
        {u"/usr/bin/gio"_s, u"launch"_s, u"@APPS/org.example.QtApp.desktop"_s, u"@URL"_s},
        app + u"QtApp"_s, Display);
    row("python3 -m webbrowser in a terminal started by gio launch",
        {u"/usr/bin/gio"_s, u"launch"_s, u"@APPS/org.example.Shell.desktop"_s, u"@URL"_s},
        app + u"Shell"_s);
    row("a shell in a terminal is walked past",
        {u"@BIN/term"_s, u"--spawn"_s, u"/bin/bash"_s, u"@BIN/click.sh"_s, u"@URL"_s},
        app + u"Term"_s);
    row("xterm", {u"/usr/bin/xterm"_s, u"-e"_s, u"/bin/bash"_s, u"@BIN/click.sh"_s, u"@URL"_s},
        app + u"XTerm"_s, Xterm | Display);
    row("double fork, started plainly",
        {chat, u"--spawn"_s, u"/bin/sh"_s, u"@BIN/doublefork.sh"_s, kXdgOpen, u"@URL"_s}, none);
    row("double fork, started by gio launch",
        {u"/usr/bin/gio"_s, u"launch"_s, u"@APPS/org.example.Forker.desktop"_s, u"@URL"_s},
        app + u"Forker"_s);
    row("double fork with a KDE startup ID", {kPython, u"@BIN/startup.py"_s, u"kde"_s, u"@URL"_s},
        app + u"PyStartup"_s);
    row("double fork with a GTK startup ID", {kPython, u"@BIN/startup.py"_s, u"gtk"_s, u"@URL"_s},
        app + u"PyStartup"_s);
    // A startup ID made for launching another program names that program's launcher, which
    // has a rule of its own: never the source.
    const QStringList doubleFork{u"/bin/sh"_s, u"@BIN/doublefork.sh"_s, kXdgOpen, u"@URL"_s};
    row("a stale GTK startup ID, its launcher running",
        QStringList{kPython, u"@BIN/launcher.py"_s, u"gtk"_s} + doubleFork, none);
    row("a stale KDE startup ID, its launcher running",
        QStringList{kPython, u"@BIN/launcher.py"_s, u"kde"_s} + doubleFork, none);
    row("a terminal started by a launcher",
        QStringList{kPython, u"@BIN/launcher.py"_s, u"gtk"_s, u"@BIN/term"_s, u"--spawn"_s} +
            doubleFork,
        none);
    row("a launcher started by gtk-launch starts an app", launched(u"Launcher"_s), app + u"Chat"_s,
        GtkLaunch | Display);
    row("started by gtk-launch, its program in no entry", launched(u"Wrapped"_s),
        app + u"Wrapped"_s, GtkLaunch | Display);
    row("a launch file that does not exist",
        {u"/bin/bash"_s, u"-c"_s,
         u"export GIO_LAUNCHED_DESKTOP_FILE=@APPS/org.example.Chat2.desktop "
         u"GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec @BIN/nobody --spawn /usr/bin/xdg-open @URL"_s},
        none);
    row("python in its own app scope", {kPython, u"@BIN/anonymous.py"_s, u"@URL"_s},
        app + u"Scoped"_s, PythonGi | Cgroup, QString(),
        u"app-gnome-org.example.Scoped-42.scope"_s);
    row("a dbus-broker unit", {chat, u"--spawn"_s, kXdgOpen, u"@URL"_s}, app + u"Activated"_s,
        Cgroup, QString(), u"dbus-:1.2-org.example.Activated@0.service"_s);
    row("double fork in an app scope", {u"/bin/sh"_s, u"@BIN/doublefork.sh"_s, kXdgOpen, u"@URL"_s},
        app + u"Scoped"_s, Cgroup, QString(), u"app-org.example.Scoped-6b0ac3d5e7f2.scope"_s);
    // The portal calls the instance over the bus through GIO, from its own bus name. (This row
    // comes first: the portal, started once, stays in the unit the next row moves it to.)
    row("the desktop portal, in no unit of its own", {kPython, u"@BIN/portal.py"_s, u"@URL"_s},
        app + u"PortalUser"_s, Portal | PythonGi | Display, u"GNOME"_s);
    row("the desktop portal", {kPython, u"@BIN/portal.py"_s, u"@URL"_s}, app + u"PortalUser"_s,
        Portal | PythonGi | Display | Cgroup, u"GNOME"_s, QString(),
        u"xdg-desktop-portal.service"_s);
}

void TestSourceMatrix::matrix()
{
    QFETCH(QStringList, command);
    QFETCH(QString, desktop);
    QFETCH(int, needs);
    QFETCH(QString, unit);
    QFETCH(QString, portalUnit);
    QFETCH(QString, source);
    if (const QString reason = missing(needs); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    if (!portalUnit.isEmpty()) {
        // The portal as a desktop's user manager runs it, in a service of its own, which what it
        // starts inherits.
        const QString portal = u"org.freedesktop.portal.Desktop"_s;
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), u"row-bus"_s);
        bus.interface()->startService(portal);
        QDBusConnection::disconnectFromBus(u"row-bus"_s);
        QTRY_VERIFY_WITH_TIMEOUT(m_bus->ownerOf(portal) != 0, 10000);
        QVERIFY(m_units.move(m_bus->ownerOf(portal), portalUnit));
    }

    static int count = 0;
    const QString url = u"https://matrix.example.org/%1?q=a%20b"_s.arg(++count);
    for (QString& part : command) {
        part.replace(u"@URL"_s, url);
        part.replace(u"@BIN/"_s, m_xdg.root() + u"/bin/"_s);
        part.replace(u"@APPS/"_s, m_xdg.applicationsFolder(XdgFixture::Location::System) + u'/');
    }
    m_launchesBefore = m_xdg.launches().size();
    auto* process = new QProcess;
    m_rowProcesses.append(process);
    process->setProcessEnvironment(environment(desktop));
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (unit.isEmpty()) {
        process->start(command.first(), command.mid(1));
        QVERIFY(process->waitForStarted());
    } else {
        // Held until it is in the unit's cgroup, which everything it starts inherits.
        process->start(u"/bin/sh"_s,
                       QStringList{u"-c"_s, u"read _ && exec \"$@\""_s, u"sh"_s} + command);
        QVERIFY(process->waitForStarted());
        QVERIFY(m_units.move(process->processId(), unit));
        process->write("\n");
    }

    for (int i = 0; i < 300 && (receivers(url).isEmpty() || loggedSource(url).isEmpty()); ++i)
        QTest::qWait(50);
    if (receivers(url).isEmpty()) {
        process->kill();
        process->waitForFinished(5000);
        QFile log(m_xdg.root() + u"/instance.log"_s);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QFAIL(qPrintable(u"no browser got the link; the opener said: "_s +
                         QString::fromUtf8(process->readAll()) + u"\nthe instance: "_s +
                         QString::fromUtf8(log.readAll().right(1500))));
    }
    const QString browser = source == u"no application"_s ? u"firefox"_s : u"chromium"_s;
    const QString found = loggedSource(url);
    const bool openerRuns = process->state() == QProcess::Running;
    const QString opener = QString::fromUtf8(process->readAll());
    stopRow();
    if (found != source) {
        qWarning().noquote() << "the opener" << (openerRuns ? "still ran" : "had ended") << opener;
        QFile log(m_xdg.root() + u"/instance.log"_s);
        if (log.open(QIODevice::ReadOnly))
            qWarning().noquote() << "the instance:" << QString::fromUtf8(log.readAll().right(3000));
    }
    QCOMPARE(found, source);
    QCOMPARE(receivers(url), QStringList{browser});
}

void TestSourceMatrix::routeFromPid()
{
    // What a click in a running application would be routed as, and why.
    auto* chat = new QProcess;
    m_rowProcesses.append(chat);
    chat->start(m_xdg.program(u"chat"_s), {u"--stay"_s});
    QVERIFY(chat->waitForStarted());
    QProcess route;
    QProcessEnvironment noInstance = environment({});
    noInstance.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/corvane"_s);
    route.setProcessEnvironment(noInstance);
    route.start(QStringLiteral(CORVANE_PROGRAM),
                {u"--verbose"_s, u"route"_s, u"https://x.org/"_s, u"--from-pid"_s,
                 QString::number(chat->processId())});
    QVERIFY(route.waitForFinished(30000));
    const QString pid = QString::number(chat->processId());
    QCOMPARE(QString::fromUtf8(route.readAllStandardOutput()),
             u"source\torg.example.Chat\t"_s + pid +
                 u"\nchromium\tChromium\tapp rule "
                 u"org.example.Chat\n"_s);
    const QString log = QString::fromUtf8(route.readAllStandardError());
    QVERIFY2(
        log.contains(u"corvane.source: link from "_s + pid + u": org.example.Chat (executable"_s),
        qPrintable(log));
    stopRow();
}

void TestSourceMatrix::activationToken()
{
    // The token the opener hands over (here a forwarder's XDG_ACTIVATION_TOKEN, as on a Wayland
    // session) reaches the browser's launch, however the browser is started.
    BusBrowser browser;
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), u"bus-browser"_s);
    QVERIFY(
        bus.registerObject(u"/org/example/Browser"_s, &browser, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(u"org.example.Browser"_s));
    const auto forward = [this](const QString& url, const QString& token) {
        QProcessEnvironment environment = this->environment({});
        environment.insert(u"XDG_ACTIVATION_TOKEN"_s, token);
        QProcess forwarder;
        forwarder.setProcessEnvironment(environment);
        forwarder.start(QStringLiteral(CORVANE_PROGRAM), {u"--"_s, url});
        return forwarder.waitForFinished(30000) && forwarder.exitCode() == 0;
    };
    const auto tokenOf = [this](const QString& url) {
        for (const QJsonObject& launch : m_xdg.launches()) {
            if (launch.value(u"args"_s).toArray().contains(url))
                return launch.value(u"XDG_ACTIVATION_TOKEN"_s).toString(u"(none)"_s);
        }
        return QString();
    };

    // A program GIO starts, from an entry without startup notification and from one with it.
    QVERIFY(forward(u"https://other.example.net/token"_s, u"token-exec"_s));
    QTRY_COMPARE_WITH_TIMEOUT(tokenOf(u"https://other.example.net/token"_s), u"token-exec"_s,
                              10000);
    QVERIFY(forward(u"https://startup.example.org/token"_s, u"token-startup"_s));
    QTRY_COMPARE_WITH_TIMEOUT(tokenOf(u"https://startup.example.org/token"_s), u"token-startup"_s,
                              10000);
    // A browser D-Bus starts: the token is in its platform data.
    QVERIFY(forward(u"https://bus.example.org/token"_s, u"token-bus"_s));
    QTRY_COMPARE_WITH_TIMEOUT(browser.opened.size(), 1, 10000);
    QCOMPARE(browser.opened.first().first, QStringList{u"https://bus.example.org/token"_s});
    // GLib names it "desktop-startup-id", and from 2.76 "activation-token" too.
    const QVariantMap platformData = browser.opened.first().second;
    QCOMPARE(platformData.value(u"desktop-startup-id"_s).toString(), u"token-bus"_s);
    QCOMPARE(platformData.value(u"activation-token"_s, u"token-bus"_s).toString(), u"token-bus"_s);
    bus.unregisterService(u"org.example.Browser"_s);
    QDBusConnection::disconnectFromBus(u"bus-browser"_s);
}

QStringList TestSourceMatrix::receivers(const QString& url) const
{
    return m_xdg.receivers(url, {u"firefox"_s, u"chromium"_s});
}

QString TestSourceMatrix::loggedSource(const QString& url) const
{
    QFile log(m_xdg.root() + u"/instance.log"_s);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = "corvane.source: " + url.toUtf8() + ": from ";
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()));
    }
    return {};
}

void TestSourceMatrix::stopRow()
{
    for (QProcess* process : std::as_const(m_rowProcesses)) {
        process->kill();
        process->waitForFinished(5000);
        delete process;
    }
    m_rowProcesses.clear();
    // The fake applications the row started, wherever they ended up in the process tree.
    const QList<QJsonObject> launches = m_xdg.launches();
    for (qsizetype i = m_launchesBefore; i < launches.size(); ++i) {
        const qint64 pid = launches.at(i).value(u"pid"_s).toInteger();
        const QString exe = QFile::symLinkTarget(u"/proc/%1/exe"_s.arg(pid));
        if (pid > 1 && exe.startsWith(m_xdg.root()))
            ::kill(pid_t(pid), SIGKILL);
    }
    m_launchesBefore = launches.size();
}

QTEST_GUILESS_MAIN(TestSourceMatrix)
#include "tst_sourcematrix.moc"
