// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/CommandRunner.h"

#include "intake/CommandFile.h"
#include "intake/Router.h"
#include "intake/RouteReport.h"
#include "model/BrowserOption.h"
#include "model/LinkRoute.h"
#include "model/PrintableText.h"
#include "model/Routing.h"
#include "model/RuleCheck.h"
#include "model/RuleLimits.h"
#include "model/RulesDocument.h"
#include "model/Store.h"
#include "workspace/Workspace.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// The kernel's largest process ID (2^22).
constexpr qint64 kMaximumPid = qint64(1) << 22;

// How long make-default and restore-default wait for the system's answer before it reports what it
// knows.
constexpr auto kMakeDefaultTimeout = std::chrono::seconds(30);

// One record: tabs, line breaks and every other control character inside a field are escaped,
// so none splits the record, cuts it short or reaches the terminal.
QString record(const QStringList& fields)
{
    // Escapes each field before joining, so the tabs and the line break added below are the sole
    // separators and a script can split on them.
    QStringList cleaned;
    for (const QString& f : fields)
        cleaned.append(PrintableText::escaped(f));
    return cleaned.join(u'\t') + u'\n';
}

// These words are part of the output format that the help text of status promises to scripts.
// There is no default label, which lets a compiler warn about a state that is added without a
// word.
QString stateWord(DefaultBrowserSetting::State state)
{
    switch (state) {
    case DefaultBrowserSetting::State::Corvane:
        return u"yes"_s;
    case DefaultBrowserSetting::State::Other:
        return u"no"_s;
    case DefaultBrowserSetting::State::Unset:
        return u"unset"_s;
    case DefaultBrowserSetting::State::Hidden:
        return u"hidden"_s;
    case DefaultBrowserSetting::State::NotRead:
        break;
    }
    return u"not read"_s;
}

// Why the desktop never hands `link` to Corvane, if it never does: its entry takes web links
// and web pages (local files) only, and a web link without a host is not one browsers open.
std::optional<QString> neverReceived(const LinkText& link)
{
    // The other kinds of link are ones the desktop does hand over, so just the leftover kind needs
    // a reason.
    if (link.kind() != LinkText::Kind::Other)
        return std::nullopt;
    if (link.scheme() == u"http"_s || link.scheme() == u"https"_s) {
        const QStringView rest = QStringView(link.text()).sliced(link.scheme().size() + 1);
        if (rest.isEmpty() || rest == u"//" || rest.startsWith(u"///"))
            return u"Corvane never receives a link with no host"_s;
        return std::nullopt;
    }
    return u"Corvane never receives "_s + link.scheme() +
           u": links; the desktop opens them with their own handler"_s;
}

} // namespace

CommandRunner::CommandRunner(Store& store, QTextStream& out, QTextStream& err)
    : m_store(store), m_out(out), m_err(err)
{}

// Called before the handler runs; usageError() depends on both values. The usage text ends with
// its own line break.
void CommandRunner::setCommand(const QString& name, const QString& usage)
{
    m_name = name;
    m_usage = usage;
}

void CommandRunner::setForCaller(const QByteArray& input)
{
    // Having a value at all marks the run as one for another process, even when the bytes are
    // empty: exportRules() and importRules() test for its presence, not its content.
    m_callersInput = input;
}

int CommandRunner::usageError(const QString& problem)
{
    // The problem may quote what the user typed, so it is escaped; the usage text is written as it
    // is, because its line breaks are wanted.
    m_err << m_name << u": "_s << PrintableText::escaped(problem) << u'\n' << m_usage;
    return kUsage;
}

// Hands the status back so that a handler can report and return in one statement. Unlike
// usageError() it prints no usage, for arguments that are well formed but cannot be acted on.
int CommandRunner::fail(int status, const QString& message)
{
    m_err << u"corvane: "_s << PrintableText::escaped(message) << u'\n';
    return status;
}

int CommandRunner::saved(const Result<>& edit)
{
    // Turns the result of a Store edit into an exit status. A refused or unsaved change is status
    // 3, as distinct from the 2 that input errors give.
    return edit ? kOK : fail(kFailed, edit.error());
}

