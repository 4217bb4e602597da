#include "intake/CommandLine.h"

#include "intake/Router.h"
#include "intake/RouteReport.h"
#include "model/BrowserChoice.h"
#include "model/LinkRoute.h"
#include "model/Routing.h"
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

constexpr int kOK = 0;
constexpr int kNothing = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;
// The kernel's largest process ID (2^22).
constexpr qint64 kMaximumPid = qint64(1) << 22;

// How long make-default waits for the system's answer before it reports what it knows.
constexpr auto kMakeDefaultTimeout = std::chrono::seconds(30);

// The words that ask for the help text.
const QStringList kHelpWords{u"--help"_s, u"-h"_s, u"help"_s};

// One field of a record: tabs and line breaks inside it would split the record.
QString field(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

QString record(const QStringList& fields)
{
    QStringList cleaned;
    for (const QString& f : fields)
        cleaned.append(field(f));
    return cleaned.join(u'\t') + u'\n';
}

class Runner;

// One command of the table below: its words, what follows them, its help line, how many
// arguments it takes after its words, and what runs it.
struct Command {
    QStringList words;
    QString arguments;
    QString help;
    qsizetype minArguments;
    qsizetype maxArguments;
    int (Runner::*handler)(const QStringList& arguments);
};

class Runner final {
public:
    Runner(Store& store, QTextStream& out, QTextStream& err)
        : m_store(store), m_out(out), m_err(err)
    {}

    int run(const QStringList& arguments);

    int route(const QStringList& arguments);
    int browsers(const QStringList& arguments);
    int defaultBrowser(const QStringList& arguments);
    int siteList(const QStringList& arguments);
    int siteAdd(const QStringList& arguments);
    int siteSetOrRemove(const QStringList& arguments);
    int appList(const QStringList& arguments);
    int appAdd(const QStringList& arguments);
    int appSetOrRemove(const QStringList& arguments);
    int option(const QStringList& arguments);
    int status(const QStringList& arguments);
    int makeDefault(const QStringList& arguments);

private:
    int usage();
    int fail(int status, const QString& message);
    // kOK for an edit that was made, else its error and kFailed.
    int saved(const Result<>& edit);
    // BROWSER-ID or BROWSER-ID:PROFILE, naming an installed browser and one of its profiles.
    std::optional<BrowserChoice> knownBrowser(const QString& text);
    std::optional<QUrl> applicationLocation(const QString& text) const;
    // "RULE BROWSER-ID" (set, two arguments) or "RULE" (remove, one) on the rule found, if any.
    template <typename Rule>
    int setOrRemove(const std::optional<Rule>& rule, const QStringList& arguments,
                    const QString& kind);

    Store& m_store;
    QTextStream& m_out;
    QTextStream& m_err;
};

// Every command, in the order --help lists them. A route's arguments are read by its handler.
const QList<Command>& commands()
{
    static const QList<Command> table{
        {{u"route"_s},
         u"URL [--from APP-ID | --from-pid PID] [--explain]"_s,
         u"the browser a link opens in, and why:\nBROWSER-ID<TAB>NAME<TAB>REASON; with "
         u"--from-pid,\nfirst the source a click in PID has: source<TAB>APP-ID<TAB>ITS-PID;\n"
         u"with --explain the whole way of the link: NAME<TAB>VALUE"_s,
         1,
         4,
         &Runner::route},
        {{u"browsers"_s},
         QString(),
         u"the installed browsers: ID<TAB>NAME, each followed by\n"
         u"its profiles: ID:PROFILE<TAB>NAME \u2014 PROFILE"_s,
         0,
         0,
         &Runner::browsers},
        {{u"default"_s},
         u"[BROWSER-ID]"_s,
         u"show or set the default browser"_s,
         0,
         1,
         &Runner::defaultBrowser},
        {{u"site"_s, u"list"_s},
         QString(),
         u"the site rules: DOMAIN<TAB>BROWSER-ID"_s,
         0,
         0,
         &Runner::siteList},
        {{u"site"_s, u"add"_s},
         u"TEXT BROWSER-ID"_s,
         u"add a site rule; prints the domain stored"_s,
         2,
         2,
         &Runner::siteAdd},
        {{u"site"_s, u"set"_s},
         u"DOMAIN BROWSER-ID"_s,
         u"point a site rule at another browser"_s,
         2,
         2,
         &Runner::siteSetOrRemove},
        {{u"site"_s, u"remove"_s},
         u"DOMAIN"_s,
         u"remove a site rule"_s,
         1,
         1,
         &Runner::siteSetOrRemove},
        {{u"app"_s, u"list"_s},
         QString(),
         u"the app rules: APP-ID<TAB>NAME<TAB>BROWSER-ID"_s,
         0,
         0,
         &Runner::appList},
        {{u"app"_s, u"add"_s},
         u"APP-ID-OR-DESKTOP-FILE"_s,
         u"add an app rule (to the default browser)"_s,
         1,
         1,
         &Runner::appAdd},
        {{u"app"_s, u"set"_s},
         u"APP-ID BROWSER-ID"_s,
         u"point an app rule at another browser"_s,
         2,
         2,
         &Runner::appSetOrRemove},
        {{u"app"_s, u"remove"_s},
         u"APP-ID"_s,
         u"remove an app rule"_s,
         1,
         1,
         &Runner::appSetOrRemove},
        {{u"option"_s},
         u"[NAME [on|off]]"_s,
         u"show or set a link option: open-unwrapped,\ndrop-tracking, recent-links"_s,
         0,
         2,
         &Runner::option},
        {{u"status"_s},
         QString(),
         u"whether Corvane is the default browser"_s,
         0,
         0,
         &Runner::status},
        {{u"make-default"_s},
         QString(),
         u"make Corvane the default browser"_s,
         0,
         0,
         &Runner::makeDefault},
    };
    return table;
}

// The command `arguments` begin with, if any.
const Command* findCommand(const QStringList& arguments)
{
    for (const Command& command : commands()) {
        if (arguments.mid(0, command.words.size()) == command.words)
            return &command;
    }
    return nullptr;
}

int Runner::usage()
{
    m_err << CommandLine::usage();
    return kUsage;
}

int Runner::fail(int status, const QString& message)
{
    m_err << u"corvane: "_s << message << u'\n';
    return status;
}

int Runner::saved(const Result<>& edit)
{
    return edit ? kOK : fail(kFailed, edit.error());
}

std::optional<BrowserChoice> Runner::knownBrowser(const QString& text)
{
    const BrowserChoice choice = BrowserChoice::fromString(text);
    // Asking each time names no browser and no profile.
    if (choice.browserId == Routing::askId() && choice.profile.isEmpty())
        return choice;
    const std::optional<Browser> browser = m_store.browser(choice.browserId);
    if (!browser) {
        fail(kUsage,
             u"no installed browser \""_s + choice.browserId + u"\" (see corvane browsers)"_s);
        return std::nullopt;
    }
    if (!choice.profile.isEmpty() && !m_store.profile(*browser, choice.profile)) {
        fail(kUsage, u"no profile \""_s + choice.profile + u"\" of "_s + choice.browserId +
                         u" (see corvane browsers)"_s);
        return std::nullopt;
    }
    return choice;
}

int Runner::run(const QStringList& arguments)
{
    if (!arguments.isEmpty() && kHelpWords.contains(arguments.first())) {
        m_out << CommandLine::help();
        return kOK;
    }
    const Command* command = findCommand(arguments);
    if (!command)
        return usage();
    const QStringList rest = arguments.mid(command->words.size());
    if (rest.size() < command->minArguments || rest.size() > command->maxArguments)
        return usage();
    return (this->*command->handler)(rest);
}

int Runner::route(const QStringList& arguments)
{
    QStringList positional;
    std::optional<QString> source;
    qint64 sourcePid = 0;
    bool explain = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--from"_s || argument == u"--from-pid"_s) {
            if (i + 1 >= arguments.size() || source || sourcePid > 0)
                return usage();
            const QString value = arguments.at(++i);
            if (argument == u"--from"_s) {
                source = value;
                continue;
            }
            bool ok = false;
            sourcePid = value.toLongLong(&ok);
            if (!ok || sourcePid <= 0 || sourcePid > kMaximumPid)
                return fail(kUsage, u"not a process ID: "_s + value);
        } else if (argument == u"--explain"_s) {
            explain = true;
        } else {
            positional.append(argument);
        }
    }
    if (positional.size() != 1)
        return usage();
    // Read as a link from any application is.
    const LinkText link = Router::parseLink(positional.first());
    if (!link.isUrl())
        return fail(kUsage, u"not a URL or an absolute path: "_s + link.excerpt());
    if (sourcePid > 0) {
        // The source a click in that process would have, found the same way.
        const std::optional<RunningApplication> app =
            m_store.workspace().runningApplication(sourcePid);
        source = app ? app->applicationId : std::nullopt;
        m_out << record({u"source"_s, source.value_or(QString()),
                         app && app->pid > 0 ? QString::number(app->pid) : QString()});
    }

    const LinkRoute route =
        LinkRoute::resolve(m_store.routing(), m_store.linkHandling().options(), link, source);
    if (!route.decision.browser && !route.decision.ask) {
        m_err << u"Corvane: no browser available\n"_s;
        return kNothing;
    }
    if (explain) {
        for (const QStringList& fields : RouteReport::explanation(route, m_store, source))
            m_out << record(fields);
        return kOK;
    }
    m_out << record(RouteReport::browserFields(route, m_store) << RouteReport::reason(route));
    return kOK;
}

