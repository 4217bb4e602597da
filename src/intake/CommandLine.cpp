// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/CommandLine.h"

#include "intake/CommandRunner.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The words that ask for the help text and for the version.
const QStringList kHelpWords{u"--help"_s, u"-h"_s, u"help"_s};
// Counts as a command just when it is the sole argument, while a help word is honoured whatever
// follows it.
const QString kVersionWord = u"--version"_s;

// One command of the table below: its words, the synopsis of what follows them (optional parts
// in brackets), its help line, and what runs it.
struct Command {
    // One word, or a group and its verb. Commands of one group must stand next to each other in
    // the table, since usage() joins a verb to the entry just before it.
    QStringList words;
    // Parsed as well as printed: shapeOf() splits it at spaces and counts brackets, and
    // withAbsolutePaths() looks for FILE, [FILE] and DESKTOP-FILE in it. A change of wording here
    // can change which arguments are accepted or made absolute.
    QString arguments;
    // Line breaks are placed by hand; help() indents each line after a break to the description
    // column.
    QString help;
    // Two commands may share a handler, as set and remove do; the handler then tells them apart by
    // the number of arguments. fileRead() and fileWritten() also identify their command by this
    // pointer.
    int (CommandRunner::*handler)(const QStringList& arguments);
};

// Every command, in the order --help lists them. A handler's arguments have been counted
// against its synopsis: at least the parts outside brackets, at most all its parts.
const QList<Command>& commands()
{
    // Built on the first call and kept until the program ends, so the pointers findCommand()
    // returns stay valid.
    static const QList<Command> table{
        {{u"route"_s},
         u"URL [--from APP-ID | --from-pid PID] [--explain]"_s,
         u"the browser a link opens in, and why:\nBROWSER-ID<TAB>NAME<TAB>REASON; with "
         u"--from-pid,\nfirst the source a click in PID has: source<TAB>APP-ID<TAB>ITS-PID;\n"
         u"with --explain the whole way of the link: NAME<TAB>VALUE"_s,
         &CommandRunner::route},
        {{u"browsers"_s},
         QString(),
         u"the installed browsers: ID<TAB>NAME, each followed by\n"
         u"its profiles: ID:PROFILE<TAB>NAME \u2014 PROFILE"_s,
         &CommandRunner::browsers},
        {{u"default"_s},
         u"[BROWSER-ID]"_s,
         u"show or set the default browser"_s,
         &CommandRunner::defaultBrowser},
        {{u"site"_s, u"list"_s},
         QString(),
         u"the site rules: DOMAIN<TAB>BROWSER-ID"_s,
         &CommandRunner::siteList},
        {{u"site"_s, u"add"_s},
         u"TEXT BROWSER-ID"_s,
         u"add a site rule; prints the domain stored"_s,
         &CommandRunner::siteAdd},
        {{u"site"_s, u"set"_s},
         u"DOMAIN BROWSER-ID"_s,
         u"point a site rule at another browser"_s,
         &CommandRunner::siteSetOrRemove},
        {{u"site"_s, u"remove"_s},
         u"DOMAIN"_s,
         u"remove a site rule"_s,
         &CommandRunner::siteSetOrRemove},
        {{u"app"_s, u"list"_s},
         QString(),
         u"the app rules: APP-ID<TAB>NAME<TAB>BROWSER-ID"_s,
         &CommandRunner::appList},
        {{u"app"_s, u"add"_s},
         u"APP-ID-OR-DESKTOP-FILE"_s,
         u"add an app rule (to the default browser)"_s,
         &CommandRunner::appAdd},
        {{u"app"_s, u"set"_s},
         u"APP-ID BROWSER-ID"_s,
         u"point an app rule at another browser"_s,
         &CommandRunner::appSetOrRemove},
        {{u"app"_s, u"remove"_s},
         u"APP-ID"_s,
         u"remove an app rule"_s,
         &CommandRunner::appSetOrRemove},
        {{u"check"_s},
         QString(),
         u"the rules that cannot do what they say, one a line:\n"
         u"PROBLEM<TAB>RULE<TAB>DETAIL (exit 1 when there are any)"_s,
         &CommandRunner::check},
        {{u"option"_s},
         u"[NAME [VALUE]]"_s,
         u"show or set a link option: open-unwrapped,\ndrop-tracking, recent-links (on|off);\n"
         u"ask-key (shift|ctrl|alt|none)"_s,
         &CommandRunner::option},
        {{u"export"_s},
         u"[FILE]"_s,
         u"write the default browser and both rule lists as JSON\n(to standard output without "
         u"FILE)"_s,
         &CommandRunner::exportRules},
        {{u"import"_s},
         u"FILE [--replace]"_s,
         u"merge the rules of an exported file into these\n(--replace: the file's rules "
         u"replace these)"_s,
         &CommandRunner::importRules},
        {{u"status"_s},
         u"[--verbose]"_s,
         u"whether Corvane is the default browser (exit 0) or not (1);\n--verbose: every place "
         u"a desktop reads it from:\nPLACE<TAB>yes|no|unset|not read|hidden<TAB>VALUE"_s,
         &CommandRunner::status},
        {{u"make-default"_s},
         QString(),
         u"make Corvane the default browser"_s,
         &CommandRunner::makeDefault},
        {{u"restore-default"_s},
         QString(),
         u"give each place make-default changed back to the\nbrowser it named before (else to "
         u"Corvane's default\nbrowser)"_s,
         &CommandRunner::restoreDefault},
    };
    return table;
}