// Checks from the cheapest to the most specific: the form of the text, then that the browser is
// installed, then that it has the profile. It prints the reason itself, so callers return kUsage
// on an empty result without a message of their own.
std::optional<BrowserChoice> CommandRunner::knownBrowser(const QString& text)
{
    const std::optional<BrowserChoice> usable = RuleLimits::choiceOf(text);
    if (!usable) {
        fail(kUsage, u"not a browser ID: \""_s + text + u'"');
        return std::nullopt;
    }
    const BrowserChoice& choice = *usable;
    // Asking each time names no browser and no profile.
    if (choice.browserId == Routing::askId() && choice.profile.isEmpty())
        return choice;
    const std::optional<Browser> browser = m_store.browser(choice.browserId);
    if (!browser) {
        fail(kUsage,
             u"no installed browser \""_s + choice.browserId + u"\" (see corvane browsers)"_s);
        return std::nullopt;
    }
    // An empty profile means that none was named, and is accepted without a lookup.
    if (!choice.profile.isEmpty() && !m_store.profile(*browser, choice.profile)) {
        fail(kUsage, u"no profile \""_s + choice.profile + u"\" of "_s + choice.browserId +
                         u" (see corvane browsers)"_s);
        return std::nullopt;
    }
    return choice;
}

// Separates known options from the rest, wherever they stand. An unknown option is reported here
// and gives an empty optional, which callers must tell from an empty list. An option given twice
// is recorded twice; the callers test just for its presence.
std::optional<QStringList> CommandRunner::positional(const QStringList& arguments,
                                                     const QStringList& options, QStringList& given)
{
    QStringList rest;
    for (const QString& argument : arguments) {
        if (options.contains(argument)) {
            given.append(argument);
        } else if (argument.startsWith(u"--"_s)) {
            usageError(u"unknown option "_s + argument);
            return std::nullopt;
        } else {
            rest.append(argument);
        }
    }
    return rest;
}

// Parses its own arguments, because --from and --from-pid take a value and positional() handles
// options without one. It then reads the link, settles the source and resolves the route, and
// prints it without opening anything itself.
int CommandRunner::route(const QStringList& arguments)
{
    QStringList positional;
    // Stays empty when no source is known, which is different from a source with an empty name.
    std::optional<QString> source;
    // Zero stands for "not given"; the range check below keeps accepted values above it.
    qint64 sourcePid = 0;
    bool explain = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--from"_s || argument == u"--from-pid"_s) {
            if (i + 1 >= arguments.size()) {
                const QString missing = argument == u"--from"_s ? u"APP-ID"_s : u"PID"_s;
                return usageError(u"missing %1 after %2"_s.arg(missing, argument));
            }
            // Also catches the same option given twice, since either one may already have set a
            // source.
            if (source || sourcePid > 0)
                return usageError(u"--from and --from-pid name one source"_s);
            // The value is taken whatever it looks like, and advancing the index keeps the loop
            // from reading it again as an argument.
            const QString value = arguments.at(++i);
            if (argument == u"--from"_s) {
                source = value;
                continue;
            }
            bool ok = false;
            sourcePid = value.toLongLong(&ok);
            // A number that does not fit makes the conversion fail, and zero or a negative number
            // is refused as well, so the lookup below gets a value from 1 to 4194304.
            if (!ok || sourcePid <= 0 || sourcePid > kMaximumPid)
                return usageError(u"not a process ID: "_s + value);
        } else if (argument == u"--explain"_s) {
            explain = true;
        } else if (argument.startsWith(u"--"_s)) {
            return usageError(u"unknown option "_s + argument);
        } else {
            positional.append(argument);
        }
    }
    if (positional.isEmpty())
        return usageError(u"missing URL"_s);
    if (positional.size() > 1)
        return usageError(u"unexpected argument \""_s + positional.at(1) + u'"');
    // Read as a link from any application is.
    const LinkText link = Router::parseLink(positional.first());
    // Tested before isUrl() so that this case gets its own message.
    if (link.kind() == LinkText::Kind::RemoteFile)
        return fail(kUsage,
                    u"a file link to another machine is no local file: "_s + link.excerpt());
    if (!link.isUrl())
        return fail(kUsage, u"not a URL or an absolute path: "_s + link.excerpt());
    if (sourcePid > 0) {
        // The source a click in that process would have, found the same way.
        const std::optional<RunningApplication> app =
            m_store.workspace().runningApplication(sourcePid);
        // Stays empty both when no application is found for the process and when the one found has
        // no ID; the link is then routed as one from an unknown source.
        source = app ? app->applicationId : std::nullopt;
        // Printed whether or not something was found, so with --from-pid the first line is the
        // source record, with empty fields for what is unknown.
        m_out << record({u"source"_s, source.value_or(QString()),
                         app && app->pid > 0 ? QString::number(app->pid) : QString()});
    }

    const LinkRoute route =
        LinkRoute::resolve(m_store.routing(), m_store.linkHandling().options(), link, source);
    // Asking the user is an answer too, so the lack of a browser counts as failure just when the
    // route does not ask.
    if (!route.decision.browser && !route.decision.ask) {
        m_err << u"Corvane: no browser available\n"_s;
        return kNothing;
    }
    if (explain) {
        const QString evidence =
            sourcePid > 0 ? u"found from process %1"_s.arg(sourcePid) : u"given with --from"_s;
        for (const QStringList& fields : RouteReport::explanation(route, m_store, source, evidence))
            m_out << record(fields);
    } else {
        m_out << record(RouteReport::browserFields(route, m_store) << RouteReport::reason(route));
    }
    // Where it would go if handed over; but the desktop hands Corvane only web links with a host
    // and local files (its entry's types).
    if (const std::optional<QString> never = neverReceived(link))
        return fail(kNothing, *never);
    return kOK;
}

