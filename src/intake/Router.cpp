// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Router.h"

#include "model/BrowserScan.h"
#include "model/LinkRoute.h"
#include "model/Store.h"
#include "model/SystemLog.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace Router {

namespace {

// The line a link that is not opened as a web link or a file leaves, or nothing.
std::optional<QString> logLine(const LinkText& link)
{
    switch (link.kind()) {
    case LinkText::Kind::Web:
    case LinkText::Kind::File:
        return std::nullopt;
    case LinkText::Kind::Other:
        return u"Corvane: not a web link, handed to a browser as it is: "_s + link.excerpt();
    case LinkText::Kind::Empty:
        return u"Corvane: an empty link was given; nothing to open"_s;
    case LinkText::Kind::NotALink:
        return u"Corvane: not a link; nothing opened: "_s + link.excerpt();
    case LinkText::Kind::RemoteFile:
        return u"Corvane: a file link to another machine is no local file; not opened: "_s +
               link.excerpt();
    case LinkText::Kind::TooLong:
        return u"Corvane: a link of %1 characters is longer than the %2 a browser can be given; "
               u"not opened: "_s.arg(link.givenLength())
                   .arg(LinkText::kMaxLength) +
               link.excerpt();
    }
    return std::nullopt;
}

// The arguments that open a link in `browser`'s profile `profile`; none when there is no profile,
// or when the browser no longer has it: then the link opens in the browser as it starts, and one
// line says so.
QStringList profileArguments(Store& store, const Browser& browser, const QString& profile)
{
    if (profile.isEmpty())
        return {};
    if (const std::optional<BrowserProfile> known = store.profile(browser, profile))
        return known->launchArguments();
    if (store.linkHandling().isNewWarning(u"profile\n"_s + browser.id() + u'\n' + profile))
        SystemLog::write(u"Corvane: "_s + browser.name() + u" has no profile \""_s +
                         profile.simplified() + u"\" any more; opening the link without it"_s);
    return {};
}

// How a log line names a link: by its host; the whole link may hold what is nobody's business.
QString named(const LinkText& link)
{
    return link.host().isEmpty() ? u"link"_s : u"link to "_s + link.host();
}

// Where a decision sends a link, as a log line names it.
QString destination(const RouteDecision& decision)
{
    if (decision.ask)
        return u"waits for the user to choose"_s;
    return decision.browser ? u"goes to "_s + decision.browser->name() : u"finds no browser"_s;
}

// A rule that matched the link but names a browser that is not installed: logged once per rule
// and browser (LinkHandling::isNewWarning), with where its links go instead.
void warnOfPassedRule(Store& store, const LinkText& link, const LinkRoute& route)
{
    const RouteDecision& decision = route.decision;
    QString rule;
    QString browserId;
    if (decision.passedSiteRule) {
        rule = u"the site rule for "_s + decision.passedSiteRule->domain();
        browserId = decision.passedSiteRule->browserId();
    } else if (decision.passedAppRule) {
        rule = u"the app rule for "_s + decision.passedAppRule->applicationId();
        browserId = decision.passedAppRule->browserId();
    } else {
        return;
    }
    if (store.linkHandling().isNewWarning(u"rule\n"_s + rule + u'\n' + browserId))
        SystemLog::write(u"Corvane: "_s + rule + u" names "_s + browserId.simplified() +
                         u", which is not installed; the "_s + named(link) + u' ' +
                         destination(decision) + u" instead (logged once while this holds)"_s);
}

// Routes a link again with a Store that no longer lists a browser that failed to start.
using Reroute = std::function<void(Store& store, std::function<void()> done)>;

// After `browserId` at `entry` failed to start, on the main thread: whether it has gone since the
// browsers were listed. When its entry cannot start any more, the Store lists them afresh.
bool hasGone(Store& store, const QString& browserId, const QUrl& entry)
{
    if (store.workspace().isLaunchable(entry))
        return false;
    store.apply(BrowserScan::of(store.workspace()));
    const std::optional<Browser> listed = store.browser(browserId);
    return !listed || listed->desktopEntry() != entry;
}

// Hands `link` to `browser`; when the launch fails because the browser has gone since the
// browsers were listed, `reroute` runs once, on the main thread. Else `done`.
void launch(Store& store, const LinkText& link, const Browser& browser, const QString& profile,
            const QString& activationToken, std::function<void()> done, const LaunchClaim& claim,
            Reroute reroute)
{
    // The completion may run on any thread: it only uses its own copies of what it logs, and
    // touches the Store only on the main thread, while it is there.
    store.workspace().open(
        link.text(), browser.desktopEntry(), profileArguments(store, browser, profile),
        activationToken,
        [what = named(link), name = browser.name(), browserId = browser.id(),
         entry = browser.desktopEntry(), guarded = QPointer<Store>(&store), done = std::move(done),
         reroute = std::move(reroute)](const Result<>& outcome) mutable {
            if (!outcome)
                SystemLog::write(u"Corvane: could not open a "_s + what + u" in "_s + name +
                                 u": "_s + outcome.error());
            QCoreApplication* app = QCoreApplication::instance();
            if (outcome || !app) {
                if (done)
                    done();
                return;
            }
            QMetaObject::invokeMethod(
                app,
                [what, name, browserId, entry, guarded, done = std::move(done),
                 reroute = std::move(reroute)]() mutable {
                    if (guarded && hasGone(*guarded, browserId, entry)) {
                        SystemLog::write(u"Corvane: "_s + name +
                                         u" is no longer installed; the "_s + what +
                                         u" goes where the rules send it now"_s);
                        reroute(*guarded, std::move(done));
                    } else if (done) {
                        done();
                    }
                },
                Qt::QueuedConnection);
        },
        claim);
}

// Whether `held` holds the key the options name.
bool heldToAsk(const std::optional<Qt::KeyboardModifiers>& held, const LinkOptions& options)
{
    Qt::KeyboardModifier key = Qt::NoModifier;
    switch (options.askKey) {
    case LinkOptions::AskKey::None:
        return false;
    case LinkOptions::AskKey::Shift:
        key = Qt::ShiftModifier;
        break;
    case LinkOptions::AskKey::Control:
        key = Qt::ControlModifier;
        break;
    case LinkOptions::AskKey::Alt:
        key = Qt::AltModifier;
        break;
    }
    return held && held->testFlag(key);
}

// Routes `link`, which can be opened, and launches it. A link routed again after its browser has
// gone was logged and noted among the recent links as it arrived: it is neither again.
void deliver(Store& store, const LinkText& link, const std::optional<RunningApplication>& from,
             const QString& activationToken, std::function<void()> done, const LaunchClaim& claim,
             bool rerouted, const std::optional<Qt::KeyboardModifiers>& heldKeys = std::nullopt)
{
    const auto finish = [&done] {
        if (done)
            done();
    };
    const std::optional<QString> applicationId = from ? from->applicationId : std::nullopt;
    // Rules decide on the link behind any redirect wrapper; the options say what is opened.
    LinkHandling& handling = store.linkHandling();
    LinkRoute route = LinkRoute::resolve(store.routing(), handling.options(), link, applicationId);
    if (!rerouted && heldToAsk(heldKeys, handling.options()))
        route.decision.ask = true;
    // Not launched here (the user chooses, or there is no browser): asked now, as in open().
    const bool launchesHere = route.decision.browser && !route.decision.ask;
    if (!launchesHere && !claim.take()) {
        finish();
        return;
    }
    if (!rerouted) {
        if (const std::optional<QString> line = logLine(link))
            SystemLog::write(*line);
        handling.noteRouted(route);
        warnOfPassedRule(store, link, route);
    }
    if (route.decision.ask && handling.requestChoice(route, activationToken)) {
        finish();
        return;
    }
    if (!route.decision.browser) {
        SystemLog::write(u"Corvane: no browser available for a "_s + named(link));
        finish();
        return;
    }
    // The link is Corvane's once its launch has begun: routed again, it has no claim to take.
    launch(store, route.opened, *route.decision.browser, route.decision.profile, activationToken,
           std::move(done), launchesHere ? claim : LaunchClaim(),
           [link, from, activationToken](Store& again, std::function<void()> done) {
               deliver(again, link, from, activationToken, std::move(done), {}, true);
           });
}

} // namespace

LinkText parseLink(const QString& text)
{
    return LinkText::read(text);
}

void open(Store& store, const LinkText& link, const std::optional<RunningApplication>& from,
          const QString& activationToken, std::function<void()> done, const LaunchClaim& claim,
          std::optional<Qt::KeyboardModifiers> heldKeys)
{
    if (link.canOpen()) {
        deliver(store, link, from, activationToken, std::move(done), claim, false, heldKeys);
        return;
    }
    // Nothing to launch: whether the link is still ours is asked now, before anything is logged.
    if (claim.take()) {
        if (const std::optional<QString> line = logLine(link))
            SystemLog::write(*line);
    }
    if (done)
        done();
}

void openIn(Store& store, const LinkText& link, const Browser& browser, const QString& profile,
            const QString& activationToken, std::function<void()> done, const LaunchClaim& claim)
{
    // The browser chosen has gone: the rules decide instead (which may ask again).
    launch(store, link, browser, profile, activationToken, std::move(done), claim,
           [link, activationToken](Store& again, std::function<void()> done) {
               deliver(again, link, std::nullopt, activationToken, std::move(done), {}, true);
           });
}

} // namespace Router