int Runner::option(const QStringList& arguments)
{
    LinkHandling& handling = m_store.linkHandling();
    if (arguments.isEmpty()) {
        for (const QString& name : LinkHandling::optionNames())
            m_out << record({name, *handling.option(name) ? u"on"_s : u"off"_s});
        return kOK;
    }
    const QString& name = arguments.first();
    const std::optional<bool> current = handling.option(name);
    if (!current)
        return fail(kUsage, u"no option "_s + name + u" (one of "_s +
                                LinkHandling::optionNames().join(u", "_s) + u')');
    if (arguments.size() == 1) {
        m_out << (*current ? u"on\n"_s : u"off\n"_s);
        return kOK;
    }
    const QString& value = arguments.at(1);
    if (value != u"on"_s && value != u"off"_s)
        return usage();
    return saved(handling.setOption(name, value == u"on"_s));
}

int Runner::browsers(const QStringList&)
{
    for (const Browser& browser : m_store.browsers()) {
        m_out << record({browser.id(), browser.name()});
        for (const BrowserProfile& profile : m_store.profiles(browser))
            m_out << record({BrowserChoice{browser.id(), profile.id()}.toString(),
                             BrowserChoice::displayName(browser.name(), profile.name())});
    }
    return kOK;
}

int Runner::defaultBrowser(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        const BrowserChoice current{m_store.defaultBrowserId().value_or(QString()),
                                    m_store.defaultBrowserProfile()};
        m_out << field(current.toString()) << u'\n';
        return kOK;
    }
    const std::optional<BrowserChoice> choice = knownBrowser(arguments.first());
    if (!choice)
        return kUsage;
    return saved(m_store.setDefaultBrowser(choice->browserId, choice->profile));
}