// The number of arguments selects the action: none lists all options, one prints a value, two sets
// it. The synopsis allows no third.
int CommandRunner::option(const QStringList& arguments)
{
    LinkHandling& handling = m_store.linkHandling();
    if (arguments.isEmpty()) {
        for (const QString& name : LinkHandling::optionNames())
            m_out << record({name, *handling.option(name)});
        return kOK;
    }
    const QString& name = arguments.first();
    // Doubles as the test for a known name, before either showing or setting.
    const std::optional<QString> current = handling.option(name);
    if (!current)
        return usageError(u"no option "_s + name + u" (one of "_s +
                          LinkHandling::optionNames().join(u", "_s) + u')');
    if (arguments.size() == 1) {
        // The bare value without its name, so that a script can use the output directly.
        m_out << *current << u'\n';
        return kOK;
    }
    const QString& value = arguments.at(1);
    // Checked before the edit, so a wrong value is a usage error with the accepted ones listed,
    // and saved() is left to report failures of the change itself.
    if (const QStringList values = LinkHandling::optionValues(name); !values.contains(value))
        return usageError(u"not "_s + values.join(u" or "_s) + u": "_s + value);
    return saved(handling.setOption(name, value));
}

int CommandRunner::browsers(const QStringList&)
{
    // The printed ID is the form that the other commands take as BROWSER-ID, including its profile
    // part.
    for (const BrowserOption& option : BrowserOption::list(m_store))
        m_out << record({option.choice(), option.name});
    return kOK;
}

int CommandRunner::defaultBrowser(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        // With no default browser the ID is empty, and a record is still printed.
        const BrowserChoice current{m_store.defaultBrowserId().value_or(QString()),
                                    m_store.defaultBrowserProfile()};
        m_out << record({current.toString()});
        return kOK;
    }
    // Setting goes through the same checks as the rules do, so "ask" and BROWSER-ID:PROFILE are
    // accepted here as well.
    const std::optional<BrowserChoice> choice = knownBrowser(arguments.first());
    if (!choice)
        return kUsage;
    return saved(m_store.setDefaultBrowser(choice->browserId, choice->profile));
}

int CommandRunner::siteList(const QStringList&)
{
    for (const SiteRule& rule : m_store.siteRules())
        m_out << record(
            {rule.domain(), BrowserChoice{rule.browserId(), rule.profile()}.toString()});
    return kOK;
}

int CommandRunner::siteAdd(const QStringList& arguments)
{
    // Both arguments are checked before the Store is touched, so neither mistake leaves a rule
    // behind.
    const std::optional<BrowserChoice> choice = knownBrowser(arguments.at(1));
    if (!choice)
        return kUsage;
    const std::optional<QString> domain = SiteRule::normalize(arguments.at(0));
    if (!domain)
        return fail(kUsage, u"not a site: "_s + arguments.at(0));
    // kOK is zero, so the branch is taken just for a failure, which saved() has already printed.
    if (const int status =
            saved(m_store.addSiteRule(arguments.at(0), choice->browserId, choice->profile)))
        return status;
    // Prints the normalized form, which may differ from what was typed, so that a script knows the
    // name to use with set and remove.
    m_out << record({*domain});
    return kOK;
}

