// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-app: Corvane itself. The `corvane` program in front of it hands clicked links to the
// running instance and becomes this program for everything else:
//
//   corvane-app                      the instance, showing the settings window after a moment
//                                    (or the window of the instance that already runs)
//   corvane-app --gapplication-service   the instance D-Bus activation starts, for a link
//   corvane-app --route-here [--without-bus] -- URL...   routes links no instance took, here
//   corvane-app [--] URL...          hands links to the running instance, or routes them here
//   corvane-app COMMAND ...          the command line (corvane --help, --version)
//   corvane-app --verbose ...        any of these, logging the source of every link (stderr)
#include "intake/BusNames.h"
#include "intake/CommandFile.h"
#include "intake/CommandLine.h"
#include "intake/CommandRunner.h"
#include "intake/CommandService.h"
#include "intake/LinkBytes.h"
#include "intake/LinkDispatcher.h"
#include "intake/LinkForwarder.h"
#include "intake/LinkService.h"
#include "intake/LinkSocket.h"
#include "intake/Router.h"
#include "model/LogEscaping.h"
#include "model/PrintableText.h"
#include "model/RulesDocument.h"
#include "model/Store.h"
#include "model/StoreOwner.h"
#include "platform/DesktopChangeMonitor.h"
#include "platform/FreedesktopWorkspace.h"
#include "platform/ProcessInfo.h"
#include "platform/TokenLaunchContext.h"
#include "shell/TrayHost.h"
#include "ui/LightAppearance.h"
#include "ui/Translations.h"
#include "update/Updater.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A local launch that has not reported back by then is left to finish on its own.
constexpr int kLocalLaunchTimeoutMs = 10000;
// An instance the bus started for a request builds its tray once that request is answered and
// its links are routed, or after this long without one.
constexpr int kShellDelayMs = 250;

LinkForwarder::Request requestFor(const QStringList& uris)
{
    std::vector<std::string> texts;
    for (const QString& uri : uris)
        texts.push_back(uri.toStdString());
    return LinkForwarder::fromEnvironment(std::move(texts));
}

// The write end of the pipe that turns SIGTERM, SIGINT and SIGHUP into a quit of the event loop.
int g_quitSignalFd = -1;

void quitOnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_quitSignalFd, &byte, 1);
}

// The end of the session (or a kill) quits the event loop: every accepted link is handed to its
// browser before the instance exits.
void installQuitSignals(QObject* context)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return;
    g_quitSignalFd = fds[0];
    auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = &quitOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

// Whether this process can open a display: started by the session bus before the desktop has
// told it about one, it cannot.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("DISPLAY");
}

// The display variables of the process `pid` (one of the user's), to start the instance that
// can show the window a caller of a display-less one asks for; empty when it has no display.
QProcessEnvironment displayOf(qint64 pid)
{
    const QList<QByteArray> names{"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"};
    const QHash<QByteArray, QByteArray> display = ProcessInfo::environmentOf(pid, names);
    if (!display.contains("DISPLAY") && !display.contains("WAYLAND_DISPLAY"))
        return {};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QByteArray& name : names) {
        environment.remove(QString::fromLatin1(name));
        if (const auto value = display.constFind(name); value != display.cend())
            environment.insert(QString::fromLatin1(name), QString::fromLocal8Bit(*value));
    }
    return environment;
}

