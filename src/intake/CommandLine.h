#pragma once

#include <QString>
#include <QStringList>

class QTextStream;
class Store;

// The `corvane` command line: routing checks and rule edits from a terminal or a script, over
// the same Store (and its Workspace) the window uses. Output is one record a line, fields
// separated by tabs.
//
// Exit status: 0 done; 1 nothing to act on (no browser available, no such rule); 2 a usage error
// or input that cannot be used (an unknown command, a missing argument, text that is not a URL
// or a site, a browser that is not installed); 3 a change that could not be made (the desktop
// refused to make Corvane the default).
class CommandLine final {
public:
    // Whether `arguments` (without the program name) begin with one of the command words.
    static bool isCommand(const QStringList& arguments);
    // Runs the command in `arguments` (without the program name). Blocks until it is done; only
    // make-default runs the event loop (for the Store's refresh).
    static int run(const QStringList& arguments, Store& store, QTextStream& out, QTextStream& err);
    // The commands, one a line, as --help prints them.
    static QString help();
    // The one-line summary printed on stderr for a usage error.
    static QString usage();
};