int CommandRunner::siteSetOrRemove(const QStringList& arguments)
{
    const QList<SiteRule>& rules = m_store.siteRules();
    // The domain as stored; else as a rule would store what was typed.
    auto found = std::find_if(rules.cbegin(), rules.cend(),
                              [&](const SiteRule& r) { return r.domain() == arguments.at(0); });
    if (found == rules.cend()) {
        if (const std::optional<QString> normalized = SiteRule::normalize(arguments.at(0)))
            found = std::find_if(rules.cbegin(), rules.cend(),
                                 [&](const SiteRule& r) { return r.domain() == *normalized; });
    }
    // Copies the rule out of the list. The edit that follows may change that list, and an iterator
    // or reference into it might not survive.
    return setOrRemove(found == rules.cend() ? std::nullopt : std::optional(*found), arguments,
                       u"site"_s);
}

// Shared by site and app rules; the type of the rule picks the matching overloads of the Store.
template <typename Rule>
int CommandRunner::setOrRemove(const std::optional<Rule>& rule, const QStringList& arguments,
                               const QString& kind)
{
    if (!rule)
        return fail(kNothing, u"no "_s + kind + u" rule for "_s + arguments.at(0));
    // The synopsis of set requires two arguments and that of remove allows one, so a single
    // argument can only mean remove.
    if (arguments.size() == 1) {
        return saved(m_store.remove(*rule));
    }
    const std::optional<BrowserChoice> choice = knownBrowser(arguments.at(1));
    if (!choice)
        return kUsage;
    return saved(m_store.setBrowser(choice->browserId, choice->profile, *rule));
}

// Finds the desktop file behind an application ID or a path. A path is not checked for existence
// here; appAdd() finds that out when it asks for the application's information.
std::optional<QUrl> CommandRunner::applicationLocation(const QString& text) const
{
    if (text.contains(u'/'))
        return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    QString id = text;
    // Accepts the file name as well as the ID: "org.example.App.desktop" loses its last 8
    // characters and becomes "org.example.App".
    if (id.endsWith(u".desktop"_s))
        id.chop(8);
    const Workspace& workspace = m_store.workspace();
    // Walks the installed applications and returns the first whose ID matches exactly; entries
    // without readable information are passed over.
    for (const QUrl& location : workspace.installedApplications()) {
        const std::optional<ApplicationInfo> info = workspace.applicationInfo(location);
        if (info && info->applicationId == id)
            return location;
    }
    return std::nullopt;
}

int CommandRunner::appList(const QStringList&)
{
    for (const AppRule& rule : m_store.appRules())
        m_out << record({rule.applicationId(), rule.name(),
                         BrowserChoice{rule.browserId(), rule.profile()}.toString()});
    return kOK;
}

int CommandRunner::appAdd(const QStringList& arguments)
{
    const std::optional<QUrl> location = applicationLocation(arguments.at(0));
    // Empty either because no location was found or because the file there describes no
    // application; both get the same message.
    const std::optional<ApplicationInfo> info =
        location ? m_store.workspace().applicationInfo(*location) : std::nullopt;
    if (!info)
        return fail(kUsage, u"no application "_s + arguments.at(0));
    // A rule is keyed by its application ID, so one without an ID could not be matched, and
    // Corvane itself is refused as a source, as importRules() does too.
    if (info->applicationId.isEmpty() ||
        m_store.workspace().ownApplicationId() == info->applicationId)
        return fail(kUsage, u"no app rule can be made for "_s + arguments.at(0));
    if (const int status = saved(m_store.addAppRule(*location)))
        return status;
    // Fetched after the edit, because the line printed below shows the rule as stored, with the
    // browser the Store gave it.
    const QList<AppRule>& rules = m_store.appRules();
    const auto added = std::find_if(rules.cbegin(), rules.cend(), [&](const AppRule& r) {
        return r.applicationId() == info->applicationId;
    });
    if (added == rules.cend())
        return fail(kUsage, u"no app rule can be made for "_s + arguments.at(0));
    m_out << record({added->applicationId(), added->name(),
                     BrowserChoice{added->browserId(), added->profile()}.toString()});
    return kOK;
}