// The parts of a synopsis outside brackets, and the number of all its parts.
struct Shape {
    // Kept by name and in order, so that an error can say which part is missing.
    QStringList required;
    qsizetype parts = 0;
};

// Works on space-separated parts and tracks how deep in brackets each one starts. For "[NAME
// [VALUE]]" the depth goes 0, 1, then back to 0 after "[VALUE]]", which gives no required part and
// two parts in all. For "FILE [--replace]" it gives FILE as required and two parts.
Shape shapeOf(const QString& synopsis)
{
    Shape shape;
    int depth = 0;
    for (const QString& part : synopsis.split(u' ', Qt::SkipEmptyParts)) {
        if (depth == 0 && !part.startsWith(u'['))
            shape.required.append(part);
        // Updated after the test above, because a part such as "[NAME" opens the bracket it
        // belongs to itself. The count below takes in a lone "|" too, so the upper bound for route
        // is 7, looser than what its handler accepts.
        depth += int(part.count(u'[')) - int(part.count(u']'));
        ++shape.parts;
    }
    return shape;
}

QString synopsisOf(const Command& command)
{
    // The trim removes the trailing space left when a command takes no arguments.
    return QStringList{command.words.join(u' '), command.arguments}.join(u' ').trimmed();
}

// The usage lines of the commands whose words begin with `words`.
QString usageOf(const QStringList& words)
{
    QString text;
    for (const Command& command : commands()) {
        // A group word alone matches all its verbs: {"site"} gives four lines, {"site", "add"}
        // one. The two prefixes have the same width, so the lines align under the first.
        if (command.words.mid(0, words.size()) == words)
            text += (text.isEmpty() ? u"usage: corvane "_s : u"       corvane "_s) +
                    synopsisOf(command) + u'\n';
    }
    return text;
}

// The command `arguments` begin with, if any.
const Command* findCommand(const QStringList& arguments)
{
    for (const Command& command : commands()) {
        // The compared slice is shorter than the command's words when too few arguments were
        // given, so "site" alone matches nothing here. No entry's words begin another entry's, so
        // the order of the table does not affect the result.
        if (arguments.mid(0, command.words.size()) == command.words)
            return &command;
    }
    return nullptr;
}

// The arguments after the command's words that are not options.
QStringList operands(const Command& command, const QStringList& arguments)
{
    QStringList rest = arguments.mid(command.words.size());
    // Drops what starts with two dashes; a single "-" stays, and fileWritten() tests for it.
    rest.removeIf([](const QString& argument) { return argument.startsWith(u"--"_s); });
    return rest;
}

// Answers the help and version words itself, then finds the command, checks the number of its
// arguments against the synopsis and calls the handler. Both public entry points go through here,
// so a handler can index its required arguments without checking, whichever process asked.
int run(const QStringList& arguments, CommandRunner& runner, QTextStream& out, QTextStream& err)
{
    if (!arguments.isEmpty() && kHelpWords.contains(arguments.first())) {
        out << CommandLine::help();
        return CommandRunner::kOK;
    }
    if (arguments == QStringList{kVersionWord}) {
        out << CommandLine::version();
        return CommandRunner::kOK;
    }
    const Command* command = findCommand(arguments);
    if (!command) {
        if (arguments.isEmpty()) {
            err << CommandLine::usage();
        } else if (!CommandLine::isCommand(arguments)) {
            err << u"corvane: unknown command \""_s << arguments.first() << u"\"\n"_s
                << CommandLine::usage();
        } else {
            // The first word of a group of commands, and no known second one.
            const QString& group = arguments.first();
            err << group
                << (arguments.size() > 1 ? u": unknown command \""_s + arguments.at(1) + u'"'
                                         : u": missing command"_s)
                << u'\n' << usageOf({group});
        }
        return CommandRunner::kUsage;
    }
    const QStringList rest = arguments.mid(command->words.size());
    // Must come before the counting below, since usageError() prints the name and usage stored
    // here.
    runner.setCommand(command->words.join(u' '), usageOf(command->words));
    const Shape shape = shapeOf(command->arguments);
    // For "site add example.org" one argument is given and two are required, so the part at index
    // 1 is named: "missing BROWSER-ID".
    if (rest.size() < shape.required.size())
        return runner.usageError(u"missing "_s + shape.required.at(rest.size()));
    // Names the first argument beyond the synopsis. "browsers x" has zero parts, so the one at
    // index 0, x, is reported.
    if (rest.size() > shape.parts)
        return runner.usageError(u"unexpected argument \""_s + rest.at(shape.parts) + u'"');
    return (runner.*command->handler)(rest);
}

} // namespace

