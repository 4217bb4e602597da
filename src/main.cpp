#include "app/CommandLine.h"
#include "model/Store.h"
#include "platform/FreedesktopWorkspace.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Only a command word opens the Store: it writes the settings on first use.
    if (!CommandLine::isCommand(arguments)) {
        err << CommandLine::usage();
        return 2;
    }
    FreedesktopWorkspace workspace;
    Store::setSharedWorkspace(workspace);
    return CommandLine::run(arguments, Store::shared(), out, err);
}
