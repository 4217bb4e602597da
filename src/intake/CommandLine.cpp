#include "intake/CommandLine.h"

#include "intake/Router.h"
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

// How long make-default waits for the system's answer before it reports what it knows.
constexpr auto kMakeDefaultTimeout = std::chrono::seconds(30);

const QStringList kCommands{u"route"_s,  u"browsers"_s,     u"default"_s, u"site"_s, u"app"_s,
                            u"status"_s, u"make-default"_s, u"--help"_s,  u"-h"_s,   u"help"_s};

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

class Runner final {
public:
    Runner(Store& store, QTextStream& out, QTextStream& err)
        : m_store(store), m_out(out), m_err(err)
    {}

    int run(const QStringList& arguments);

private:
    int usage();
    int fail(int status, const QString& message);
    bool knownBrowser(const QString& id);
    int route(const QStringList& arguments);
    int browsers();
    int defaultBrowser(const QStringList& arguments);
    int site(const QStringList& arguments);
    int app(const QStringList& arguments);
    int status();
    int makeDefault();
    std::optional<QUrl> applicationLocation(const QString& text) const;
    // "set RULE BROWSER-ID" (two arguments) or "remove RULE" (one) on the rule found, if any.
    template <typename Rule>
    int setOrRemove(const std::optional<Rule>& rule, const QStringList& arguments,
                    const QString& kind);

    Store& m_store;
    QTextStream& m_out;
    QTextStream& m_err;
};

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

bool Runner::knownBrowser(const QString& id)
{
    if (m_store.browser(id))
        return true;
    fail(kUsage, u"no installed browser \""_s + id + u"\" (see corvane browsers)"_s);
    return false;
}

int Runner::run(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return usage();
    const QString& command = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (command == u"--help"_s || command == u"-h"_s || command == u"help"_s) {
        m_out << CommandLine::help();
        return kOK;
    }
    if (command == u"route"_s)
        return route(rest);
    if (command == u"browsers"_s && rest.isEmpty())
        return browsers();
    if (command == u"default"_s && rest.size() <= 1)
        return defaultBrowser(rest);
    if (command == u"site"_s)
        return site(rest);
    if (command == u"app"_s)
        return app(rest);
    if (command == u"status"_s && rest.isEmpty())
        return status();
    if (command == u"make-default"_s && rest.isEmpty())
        return makeDefault();
    return usage();
}

int Runner::route(const QStringList& arguments)
{
    QStringList positional;
    std::optional<QString> source;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--from"_s) {
            if (i + 1 >= arguments.size())
                return usage();
            source = arguments.at(++i);
        } else {
            positional.append(arguments.at(i));
        }
    }
    if (positional.size() != 1)
        return usage();
    // Read as a link from any application is.
    const std::optional<QUrl> url = Router::parseLink(positional.first());
    if (!url)
        return fail(kUsage, u"not an absolute URL: "_s + positional.first());

    const RouteDecision decision = m_store.route(*url, source);
    if (!decision.browser) {
        m_err << u"Corvane: no browser available\n"_s;
        return kNothing;
    }
    QString reason;
    switch (decision.reason) {
    case RouteDecision::Reason::SiteRule:
        reason = u"site rule "_s + decision.matched;
        break;
    case RouteDecision::Reason::AppRule:
        reason = u"app rule "_s + decision.matched;
        break;
    case RouteDecision::Reason::DefaultBrowser:
        reason = u"default browser"_s;
        break;
    case RouteDecision::Reason::FirstBrowser:
    case RouteDecision::Reason::NoBrowser:
        reason = u"first browser"_s;
        break;
    }
    m_out << record({decision.browser->id(), decision.browser->name(), reason});
    return kOK;
}

int Runner::browsers()
{
    for (const Browser& browser : m_store.browsers())
        m_out << record({browser.id(), browser.name()});
    return kOK;
}

int Runner::defaultBrowser(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        m_out << field(m_store.defaultBrowserId().value_or(QString())) << u'\n';
        return kOK;
    }
    if (!knownBrowser(arguments.first()))
        return kUsage;
    m_store.setDefaultBrowserId(arguments.first());
    return kOK;
}

int Runner::site(const QStringList& arguments)
{
    const QString verb = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (verb == u"list"_s && rest.isEmpty()) {
        for (const SiteRule& rule : m_store.siteRules())
            m_out << record({rule.domain(), rule.browserId()});
        return kOK;
    }
    if (verb == u"add"_s && rest.size() == 2) {
        if (!knownBrowser(rest.at(1)))
            return kUsage;
        if (!m_store.addSiteRule(rest.at(0), rest.at(1)))
            return fail(kUsage, u"not a site: "_s + rest.at(0));
        m_out << field(SiteRule::normalize(rest.at(0)).value_or(QString())) << u'\n';
        return kOK;
    }
    if ((verb == u"set"_s && rest.size() == 2) || (verb == u"remove"_s && rest.size() == 1)) {
        const QList<SiteRule>& rules = m_store.siteRules();
        // The domain as stored; else as a rule would store what was typed.
        auto found = std::find_if(rules.cbegin(), rules.cend(),
                                  [&](const SiteRule& r) { return r.domain() == rest.at(0); });
        if (found == rules.cend()) {
            const std::optional<QString> normalized = SiteRule::normalize(rest.at(0));
            found = std::find_if(rules.cbegin(), rules.cend(), [&](const SiteRule& r) {
                return normalized && r.domain() == *normalized;
            });
        }
        return setOrRemove(found == rules.cend() ? std::nullopt : std::optional(*found), rest,
                           u"site"_s);
    }
    return usage();
}