// Looks at the first word alone, so "site" with an unknown verb still counts as a command and
// run() can answer with the usage of that group.
bool CommandLine::isCommand(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return false;
    if (kHelpWords.contains(arguments.first()) || arguments.first() == kVersionWord)
        return true;
    return std::any_of(commands().cbegin(), commands().cend(), [&](const Command& command) {
        return command.words.first() == arguments.first();
    });
}

// Every argument must be accounted for as a flag, a name with its value, or a joined name and
// value; one link or command word among them makes the answer false, and so does an empty list.
bool CommandLine::isToolkitOptions(const QStringList& arguments)
{
    // The options QGuiApplication and QApplication take out of the arguments they are given.
    static const QStringList flags{u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s,
                                   u"sync"_s};
    static const QStringList withValue{
        u"platform"_s,        u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s,
        u"qwindowgeometry"_s, u"qwindowicon"_s,        u"qwindowtitle"_s,  u"session"_s,
        u"display"_s,         u"geometry"_s,           u"name"_s,          u"title"_s,
        u"style"_s,           u"stylesheet"_s};
    static const QStringList withJoinedValue{u"style="_s, u"stylesheet="_s, u"qmljsdebugger="_s};
    if (arguments.isEmpty())
        return false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith(u'-') || argument == u"-"_s || argument == u"--"_s)
            return false;
        // Strips one dash or two, so that "-style" and "--style" are looked up alike.
        const QString name = argument.mid(argument.startsWith(u"--"_s) ? 2 : 1);
        if (flags.contains(name))
            continue;
        // Steps over the value without looking at it: in "-style fusion", fusion is never tested
        // as an option. A name whose value is missing at the end falls through to the joined
        // forms, matches none of them and gives false.
        if (withValue.contains(name) && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        if (std::none_of(withJoinedValue.cbegin(), withJoinedValue.cend(),
                         [&](const QString& prefix) { return name.startsWith(prefix); }))
            return false;
    }
    return true;
}

int CommandLine::run(const QStringList& arguments, Store& store, QTextStream& out, QTextStream& err)
{
    CommandRunner runner(store, out, err);
    // The leading colons select the function above; inside the class the plain name would mean the
    // members.
    const int status = ::run(arguments, runner, out, err);
    // Flushed before returning, so the text has left the streams' buffers by the time the caller
    // acts on the status.
    out.flush();
    err.flush();
    return status;
}

int CommandLine::runForCaller(const QStringList& arguments, const QByteArray& input, Store& store,
                              QTextStream& out, QTextStream& err)
{
    CommandRunner runner(store, out, err);
    // Has to precede the run: once set, import takes its text from this input and export prints
    // its document instead of opening a file. Even an empty input switches this on.
    runner.setForCaller(input);
    const int status = ::run(arguments, runner, out, err);
    out.flush();
    err.flush();
    return status;
}

std::optional<QString> CommandLine::fileRead(const QStringList& arguments)
{
    const Command* command = findCommand(arguments);
    if (!command || command->handler != &CommandRunner::importRules)
        return std::nullopt;
    const QStringList files = operands(*command, arguments);
    // With no operand or several there is no file to read ahead; running the command then reports
    // the usage error.
    return files.size() == 1 ? std::optional(files.first()) : std::nullopt;
}

std::optional<QString> CommandLine::fileWritten(const QStringList& arguments)
{
    const Command* command = findCommand(arguments);
    if (!command || command->handler != &CommandRunner::exportRules)
        return std::nullopt;
    const QStringList files = operands(*command, arguments);
    // A lone "-" means standard output to exportRules(), so it names no file here.
    return files.size() == 1 && files.first() != u"-"_s ? std::optional(files.first())
                                                        : std::nullopt;
}