// The instance: tray item, settings window, and the bus interface every link arrives on.
//
// Without a display it still routes every link (Qt's offscreen platform stands in, nothing is
// shown) and lets an instance with a display take its bus name over: when a caller asks for the
// window, one is started with the caller's display, and this one finishes its links and quits.
// It saves and quits as well when its session bus goes away.
int runInstance(int& argc, char** argv, bool checkForWindow)
{
    const bool headless = !hasDisplay();
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // An X display that cannot be opened (a stale DISPLAY in the bus's environment) must not end
    // the instance before it has routed the links it was started for: Qt then falls back to no
    // display. Only for its own start: the browsers it launches choose for themselves.
    const bool fallback = !headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
                          qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (fallback)
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    QApplication app(argc, argv);
    if (fallback)
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(u"Corvane"_s);
    QApplication::setDesktopFileName(u"org.corvane.Corvane"_s);
    // A chooser or window shown before the tray is no reason to quit when it closes.
    QApplication::setQuitOnLastWindowClosed(false);
    LightAppearance::install(app);
    Translations::install(app);
    FreedesktopWorkspace workspace;
    // Made on the first link, window or command, not at start (but by an instance the bus
    // started for a request: see LinkService below).
    StoreOwner stores(workspace);
    // Command lines that cannot reach this instance (another bus, ssh, cron) write the file too.
    stores.setFollowsSettingsFile(true);

    TrayHost host(stores, Updater::shared());
    // Watching before the browsers are first read, so no change goes unseen.
    DesktopChangeMonitor changes;
    // Started by the bus for a request: the Store its links need is made meanwhile, off this
    // thread, rather than once they are here.
    LinkService links(workspace, stores,
                      checkForWindow ? LinkDispatcher::Start::WarmUp
                                     : LinkDispatcher::Start::MakeStore);
    LinkSocket linkSocket(links);
    // The tray (X11 or Wayland objects, its menu, the update service) waits until the first
    // request is served: the caller is not kept waiting for it.
    QTimer shell;
    shell.setSingleShot(true);
    // The offscreen platform (no display, or one asked for) has no tray to show an icon in.
    QObject::connect(&shell, &QTimer::timeout, &host, [&host, show = checkForWindow && !headless] {
        host.start(show, QGuiApplication::platformName() != u"offscreen"_s);
    });
    const auto shellSoon = [&shell] {
        if (shell.isActive())
            shell.start(0);
    };
    QObject::connect(&links, &LinkService::linksRouting, &shell, shellSoon);
    QObject::connect(&links, &LinkService::activationRequested, &shell, shellSoon);
    QObject::connect(&changes, &DesktopChangeMonitor::changed, &links, &LinkService::refreshStore);
    // Links being routed make the shell take the choices that rules ask for; not as they arrive:
    // made then, the Store would read the browsers on this thread while the dispatcher reads them
    // on its own. Without a display no chooser could be seen, and the link would wait for ever:
    // it opens in the browser the rule would fall back to.
    if (!headless)
        QObject::connect(&links, &LinkService::linksRouting, &host, &TrayHost::noteLinksReceived);
    if (headless) {
        QObject::connect(&links, &LinkService::activationRequested, &app, [](qint64 caller) {
            const QProcessEnvironment display = displayOf(caller);
            if (display.isEmpty())
                return;
            QProcess instance;
            instance.setProgram(QCoreApplication::applicationFilePath());
            instance.setProcessEnvironment(display);
            instance.startDetached();
        });
    } else {
        QObject::connect(&links, &LinkService::activationRequested, &host, &TrayHost::showWindow);
    }
    CommandService commands(stores);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusServiceWatcher owner(QString::fromLatin1(BusNames::kService), bus,
                              QDBusServiceWatcher::WatchForOwnerChange);
    QTimer busCheck;
    if (bus.isConnected()) {
        commands.registerOnSessionBus();
        if (!links.registerOnSessionBus(headless)) {
            // Another instance serves the session: show its window instead.
            if (checkForWindow)
                LinkForwarder::activate(requestFor({}));
            return 0;
        }
        // The name's owner serves clicks on its own socket too.
        linkSocket.listen();
        // Taken over by an instance that can show the window.
        QObject::connect(
            &owner, &QDBusServiceWatcher::serviceOwnerChanged, &app,
            [own = bus.baseService()](const QString&, const QString&, const QString& newOwner) {
                if (newOwner != own)
                    QCoreApplication::quit();
            });
        // Qt reports no lost connection: look once a second.
        QObject::connect(&busCheck, &QTimer::timeout, &app, [] {
            if (!QDBusConnection::sessionBus().isConnected())
                QCoreApplication::quit();
        });
        busCheck.start(1000);
    }
    installQuitSignals(&app);
    shell.start(checkForWindow ? 0 : kShellDelayMs);
    return app.exec();
}