int CommandRunner::appSetOrRemove(const QStringList& arguments)
{
    // The ID must match exactly as app list prints it; unlike app add, no ".desktop" ending is
    // removed.
    const QList<AppRule>& rules = m_store.appRules();
    const auto found = std::find_if(rules.cbegin(), rules.cend(), [&](const AppRule& r) {
        return r.applicationId() == arguments.at(0);
    });
    return setOrRemove(found == rules.cend() ? std::nullopt : std::optional(*found), arguments,
                       u"app"_s);
}

int CommandRunner::check(const QStringList&)
{
    const QList<RuleProblem> problems = RuleCheck(m_store).all();
    for (const RuleProblem& problem : problems)
        m_out << record({problem.kindName(), problem.ruleName(), problem.detail});
    // Finding problems gives status 1, so a script can test the rules without reading the output.
    return problems.isEmpty() ? kOK : kNothing;
}

int CommandRunner::exportRules(const QStringList& arguments)
{
    const QByteArray document = m_store.exportRules().encode();
    // For another process the document goes to the output even when a file is named: that process
    // sees the path as its user does, and writes the file itself.
    if (arguments.isEmpty() || arguments.first() == u"-"_s || m_callersInput) {
        m_out << QString::fromUtf8(document);
        return kOK;
    }
    const QString& path = arguments.first();
    // Asked ahead of the write to tell the two failures apart: a path of an unusable kind gives
    // status 2, a write that fails gives 3.
    if (const Result<> writable = CommandFile::writable(path); !writable)
        return fail(kUsage, path + u": "_s + writable.error());
    if (const Result<> written = CommandFile::write(path, document); !written)
        return fail(kFailed, path + u": "_s + written.error());
    return kOK;
}

// Every check on the file comes before the single Store call at the end, so a file that is refused
// here leaves the present rules as they were.
int CommandRunner::importRules(const QStringList& arguments)
{
    QStringList options;
    const std::optional<QStringList> files = positional(arguments, {u"--replace"_s}, options);
    if (!files)
        return kUsage;
    // The synopsis check counts --replace as an argument too, so "import --replace" gets this far
    // and is reported as a missing FILE, and "import a b" as an unexpected argument.
    if (files->size() != 1)
        return usageError(files->isEmpty() ? u"missing FILE"_s
                                           : u"unexpected argument \""_s + files->at(1) + u'"');
    const QString& path = files->first();
    // One byte more than a document may have tells a larger file, whatever it claims to be.
    const Result<QByteArray> text = m_callersInput
                                        ? Result<QByteArray>(*m_callersInput)
                                        : CommandFile::read(path, RulesDocument::kMaximumSize);
    if (!text)
        return fail(kUsage, path + u": "_s + text.error());
    const Result<RulesDocument> document = RulesDocument::decode(text.value());
    if (!document)
        return fail(kUsage, path + u": "_s + document.error());
    const std::optional<QString> ownId = m_store.workspace().ownApplicationId();
    // The own ID may be unknown, and there is then nothing to compare the rules with.
    if (ownId && std::any_of(document->appRules.cbegin(), document->appRules.cend(),
                             [&](const AppRule& rule) { return rule.applicationId() == *ownId; }))
        return fail(kUsage, path + u": an app rule for Corvane itself"_s);
    const bool replace = options.contains(u"--replace"_s);
    // What the lists would hold afterwards; the Store refuses it as well.
    if (document->siteRulesOver(m_store.siteRules(), replace).size() > RuleLimits::kMaximumRules ||
        document->appRulesOver(m_store.appRules(), {}, replace).size() > RuleLimits::kMaximumRules)
        return fail(kUsage, path + u": with these rules, more than %1 in a list"_s.arg(
                                       RuleLimits::kMaximumRules));
    return saved(m_store.importRules(document.value(),
                                     replace ? Store::Import::Replace : Store::Import::Merge));
}