int Runner::siteList(const QStringList&)
{
    for (const SiteRule& rule : m_store.siteRules())
        m_out << record(
            {rule.domain(), BrowserChoice{rule.browserId(), rule.profile()}.toString()});
    return kOK;
}

int Runner::siteAdd(const QStringList& arguments)
{
    const std::optional<BrowserChoice> choice = knownBrowser(arguments.at(1));
    if (!choice)
        return kUsage;
    if (!SiteRule::normalize(arguments.at(0)))
        return fail(kUsage, u"not a site: "_s + arguments.at(0));
    if (const int status =
            saved(m_store.addSiteRule(arguments.at(0), choice->browserId, choice->profile)))
        return status;
    m_out << field(SiteRule::normalize(arguments.at(0)).value_or(QString())) << u'\n';
    return kOK;
}

int Runner::siteSetOrRemove(const QStringList& arguments)
{
    const QList<SiteRule>& rules = m_store.siteRules();
    // The domain as stored; else as a rule would store what was typed.
    auto found = std::find_if(rules.cbegin(), rules.cend(),
                              [&](const SiteRule& r) { return r.domain() == arguments.at(0); });
    if (found == rules.cend()) {
        const std::optional<QString> normalized = SiteRule::normalize(arguments.at(0));
        found = std::find_if(rules.cbegin(), rules.cend(), [&](const SiteRule& r) {
            return normalized && r.domain() == *normalized;
        });
    }
    return setOrRemove(found == rules.cend() ? std::nullopt : std::optional(*found), arguments,
                       u"site"_s);
}

template <typename Rule>
int Runner::setOrRemove(const std::optional<Rule>& rule, const QStringList& arguments,
                        const QString& kind)
{
    if (!rule)
        return fail(kNothing, u"no "_s + kind + u" rule for "_s + arguments.at(0));
    if (arguments.size() == 1) {
        return saved(m_store.remove(*rule));
    }
    const std::optional<BrowserChoice> choice = knownBrowser(arguments.at(1));
    if (!choice)
        return kUsage;
    return saved(m_store.setBrowser(choice->browserId, choice->profile, *rule));
}

std::optional<QUrl> Runner::applicationLocation(const QString& text) const
{
    if (text.contains(u'/'))
        return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    QString id = text;
    if (id.endsWith(u".desktop"_s))
        id.chop(8);
    const Workspace& workspace = m_store.workspace();
    for (const QUrl& location : workspace.installedApplications()) {
        const std::optional<ApplicationInfo> info = workspace.applicationInfo(location);
        if (info && info->applicationId == id)
            return location;
    }
    return std::nullopt;
}

int Runner::appList(const QStringList&)
{
    for (const AppRule& rule : m_store.appRules())
        m_out << record({rule.applicationId(), rule.name(),
                         BrowserChoice{rule.browserId(), rule.profile()}.toString()});
    return kOK;
}