// No instance could take the links: route them here, wait for the launches, and exit. Without
// the bus when it did not let the forwarder in in time (see TokenLaunchContext::leaveSessionBus).
int routeHere(int& argc, char** argv, const QStringList& uris, bool withoutBus)
{
    if (withoutBus)
        TokenLaunchContext::leaveSessionBus();
    QCoreApplication app(argc, argv);
    FreedesktopWorkspace workspace;
    StoreOwner stores(workspace);
    // The application the links came from (above this process) decides only for an app rule;
    // the source log (--verbose) shows it too.
    const bool decidesBySource =
        !stores.store().appRules().isEmpty() || lcLinkSource().isDebugEnabled();
    const std::optional<RunningApplication> source =
        decidesBySource ? workspace.runningApplication(::getpid()) : std::nullopt;
    const QString token =
        qEnvironmentVariable("XDG_ACTIVATION_TOKEN", qEnvironmentVariable("DESKTOP_STARTUP_ID"));
    auto pending = std::make_shared<QAtomicInt>(0);
    // Every link counts, so one that is not opened leaves its line in the log before the exit.
    for (const QString& text : uris) {
        pending->ref();
        Router::open(stores.store(), Router::parseLink(text), source, token, [pending] {
            if (!pending->deref())
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                          Qt::QueuedConnection);
        });
    }
    if (pending->loadAcquire() == 0)
        return 0;
    QTimer::singleShot(kLocalLaunchTimeoutMs, &app, &QCoreApplication::quit);
    return app.exec();
}

// The command line, through the running instance when there is one and `throughInstance` (but
// for what reads the calling session). The files it names are read and written here.
int runCommand(int& argc, char** argv, const QStringList& arguments, bool throughInstance)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A file is opened by the name its argument reads as: bytes that are no UTF-8 would name
    // another file (one with U+FFFD in its name), which must be neither read nor replaced.
    for (const std::optional<QString>& file :
         {CommandLine::fileRead(arguments), CommandLine::fileWritten(arguments)}) {
        for (qsizetype i = 0; file && i < arguments.size(); ++i) {
            if (arguments.at(i) == *file &&
                QFile::encodeName(*file) != argv[argc - arguments.size() + i]) {
                err << u"corvane: "_s << *file << u": a file name that is not UTF-8 text\n"_s;
                return CommandRunner::kUsage;
            }
        }
    }
    if (!throughInstance || CommandLine::readsCallersSession(arguments)) {
        FreedesktopWorkspace workspace;
        StoreOwner stores(workspace);
        return CommandLine::run(arguments, stores.store(), out, err);
    }
    // Read once: a pipe gives its content only once, whoever then runs the command.
    QByteArray input;
    if (const std::optional<QString> path = CommandLine::fileRead(arguments)) {
        const Result<QByteArray> read = CommandFile::read(*path, RulesDocument::kMaximumSize);
        if (!read || read->size() > RulesDocument::kMaximumSize) {
            const QString error = read ? RulesDocument::decode(read.value()).error() : read.error();
            err << u"corvane: "_s << *path << u": "_s << error << u'\n';
            return CommandRunner::kUsage;
        }
        input = read.value();
    }
    const std::optional<QString> written = CommandLine::fileWritten(arguments);
    if (written) {
        if (const Result<> writable = CommandFile::writable(*written); !writable) {
            err << u"corvane: "_s << *written << u": "_s << writable.error() << u'\n';
            return CommandRunner::kUsage;
        }
    }
    QByteArray output;
    QByteArray errors;
    std::optional<int> status = CommandService::runInInstance(
        CommandLine::withAbsolutePaths(arguments), input, output, errors);
    if (!status) {
        FreedesktopWorkspace workspace;
        StoreOwner stores(workspace);
        QString outText;
        QString errText;
        QTextStream localOut(&outText);
        QTextStream localErr(&errText);
        status = CommandLine::runForCaller(arguments, input, stores.store(), localOut, localErr);
        output = outText.toUtf8();
        errors = errText.toUtf8();
    }
    err << QString::fromUtf8(errors);
    if (!written || *status != CommandRunner::kOK) {
        out << QString::fromUtf8(output);
        return *status;
    }
    if (const Result<> done = CommandFile::write(*written, output); !done) {
        err << u"corvane: "_s << *written << u": "_s << done.error() << u'\n';
        return CommandRunner::kFailed;
    }
    return CommandRunner::kOK;
}

} // namespace