bool CommandLine::readsCallersSession(const QStringList& arguments)
{
    return !arguments.isEmpty() &&
           (arguments.first() == u"status"_s || arguments.first() == u"make-default"_s ||
            arguments.first() == u"restore-default"_s);
}

// Goes by the synopsis of the command rather than by the look of the arguments, so a URL or a site
// that resembles a path is left as typed.
QStringList CommandLine::withAbsolutePaths(const QStringList& arguments)
{
    const Command* command = findCommand(arguments);
    if (!command)
        return arguments;
    const QStringList parts = command->arguments.split(u' ', Qt::SkipEmptyParts);
    // Compares whole parts, so APP-ID-OR-DESKTOP-FILE does not count as a plain file argument.
    const bool takesFile = std::any_of(parts.cbegin(), parts.cend(), [](const QString& part) {
        return part == u"FILE"_s || part == u"[FILE]"_s;
    });
    const bool takesDesktopFile = command->arguments.contains(u"DESKTOP-FILE"_s);
    QStringList result = arguments;
    for (qsizetype i = command->words.size(); i < result.size(); ++i) {
        const QString& argument = result.at(i);
        // Leaves options as they are, and also the "-" that sends an export to standard output.
        if (argument.startsWith(u'-'))
            continue;
        // Where an application ID is allowed too, a slash decides: "./foo.desktop" becomes
        // absolute, "foo.desktop" stays and is later looked up as an ID. applicationLocation()
        // uses the same test.
        if (takesFile || (takesDesktopFile && argument.contains(u'/')))
            result[i] = QFileInfo(argument).absoluteFilePath();
    }
    return result;
}

QString CommandLine::usage()
{
    // One part per first word: the command with its arguments, or its verbs.
    QStringList parts;
    for (const Command& command : commands()) {
        const QString& word = command.words.first();
        if (command.words.size() == 1) {
            parts.append(synopsisOf(command));
        } else if (!parts.isEmpty() && parts.last().startsWith(word + u' ')) {
            // Inserts before the four characters of " ...": "site list ..." becomes "site list|add
            // ...", then "site list|add|set ...".
            parts.last().insert(parts.last().size() - 4, u'|' + command.words.at(1));
        } else {
            parts.append(word + u' ' + command.words.at(1) + u" ..."_s);
        }
    }
    return u"usage: corvane [--verbose] "_s + parts.join(u" | "_s) + u" (see corvane --help)\n"_s;
}

QString CommandLine::help()
{
    // Width of the synopsis column. Descriptions start two further on, because of the two spaces
    // before each synopsis.
    constexpr qsizetype kColumn = 33;
    const auto line = [](const QString& synopsis, const QString& help) {
        const QString indent(kColumn + 2, u' ');
        QStringList lines = help.split(u'\n');
        // A synopsis too long for its column has its description on the lines below it.
        QString text = u"  "_s + synopsis;
        // A synopsis of 32 characters is the longest that shares its line: with the indent it
        // takes 34 of 35 columns, leaving one space. Taking the first help line out of the list
        // leaves the loop below just the rest; for a longer synopsis, such as that of route, the
        // loop prints them all.
        if (synopsis.size() < kColumn)
            text = text.leftJustified(kColumn + 2) + lines.takeFirst();
        text += u'\n';
        for (const QString& more : std::as_const(lines))
            text += indent + more + u'\n';
        return text;
    };
    QString text =
        u"Usage: corvane [--] URL... | [--verbose] COMMAND [ARGUMENTS] | --help | --version\n\n"_s;
    text += line(u"-- URL..."_s,
                 u"hand the links to the running instance, which opens each\nin its browser"_s);
    for (const Command& command : commands())
        text += line(synopsisOf(command), command.help);
    text += line(u"--help, -h"_s, u"print this help"_s);
    text += line(u"--version"_s, u"print the version"_s);
    text += u"\nWherever a BROWSER-ID is taken or shown, BROWSER-ID:PROFILE names one of the\n"
            u"browser's profiles (as corvane browsers lists them).\n"_s;
    text += u"BROWSER-ID \"ask\" asks each time which browser opens the link.\n"_s;
    text += u"\n--verbose prints on stderr, for every link, the application it came from and the\n"
            u"evidence that decided it (also QT_LOGGING_RULES=corvane.source.debug=true).\n"_s;
    text +=
        u"\nExit status: 0 done, 1 nothing to act on, 2 usage error or unusable input, 3 a change\n"
        u"could not be made (the settings could not be saved, the desktop refused).\n"_s;
    return text;
}

QString CommandLine::version()
{
    // The version is a string literal set by the build, as QStringLiteral needs one.
    return u"corvane "_s + QStringLiteral(CORVANE_VERSION) + u'\n';
}