int Runner::appAdd(const QStringList& arguments)
{
    const std::optional<QUrl> location = applicationLocation(arguments.at(0));
    const std::optional<ApplicationInfo> info =
        location ? m_store.workspace().applicationInfo(*location) : std::nullopt;
    if (!info)
        return fail(kUsage, u"no application "_s + arguments.at(0));
    if (info->applicationId.isEmpty() ||
        m_store.workspace().ownApplicationId() == info->applicationId)
        return fail(kUsage, u"no app rule can be made for "_s + arguments.at(0));
    if (const int status = saved(m_store.addAppRule(*location)))
        return status;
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

int Runner::appSetOrRemove(const QStringList& arguments)
{
    const QList<AppRule>& rules = m_store.appRules();
    const auto found = std::find_if(rules.cbegin(), rules.cend(), [&](const AppRule& r) {
        return r.applicationId() == arguments.at(0);
    });
    return setOrRemove(found == rules.cend() ? std::nullopt : std::optional(*found), arguments,
                       u"app"_s);
}

int Runner::status(const QStringList&)
{
    m_out << (m_store.isDefaultBrowser() ? u"default browser: yes\n"_s
                                         : u"default browser: no\n"_s);
    return kOK;
}

int Runner::makeDefault(const QStringList&)
{
    QEventLoop loop;
    std::optional<Result<>> outcome;
    QObject::connect(&m_store, &Store::makeDefaultBrowserFinished, &loop,
                     [&](const Result<>& finished) {
                         outcome = finished;
                         loop.quit();
                     });
    QTimer::singleShot(kMakeDefaultTimeout, &loop, &QEventLoop::quit);
    m_store.makeDefaultBrowser();
    loop.exec();
    status({});
    if (!outcome)
        return fail(kFailed, u"the desktop did not answer in time"_s);
    if (!*outcome)
        return fail(kFailed, u"could not make Corvane the default browser: "_s + outcome->error());
    return kOK;
}

} // namespace

bool CommandLine::isCommand(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return false;
    if (kHelpWords.contains(arguments.first()))
        return true;
    return std::any_of(commands().cbegin(), commands().cend(), [&](const Command& command) {
        return command.words.first() == arguments.first();
    });
}

int CommandLine::run(const QStringList& arguments, Store& store, QTextStream& out, QTextStream& err)
{
    const int status = Runner(store, out, err).run(arguments);
    out.flush();
    err.flush();
    return status;
}

QString CommandLine::usage()
{
    // One part per first word: the command with its arguments, or its verbs.
    QStringList parts;
    for (const Command& command : commands()) {
        const QString& word = command.words.first();
        if (command.words.size() == 1) {
            parts.append(QStringList{word, command.arguments}.join(u' ').trimmed());
        } else if (!parts.isEmpty() && parts.last().startsWith(word + u' ')) {
            parts.last().insert(parts.last().size() - 4, u'|' + command.words.at(1));
        } else {
            parts.append(word + u' ' + command.words.at(1) + u" ..."_s);
        }
    }
    return u"usage: corvane [--verbose] "_s + parts.join(u" | "_s) + u" (see corvane --help)\n"_s;
}

QString CommandLine::help()
{
    constexpr qsizetype kColumn = 33;
    QString text = u"Usage: corvane [--verbose] COMMAND [ARGUMENTS]\n\n"_s;
    for (const Command& command : commands()) {
        const QString synopsis =
            QStringList{command.words.join(u' '), command.arguments}.join(u' ').trimmed();
        const QStringList lines = command.help.split(u'\n');
        // Two spaces at least between a command and its description.
        text += u"  "_s + synopsis.leftJustified(kColumn - 1) +
                (synopsis.size() >= kColumn - 1 ? u"  "_s : u" "_s) + lines.first() + u'\n';
        for (const QString& line : lines.mid(1))
            text += QString(kColumn + 2, u' ') + line + u'\n';
    }
    text += u"\nWherever a BROWSER-ID is taken or shown, BROWSER-ID:PROFILE names one of the\n"
            u"browser's profiles (as corvane browsers lists them).\n"_s;
    text += u"BROWSER-ID \"ask\" asks each time which browser opens the link.\n"_s;
    text += u"\n--verbose prints on stderr, for every link, the application it came from and the\n"
            u"evidence that decided it (also QT_LOGGING_RULES=corvane.source.debug=true).\n"_s;
    text +=
        u"\nExit status: 0 done, 1 nothing to act on, 2 usage error or unusable input, 3 a change "
        u"could not be made (the settings could not be saved, the desktop refused).\n"_s;
    return text;
}