int main(int argc, char* argv[])
{
    // Whatever a link, a desktop entry or a peer put in a log line, it stays one line that no
    // terminal acts on.
    LogEscaping::install();
    // Qt's bus thread may still take in a connection's last messages while the program exits,
    // and reads the registry of dynamic types to do so (else glibc aborts on a corrupted heap).
    // Made before the first connection, the registry is torn down after that thread has stopped.
    QMetaType::fromType<QDBusMessage>().id();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // --verbose: the source of every link and the evidence that decided it, on stderr. A
    // command then runs here, not in the instance, so that its log is seen.
    const bool verbose = !arguments.isEmpty() && arguments.first() == u"--verbose"_s;
    if (verbose) {
        arguments.removeFirst();
        QLoggingCategory::setFilterRules(u"corvane.source.debug=true"_s);
    }

    // The links from arguments[index] on, taken from argv itself: bytes that are no UTF-8 are
    // escaped (LinkBytes) rather than lost in a QString.
    const auto linksFrom = [&arguments, argc, argv](qsizetype index) {
        QStringList links;
        for (qsizetype i = argc - arguments.size() + index; i < argc; ++i)
            links.append(QString::fromStdString(LinkBytes::asUtf8(argv[i])));
        return links;
    };

    if (arguments.isEmpty())
        return runInstance(argc, argv, true);
    // Qt's own options, such as -reverse for right-to-left: the instance's QApplication reads
    // them.
    if (CommandLine::isToolkitOptions(arguments))
        return runInstance(argc, argv, true);
    if (arguments == QStringList{u"--gapplication-service"_s})
        return runInstance(argc, argv, false);
    // The links `corvane -- URL...` could not hand to an instance.
    if (arguments.size() > 2 && arguments.at(0) == u"--route-here"_s) {
        const bool withoutBus = arguments.at(1) == u"--without-bus"_s;
        const qsizetype separator = withoutBus ? 2 : 1;
        if (arguments.size() > separator + 1 && arguments.at(separator) == u"--"_s)
            return routeHere(argc, argv, linksFrom(separator + 1), withoutBus);
    }
    if (arguments == QStringList{u"--help"_s} || arguments == QStringList{u"-h"_s}) {
        QTextStream(stdout) << CommandLine::help();
        return 0;
    }
    if (arguments == QStringList{u"--version"_s}) {
        QTextStream(stdout) << CommandLine::version();
        return 0;
    }
    if (CommandLine::isCommand(arguments))
        return runCommand(argc, argv, arguments, !verbose);

    // Everything after "--" is a link, whatever it holds, as from any sender. Without it, the
    // arguments must all be URLs or absolute paths: anything else is a mistyped command.
    QStringList uris;
    const qsizetype separator = arguments.indexOf(u"--"_s);
    if (separator >= 0) {
        uris = linksFrom(separator + 1);
    } else {
        for (const QString& argument : std::as_const(arguments)) {
            if (!Router::parseLink(argument).isUrl()) {
                // A plain word is a mistyped command; anything else, a link without its scheme.
                const bool word = std::none_of(argument.cbegin(), argument.cend(), [](QChar c) {
                    return c == u'.' || c == u'/' || c == u':';
                });
                const QString shown = PrintableText::escaped(argument);
                QTextStream(stderr)
                    << (word
                            ? QString(u"corvane: unknown command \""_s + shown + u"\"\n"_s)
                            : QString(u"corvane: neither a command nor a link: "_s + shown + u'\n'))
                    << CommandLine::usage();
                return 2;
            }
        }
        uris = linksFrom(0);
    }

    if (uris.isEmpty())
        return 0;
    std::vector<std::string> left;
    const LinkForwarder::Delivery delivery =
        LinkForwarder::open(requestFor(uris), LinkForwarder::kTimeoutMs, &left);
    switch (delivery) {
    case LinkForwarder::Delivery::Delivered:
        return 0;
    case LinkForwarder::Delivery::Refused:
        QTextStream(stderr) << u"corvane: the running instance refused the links\n"_s;
        return 1;
    default:
        break;
    }
    QStringList texts;
    for (const std::string& text : left)
        texts.append(QString::fromStdString(text));
    return texts.isEmpty()
               ? 0
               : routeHere(argc, argv, texts, delivery == LinkForwarder::Delivery::Unreachable);
}
