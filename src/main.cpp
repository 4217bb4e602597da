// corvane: the system's default web browser that hands every link to the right real browser.
//
//   corvane -- URL...          the desktop entry's Exec: hands the links to the running instance
//                              (D-Bus activation starts one when none runs) and exits at once;
//                              routes them itself when there is no session bus or no answer
//   corvane                    shows the settings window (of the running instance, or of a new one)
//   corvane COMMAND ...        the command line (corvane --help)
//   corvane --gapplication-service   the instance D-Bus activation starts
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/CommandService.h"
#include "app/LinkForwarder.h"
#include "app/LinkService.h"
#include "app/Router.h"
#include "model/Store.h"
#include "platform/FreedesktopWorkspace.h"
#include "ui/LightAppearance.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDBusConnection>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A local launch that has not reported back by then is left to finish on its own.
constexpr int kLocalLaunchTimeoutMs = 10000;

LinkForwarder::Request requestFor(const QStringList& uris)
{
    return {uris, qEnvironmentVariable("XDG_ACTIVATION_TOKEN"),
            qEnvironmentVariable("DESKTOP_STARTUP_ID")};
}

// The instance: tray item, settings window, and the bus interface every link arrives on.
int runInstance(int& argc, char** argv, bool checkForWindow)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Corvane"_s);
    QApplication::setDesktopFileName(u"org.corvane.Corvane"_s);
    LightAppearance::install(app);
    Translations::install(app);
    FreedesktopWorkspace workspace;
    Store::setSharedWorkspace(workspace);

    AppDelegate delegate(workspace);
    auto* links = new LinkService(delegate);
    if (QDBusConnection::sessionBus().isConnected()) {
        auto* commands = new CommandService(Store::shared(), &delegate);
        commands->registerOnSessionBus();
        if (!links->registerOnSessionBus()) {
            // Another instance took the name first: it serves the session.
            std::fputs("corvane: another instance is running\n", stderr);
            return 0;
        }
    }
    delegate.applicationDidFinishLaunching(checkForWindow);
    return app.exec();
}

// No instance could take the links: route them here, wait for the launches, and exit.
int routeHere(int& argc, char** argv, const QStringList& uris)
{
    QCoreApplication app(argc, argv);
    FreedesktopWorkspace workspace;
    Store::setSharedWorkspace(workspace);
    const std::optional<RunningApplication> source = workspace.runningApplication(::getpid());
    const QString token =
        qEnvironmentVariable("XDG_ACTIVATION_TOKEN", qEnvironmentVariable("DESKTOP_STARTUP_ID"));
    auto pending = std::make_shared<QAtomicInt>(0);
    for (const QString& text : uris) {
        const QUrl url(text);
        if (!url.isValid() || url.isRelative())
            continue;
        pending->ref();
        Router::open(url, source, token, [pending] {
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

// The command line, through the running instance when there is one.
int runCommand(int& argc, char** argv, const QStringList& arguments)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString output;
    QString errors;
    if (const std::optional<int> status =
            CommandService::runInInstance(arguments, output, errors)) {
        out << output;
        err << errors;
        return *status;
    }
    FreedesktopWorkspace workspace;
    Store::setSharedWorkspace(workspace);
    return CommandLine::run(arguments, Store::shared(), out, err);
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    if (arguments == QStringList{u"--gapplication-service"_s})
        return runInstance(argc, argv, false);
    if (arguments == QStringList{u"--help"_s} || arguments == QStringList{u"-h"_s}) {
        QTextStream(stdout) << u"Usage: corvane [-- URL...]\n\n"_s << CommandLine::help();
        return 0;
    }
    if (CommandLine::isCommand(arguments))
        return runCommand(argc, argv, arguments);

    // Everything after "--" is a link (what does not parse is dropped, as from any sender).
    // Without it, the arguments must all be links: anything else is a mistyped command.
    QStringList uris;
    const qsizetype separator = arguments.indexOf(u"--"_s);
    if (separator >= 0) {
        uris = arguments.mid(separator + 1);
    } else {
        for (const QString& argument : std::as_const(arguments)) {
            const QUrl url(argument);
            if (!url.isValid() || url.isRelative()) {
                QTextStream(stderr) << CommandLine::usage();
                return 2;
            }
        }
        uris = arguments;
    }

    if (arguments.isEmpty()) {
        if (LinkForwarder::activate(requestFor({})) == LinkForwarder::Result::Delivered)
            return 0;
        return runInstance(argc, argv, true);
    }
    if (uris.isEmpty())
        return 0;
    if (LinkForwarder::open(requestFor(uris)) == LinkForwarder::Result::Delivered)
        return 0;
    return routeHere(argc, argv, uris);
}