void CommandRunner::printStatus(bool verbose)
{
    m_out << (m_store.isDefaultBrowser() ? u"default browser: yes\n"_s
                                         : u"default browser: no\n"_s);
    if (!verbose)
        return;
    // Collected over all places, so the advice below is printed once, however many of them are
    // hidden.
    bool hidden = false;
    for (const DefaultBrowserSetting& setting : m_store.workspace().defaultBrowserSettings()) {
        m_out << record({setting.place, stateWord(setting.state), setting.value});
        hidden = hidden || setting.state == DefaultBrowserSetting::State::Hidden;
    }
    // Goes to the error stream, which keeps the records on standard output readable by a script.
    if (hidden)
        m_err << u"corvane: the desktop does not see Corvane's entry, so no link reaches it: put "
                 u"the folder of the program its Exec names on PATH where the session's "
                 u"environment is made, and log in again\n"_s;
}

int CommandRunner::status(const QStringList& arguments)
{
    QStringList options;
    const std::optional<QStringList> rest = positional(arguments, {u"--verbose"_s}, options);
    if (!rest)
        return kUsage;
    if (!rest->isEmpty())
        return usageError(u"unexpected argument \""_s + rest->first() + u'"');
    // The desktop may have changed its mind since the Store last asked.
    m_store.refresh();
    // --verbose is the one option accepted above, so a list that is not empty means it was given.
    printStatus(!options.isEmpty());
    return m_store.isDefaultBrowser() ? kOK : kNothing;
}

// Makes an asynchronous request of the Store look like a plain call, by running a local event loop
// until the given signal or the timeout. An empty optional means that no answer came; otherwise it
// holds the result, which may itself be a failure, so callers test both levels.
std::optional<Result<>> CommandRunner::waitFor(void (Store::*finished)(const Result<>&),
                                               const std::function<void()>& request)
{
    QEventLoop loop;
    std::optional<Result<>> outcome;
    // Connected before the request is made, so that the answer has a listener from the start. The
    // loop is the context object: when it is destroyed on return the connection goes with it, and
    // a late answer cannot write to the local outcome.
    QObject::connect(&m_store, finished, &loop, [&](const Result<>& result) {
        outcome = result;
        loop.quit();
    });
    QTimer::singleShot(kMakeDefaultTimeout, &loop, &QEventLoop::quit);
    request();
    loop.exec();
    return outcome;
}

int CommandRunner::restoreDefault(const QStringList&)
{
    const std::optional<Result<>> outcome =
        waitFor(&Store::restoreDefaultBrowserFinished, [this] { m_store.restoreDefaultBrowser(); });
    // The state is printed before the outcome is judged, so the user sees where things stand after
    // a failure or a timeout too.
    printStatus(false);
    if (!outcome)
        return fail(kFailed, u"the desktop did not answer in time"_s);
    // The first level, checked above, says whether an answer came; this one says whether it was a
    // success.
    if (!*outcome)
        return fail(kFailed, u"could not give the default browser back: "_s + outcome->error());
    return kOK;
}

// An answer of success is not enough here: the settings are looked at again afterwards, and the
// command fails when another browser still decides.
int CommandRunner::makeDefault(const QStringList&)
{
    const std::optional<Result<>> outcome =
        waitFor(&Store::makeDefaultBrowserFinished, [this] { m_store.makeDefaultBrowser(); });
    printStatus(false);
    if (!outcome)
        return fail(kFailed, u"the desktop did not answer in time"_s);
    if (!*outcome)
        return fail(kFailed, u"could not make Corvane the default browser: "_s + outcome->error());
    // What Corvane cannot write still decides for the programs that read it; so does what
    // outranks what it wrote (a desktop's own <desktop>-mimeapps.list), and then Corvane is not
    // the default.
    const bool made = m_store.isDefaultBrowser();
    for (const DefaultBrowserSetting& setting : m_store.workspace().defaultBrowserSettings()) {
        // If Corvane is now the default, just the places it cannot write are mentioned, as a
        // warning, and the status stays 0. If it is not, each place that names another browser is
        // listed, since any of them may be the reason.
        if (setting.state == DefaultBrowserSetting::State::Other && (!setting.settable || !made))
            m_err << u"corvane: "_s << setting.place << u" still names "_s
                  << PrintableText::escaped(setting.value)
                  << (setting.place.startsWith(u'$')
                          ? u"; Corvane cannot change the environment: set or unset it where it "
                            u"is set\n"_s
                          : u"\n"_s);
    }
    // Comes after the loop because the message refers to the lines printed there.
    if (!made)
        return fail(kFailed, u"could not make Corvane the default browser: the settings above "
                             u"still name another one"_s);
    return kOK;
}