template <typename Rule>
int Runner::setOrRemove(const std::optional<Rule>& rule, const QStringList& arguments,
                        const QString& kind)
{
    if (!rule)
        return fail(kNothing, u"no "_s + kind + u" rule for "_s + arguments.at(0));
    if (arguments.size() == 1) {
        m_store.remove(*rule);
        return kOK;
    }
    if (!knownBrowser(arguments.at(1)))
        return kUsage;
    m_store.setBrowser(arguments.at(1), *rule);
    return kOK;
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

int Runner::app(const QStringList& arguments)
{
    const QString verb = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (verb == u"list"_s && rest.isEmpty()) {
        for (const AppRule& rule : m_store.appRules())
            m_out << record({rule.applicationId(), rule.name(), rule.browserId()});
        return kOK;
    }
    if (verb == u"add"_s && rest.size() == 1) {
        const std::optional<QUrl> location = applicationLocation(rest.at(0));
        const std::optional<ApplicationInfo> info =
            location ? m_store.workspace().applicationInfo(*location) : std::nullopt;
        if (!info)
            return fail(kUsage, u"no application "_s + rest.at(0));
        m_store.addAppRule(*location);
        const QList<AppRule>& rules = m_store.appRules();
        const auto added = std::find_if(rules.cbegin(), rules.cend(), [&](const AppRule& r) {
            return r.applicationId() == info->applicationId;
        });
        if (added == rules.cend())
            return fail(kUsage, u"no app rule can be made for "_s + rest.at(0));
        m_out << record({added->applicationId(), added->name(), added->browserId()});
        return kOK;
    }
    if ((verb == u"set"_s && rest.size() == 2) || (verb == u"remove"_s && rest.size() == 1)) {
        const QList<AppRule>& rules = m_store.appRules();
        const auto found = std::find_if(rules.cbegin(), rules.cend(), [&](const AppRule& r) {
            return r.applicationId() == rest.at(0);
        });
        return setOrRemove(found == rules.cend() ? std::nullopt : std::optional(*found), rest,
                           u"app"_s);
    }
    return usage();
}

int Runner::status()
{
    m_out << (m_store.isDefaultBrowser() ? u"default browser: yes\n"_s
                                         : u"default browser: no\n"_s);
    return kOK;
}

int Runner::makeDefault()
{
    QEventLoop loop;
    QObject::connect(&m_store, &Store::isDefaultBrowserChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(kMakeDefaultTimeout, &loop, &QEventLoop::quit);
    m_store.makeDefaultBrowser();
    loop.exec();
    return status();
}

} // namespace

bool CommandLine::isCommand(const QStringList& arguments)
{
    return !arguments.isEmpty() && kCommands.contains(arguments.first());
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
    return u"usage: corvane route URL [--from APP-ID] | browsers | default [BROWSER-ID] | "
           u"site list|add|set|remove ... | app list|add|set|remove ... | status | "
           u"make-default (see corvane --help)\n"_s;
}

QString CommandLine::help()
{
    return u"Usage: corvane COMMAND [ARGUMENTS]\n"
           u"\n"
           u"  route URL [--from APP-ID]        the browser a link opens in, and why:\n"
           u"                                   BROWSER-ID<TAB>NAME<TAB>REASON\n"
           u"  browsers                         the installed browsers: ID<TAB>NAME\n"
           u"  default [BROWSER-ID]             show or set the default browser\n"
           u"  site list                        the site rules: DOMAIN<TAB>BROWSER-ID\n"
           u"  site add TEXT BROWSER-ID         add a site rule; prints the domain stored\n"
           u"  site set DOMAIN BROWSER-ID       point a site rule at another browser\n"
           u"  site remove DOMAIN               remove a site rule\n"
           u"  app list                         the app rules: APP-ID<TAB>NAME<TAB>BROWSER-ID\n"
           u"  app add APP-ID-OR-DESKTOP-FILE   add an app rule (to the default browser)\n"
           u"  app set APP-ID BROWSER-ID        point an app rule at another browser\n"
           u"  app remove APP-ID                remove an app rule\n"
           u"  status                           whether Corvane is the default browser\n"
           u"  make-default                     make Corvane the default browser\n"
           u"\n"
           u"Exit status: 0 done, 1 nothing to act on, 2 usage error or unusable input.\n"_s;
}
