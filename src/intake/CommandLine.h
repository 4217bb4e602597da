// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;
class Store;

// The `corvane` command line: routing checks and rule edits from a terminal or a script, over
// the same Store (and its Workspace) the window uses. Output is one record a line, fields
// separated by tabs. The commands are one table (words, synopsis, help, handler): --help, the
// usage lines and the counting of arguments all come from it.
//
// Exit status: 0 done; 1 nothing to act on (no browser available, no such rule, a link Corvane
// never receives, Corvane is not the default browser); 2 a usage error or input that cannot be
// used (an unknown command, a missing argument, text that is not a URL or a site, a browser
// that is not installed, a rules file that does not read); 3 a change that could not be made
// (the settings or a file could not be written, the desktop refused to make Corvane the
// default). A usage error names what was wrong and shows that command's usage.
class CommandLine final {
public:
    // Whether `arguments` (without the program name) begin with one of the command words.
    static bool isCommand(const QStringList& arguments);
    // Whether `arguments` (without the program name) are all Qt's own options, with their values
    // (-reverse, -style NAME, -platform NAME, ...): for QApplication to read as it starts the
    // instance. Each may be written with one dash or two.
    static bool isToolkitOptions(const QStringList& arguments);
    // Runs the command in `arguments` (without the program name). Blocks until it is done; only
    // make-default runs the event loop (for the Store's refresh).
    static int run(const QStringList& arguments, Store& store, QTextStream& out, QTextStream& err);
    // The same for another process, which reads and writes the files the command names
    // (CommandRunner::setForCaller()): `input` is what it read of the file to import.
    static int runForCaller(const QStringList& arguments, const QByteArray& input, Store& store,
                            QTextStream& out, QTextStream& err);
    // The file the command in `arguments` reads (import FILE), if any.
    static std::optional<QString> fileRead(const QStringList& arguments);
    // The file the command in `arguments` writes its output to (export FILE), if any.
    static std::optional<QString> fileWritten(const QStringList& arguments);
    // Whether the command in `arguments` reads the calling session (its desktop, its
    // environment: status, make-default), so that it must run in the calling process rather than
    // in the instance, which may have been started in another environment.
    static bool readsCallersSession(const QStringList& arguments);
    // `arguments` with the files they name made absolute, as seen from this process's folder:
    // for running them in another process (the instance).
    static QStringList withAbsolutePaths(const QStringList& arguments);
    // The usage line and the commands, one a line, as --help prints them.
    static QString help();
    // The one-line summary printed on stderr for a usage error.
    static QString usage();
    // "corvane VERSION", as --version prints it.
    static QString version();
};
