// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkService.h"

#include "intake/BusNames.h"
#include "intake/BusPeer.h"
#include "intake/LinkClaim.h"
#include "intake/LinkForwarder.h"
#include "intake/LinkJournal.h"
#include "intake/PortalWatch.h"
#include "model/LinkText.h"
#include "model/SystemLog.h"
#include "workspace/Workspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long after an application asked the portal to open a link the portal's request for it is
// taken as that application's, and how many such requests are kept.
constexpr qint64 kPortalRequestMs = 10000;
constexpr qsizetype kMaximumPortalRequests = 64;
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
// The same for the GIO launches of Corvane's entry noted.
constexpr qint64 kGioLaunchMs = 10000;
constexpr qsizetype kMaximumGioLaunches = 64;
// How long a request waits for what names its source when that comes after it (half the time
// the forwarder waits for its answer), and how many requests wait at once (more are taken
// without it).
constexpr int kAwaitMs = LinkForwarder::kTimeoutMs / 2;
constexpr qsizetype kMaximumAwaited = 64;

QString platformString(const QVariantMap& platformData, const QString& key)
{
    const QVariant value = platformData.value(key);
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

// An XDG activation token or startup ID as desktops make them: short printable ASCII. Anything
// else never reaches a browser's environment.
QString checkedToken(const QString& token)
{
    if (token.size() > LinkService::kMaxTokenLength)
        return {};
    const bool printable = std::all_of(token.cbegin(), token.cend(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() < 0x7f;
    });
    return printable ? token : QString();
}

} // namespace

LinkService::LinkService(Workspace& workspace, StoreOwner& stores, LinkDispatcher::Start start,
                         QObject* parent)
    : QObject(parent), m_workspace(workspace), m_dispatcher(workspace, stores, start)
{
    connect(&m_dispatcher, &LinkDispatcher::requestRouting, this, &LinkService::linksRouting);
}

LinkService::~LinkService()
{
    // An instance that ends (a quit, a takeover) before what they wait for came: the links of
    // a request the portal passed on, which has no forwarder to open them, would be lost.
    while (!m_awaited.isEmpty())
        admitAwaited(m_awaited.constFirst().id);
}

bool LinkService::registerOnSessionBus(bool replaceable)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object first, so a call queued for the name during activation finds it.
    if (!bus.registerObject(QString::fromLatin1(BusNames::kObjectPath), this,
                            QDBusConnection::ExportScriptableSlots))
        return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(
            QString::fromLatin1(BusNames::kService),
            replaceable ? QDBusConnectionInterface::DontQueueService
                        : QDBusConnectionInterface::ReplaceExistingService,
            replaceable ? QDBusConnectionInterface::AllowReplacement
                        : QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return false;
    openLeftLinks();
    bus.connect(QString(), u"/org/gtk/gio/DesktopAppInfo"_s, u"org.gtk.gio.DesktopAppInfo"_s,
                u"Launched"_s, this, SLOT(noteGioLaunch(QDBusMessage)));
    if (!m_portalOwnerWatch) {
        m_portalOwnerWatch =
            new QDBusServiceWatcher(QString::fromLatin1(kPortalService), bus,
                                    QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_portalOwnerWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this] { m_portalOwner.reset(); });
    }
    if (!m_portal) {
        m_portal = new PortalWatch(this);
        connect(m_portal, &PortalWatch::openRequested, this, &LinkService::notePortalRequest);
        m_portal->start();
    }
    return true;
}

void LinkService::openLeftLinks()
{
    qsizetype expired = 0;
    const QList<LinkJournal::Left> left = LinkJournal::adoptLeft(&expired);
    if (expired > 0)
        SystemLog::write(u"Corvane: %1 links not opened: the instance that accepted them ended "
                         u"more than %2 seconds ago"_s.arg(expired)
                             .arg(LinkJournal::kMaxAgeMs / 1000));
    for (const LinkJournal::Left& request : left) {
        // Within the bounds of any request: a journal is outside input once its instance is gone.
        if (const std::optional<QString> reason = beyondBounds(request.links)) {
            SystemLog::write(u"Corvane: refused %1 links left by an instance that ended: "_s.arg(
                                 request.links.size()) +
                             *reason);
            for (qsizetype index = 0; index < request.links.size(); ++index)
                LinkClaim::take(request.name, std::size_t(index));
            LinkJournal::finish(request.name, request.links.size());
            continue;
        }
        Q_EMIT linksReceived();
        m_dispatcher.submit(request.links, nullptr, QString(), request.name, false, true);
    }
}

void LinkService::notePortalRequest(const QString& sender, const QString& uri, qint64 pid)
{
    const qint64 now = LinkForwarder::now();
    m_portalRequests.removeIf(
        [now](const PortalRequest& request) { return now - request.at > kPortalRequestMs; });
    if (m_portalRequests.size() >= kMaximumPortalRequests)
        m_portalRequests.removeFirst();
    // Read now: the caller may be gone by the time the portal passes the link on. (Its process
    // is the watch's to ask for: by the time this runs, a short-lived caller has left the bus.)
    std::shared_ptr<const SourceEvidence> evidence;
    if (pid > 0)
        evidence = m_workspace.captureSource(pid, QString());
    // Another application's link: only its host is anyone's business.
    qCDebug(lcLinkSource, "portal request from %s (%lld) to open a link to %s",
            qUtf8Printable(sender), pid, qUtf8Printable(LinkText::read(uri).host()));
    m_portalRequests.append({uri, evidence, now});
    admitAwaited([&uri](const AwaitedRequest& request) {
        return request.awaits == AwaitedRequest::Awaits::PortalRequest &&
               request.uris.contains(uri);
    });
}

void LinkService::noteGioLaunch(const QDBusMessage& signal)
{
    // (ay desktop-file, s display, x pid, as uris, a{sv} extras)
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.size() < 3 || arguments.at(0).metaType().id() != QMetaType::QByteArray ||
        arguments.at(2).metaType().id() != QMetaType::LongLong)
        return;
    // A byte string with its terminating NUL.
    QByteArray entry = arguments.at(0).toByteArray();
    if (entry.endsWith('\0'))
        entry.chop(1);
    const qint64 pid = arguments.at(2).toLongLong();
    if (pid <= 1 || !isOwnEntry(QString::fromLocal8Bit(entry)))
        return;
    const qint64 now = LinkForwarder::now();
    m_gioLaunches.removeIf(
        [now](const GioLaunch& launch) { return now - launch.at > kGioLaunchMs; });
    if (m_gioLaunches.size() >= kMaximumGioLaunches)
        m_gioLaunches.removeFirst();
    // Read now: a program may exit as soon as it has asked.
    std::shared_ptr<const SourceEvidence> evidence;
    if (wantsSource()) {
        const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        const QDBusReply<uint> launcher = bus->servicePid(signal.service());
        const QDBusReply<uint> uid = bus->serviceUid(signal.service());
        if (launcher.isValid() && uid.isValid() && uid.value() == ::getuid())
            evidence = m_workspace.captureSource(launcher.value(), QString());
        qCDebug(lcLinkSource, "GIO in %s (%u) started Corvane as %lld",
                qUtf8Printable(signal.service()), launcher.isValid() ? launcher.value() : 0, pid);
    }
    m_gioLaunches.append({pid, signal.service(), evidence, now});
    admitAwaited([pid](const AwaitedRequest& request) {
        return request.awaits == AwaitedRequest::Awaits::GioLaunch && request.senderPid == pid;
    });
}

bool LinkService::wantsSource() const
{
    return m_dispatcher.decidesBySource() || lcLinkSource().isDebugEnabled();
}

bool LinkService::isOwnEntry(const QString& entry) const
{
    const std::optional<QString> own = m_workspace.ownApplicationId();
    return own && QFileInfo(entry).fileName() == *own + u".desktop"_s;
}

bool LinkService::awaitsGioLaunch(qint64 senderPid) const
{
    const std::optional<QString> entry = m_workspace.gioLaunchedEntry(senderPid);
    return entry && isOwnEntry(*entry);
}

bool LinkService::awaitsPortalRequest(const QStringList& uris, qint64 senderPid,
                                      const QString& busSender) const
{
    if (busSender.isEmpty() || !m_portal || !m_portal->isWatching())
        return false;
    const qint64 now = LinkForwarder::now();
    const bool seen = std::any_of(m_portalRequests.cbegin(), m_portalRequests.cend(),
                                  [&](const PortalRequest& r) {
                                      return now - r.at <= kPortalRequestMs && uris.contains(r.uri);
                                  });
    if (seen)
        return false;
    // The portal may call from a connection of its own other than its name's.
    const PortalOwner portal = portalOwner();
    return !portal.name.isEmpty() && (portal.name == busSender || portal.pid == senderPid);
}

LinkService::PortalOwner LinkService::portalOwner() const
{
    if (m_portalOwner)
        return *m_portalOwner;
    PortalOwner owner;
    if (const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface()) {
        const QDBusReply<QString> name = bus->serviceOwner(QString::fromLatin1(kPortalService));
        const QDBusReply<uint> pid =
            name.isValid() ? bus->servicePid(name.value()) : QDBusReply<uint>();
        owner = {name.isValid() ? name.value() : QString(), pid.isValid() ? pid.value() : 0};
    }
    // Kept while a watcher tells when the name changes hands.
    if (m_portalOwnerWatch)
        m_portalOwner = owner;
    return owner;
}

void LinkService::await(AwaitedRequest::Awaits awaits, const QStringList& uris,
                        const QVariantMap& platformData, qint64 senderPid, const QString& busSender,
                        const std::string& claim, const std::function<void(Answer)>& answered)
{
    const quint64 id = ++m_awaitedSerial;
    m_awaited.append({id, awaits, uris, platformData, senderPid, busSender, claim, answered});
    QTimer::singleShot(kAwaitMs, this, [this, id] {
        admitAwaited([id](const AwaitedRequest& request) { return request.id == id; });
    });
}

void LinkService::admitAwaited(const std::function<bool(const AwaitedRequest&)>& which)
{
    const auto found = std::find_if(m_awaited.cbegin(), m_awaited.cend(), which);
    if (found == m_awaited.cend())
        return;
    // Taken once control is back in the event loop: out of the delivery of the signal that named
    // it, where the bus message at hand would be the signal's.
    QMetaObject::invokeMethod(
        this, [this, id = found->id] { admitAwaited(id); }, Qt::QueuedConnection);
}

void LinkService::admitAwaited(quint64 id)
{
    const auto found =
        std::find_if(m_awaited.begin(), m_awaited.end(),
                     [id](const AwaitedRequest& request) { return request.id == id; });
    if (found == m_awaited.end())
        return;
    const AwaitedRequest request = std::move(*found);
    m_awaited.erase(found);
    admit(request.uris, request.platformData, request.senderPid, request.busSender, request.claim,
          takeGioLaunch(request.senderPid), request.answered);
}

std::optional<LinkService::GioLaunch> LinkService::takeGioLaunch(qint64 pid)
{
    const qint64 now = LinkForwarder::now();
    std::optional<GioLaunch> found;
    for (const GioLaunch& launch : std::as_const(m_gioLaunches)) {
        if (launch.pid != pid || now - launch.at > kGioLaunchMs)
            continue;
        // Two programs that say they started the same process: neither is certain.
        if (found && found->launcher != launch.launcher)
            found = GioLaunch{pid, QString(), nullptr, now};
        else if (!found)
            found = launch;
    }
    m_gioLaunches.removeIf([pid](const GioLaunch& launch) { return launch.pid == pid; });
    return found;
}

bool LinkService::fromPortal(qint64 senderPid, const QString& busSender, const QString& launcher)
{
    const PortalOwner portal = portalOwner();
    if (portal.name.isEmpty())
        return false;
    if ((!busSender.isEmpty() && portal.name == busSender) || portal.name == launcher)
        return true;
    // The portal's own process, through a connection other than its name's. Where Corvane's
    // entry is not D-Bus activatable (a tree build's), the portal starts a
    // forwarder, which calls from the portal's own unit. Where GIO's word of that launch did not
    // come, nowhere else does it show that the portal started the sender. (Another user's
    // processes are never read, so theirs share nothing.)
    return portal.pid > 0 &&
           (portal.pid == senderPid || m_workspace.shareOwnUnit(senderPid, portal.pid));
}

std::shared_ptr<const SourceEvidence> LinkService::portalSource(const QStringList& texts,
                                                                qint64 senderPid,
                                                                const QString& busSender,
                                                                const QString& launcher)
{
    const qint64 now = LinkForwarder::now();
    const auto asked = [&](const PortalRequest& request) {
        return now - request.at <= kPortalRequestMs && texts.contains(request.uri);
    };
    if (std::none_of(m_portalRequests.cbegin(), m_portalRequests.cend(), asked) ||
        !fromPortal(senderPid, busSender, launcher))
        return nullptr;
    std::shared_ptr<const SourceEvidence> found;
    int matches = 0;
    for (const PortalRequest& request : std::as_const(m_portalRequests)) {
        if (!asked(request))
            continue;
        if (matches++ > 0 && (!found || !request.evidence || found->pid != request.evidence->pid))
            return nullptr; // two processes asked for it: neither is certain
        found = request.evidence;
    }
    m_portalRequests.removeIf(
        [&texts](const PortalRequest& request) { return texts.contains(request.uri); });
    return found;
}

std::optional<qint64> LinkService::checkedSender()
{
    const std::optional<qint64> pid = BusPeer::sameUserSender(connection(), message());
    if (!pid)
        sendErrorReply(QDBusError::AccessDenied, u"Only the session's own user may call this"_s);
    return pid;
}

std::optional<QString> LinkService::beyondBounds(const QStringList& uris) const
{
    if (uris.size() > kMaxLinks)
        return u"more than %1 links in one request"_s.arg(kMaxLinks);
    qsizetype characters = 0;
    for (const QString& uri : uris)
        characters += uri.size();
    if (characters > kMaxRequestCharacters)
        return u"more than %1 characters of links in one request"_s.arg(kMaxRequestCharacters);
    // Those of the requests that wait count too: they are handed on once their wait ends.
    qsizetype waiting = 0;
    for (const AwaitedRequest& request : m_awaited)
        waiting += request.uris.size();
    if (m_dispatcher.pendingLinks() + waiting + uris.size() > kMaxPendingLinks)
        return u"more than %1 links waiting to open"_s.arg(kMaxPendingLinks);
    return std::nullopt;
}

std::optional<std::string> LinkService::claimOf(const QVariantMap& platformData)
{
    const QVariant claim = platformData.value(QString::fromLatin1(LinkClaim::kPlatformKey));
    if (claim.isValid()) {
        const std::string name =
            claim.metaType().id() == QMetaType::QString ? claim.toString().toStdString() : "";
        return LinkClaim::isName(name) ? std::optional(name) : std::nullopt;
    }
    // No claim: the deadline decides. A time that cannot be the forwarder's is no deadline.
    const QVariant sentAt = platformData.value(QString::fromLatin1(LinkForwarder::kSentAtKey));
    if (sentAt.metaType().id() != QMetaType::LongLong)
        return std::string();
    const qint64 sent = sentAt.toLongLong();
    const qint64 now = LinkForwarder::now();
    if (sent < 0 || sent > now || now - sent <= LinkForwarder::kExpiryMs)
        return std::string();
    return std::nullopt;
}

bool LinkService::claimsHere(const std::string& claim, qsizetype count)
{
    // The forwarder lays all of them down before it sends, and until it is answered takes them
    // back only in order from the first: the first tells for every link, without a look at each
    // before the answer (the dispatcher looks at each as its turn comes).
    return count == 0 || LinkClaim::isOpen(claim, 0);
}

bool LinkService::isFresh(const QVariantMap& platformData)
{
    // A request without the forwarder's time was made as it came (a desktop's own call).
    const QVariant sentAt = platformData.value(QString::fromLatin1(LinkForwarder::kSentAtKey));
    if (sentAt.metaType().id() != QMetaType::LongLong)
        return true;
    // Compared without a subtraction that a time far off (the caller's to choose) overflows.
    const qint64 sent = sentAt.toLongLong();
    const qint64 now = LinkForwarder::now();
    return sent >= 0 && sent <= now && now - sent <= kHeldKeysMs;
}

void LinkService::Open(const QStringList& uris, const QVariantMap& platformData)
{
    const std::optional<qint64> senderPid = checkedSender();
    if (!senderPid)
        return;
    setDelayedReply(true);
    accept(uris, platformData, *senderPid,
           [bus = connection(), call = message()](Answer answer) mutable {
               if (answer == Answer::Refused)
                   bus.send(call.createErrorReply(QString::fromLatin1(LinkForwarder::kRefusedError),
                                                  u"The request is beyond the bounds"_s));
               else if (answer == Answer::Expired)
                   // The forwarder routes these links itself: they must not open twice.
                   bus.send(call.createErrorReply(QString::fromLatin1(LinkForwarder::kExpiredError),
                                                  u"The request came too late"_s));
               else if (answer == Answer::ClaimsElsewhere)
                   bus.send(call.createErrorReply(
                       QString::fromLatin1(LinkClaim::kNotFoundError),
                       u"The request's claims are not in this instance's runtime directory"_s));
               else
                   bus.send(call.createReply());
           });
}

void LinkService::accept(const QStringList& uris, const QVariantMap& platformData, qint64 senderPid,
                         const std::function<void(Answer)>& answered)
{
    if (const std::optional<QString> reason = beyondBounds(uris)) {
        SystemLog::write(u"Corvane: refused %1 links: "_s.arg(uris.size()) + *reason);
        return answered(Answer::Refused);
    }
    const std::optional<std::string> claim = claimOf(platformData);
    if (!claim)
        return answered(Answer::Expired);
    // Claims laid down in another runtime directory than this instance's: none of the links
    // could ever be taken here, so the forwarder opens them.
    if (!claim->empty() && !claimsHere(*claim, uris.size()))
        return answered(Answer::ClaimsElsewhere);
    std::optional<GioLaunch> launch = takeGioLaunch(senderPid);
    const QString busSender = calledFromDBus() ? message().service() : QString();
    // What alone names the program a request comes from can come a moment after the request,
    // through another connection: GIO's word of the forwarder it started (a forwarder's socket
    // can be quicker than the bus), or the watch's report of the application that asked the
    // desktop portal for the link the portal now passes on. Such a request waits for it, a
    // moment at most.
    if (!launch && m_awaited.size() < kMaximumAwaited && wantsSource()) {
        if (busSender.isEmpty() && awaitsGioLaunch(senderPid))
            return await(AwaitedRequest::Awaits::GioLaunch, uris, platformData, senderPid,
                         busSender, *claim, answered);
        if (awaitsPortalRequest(uris, senderPid, busSender))
            return await(AwaitedRequest::Awaits::PortalRequest, uris, platformData, senderPid,
                         busSender, *claim, answered);
    }
    admit(uris, platformData, senderPid, busSender, *claim, std::move(launch), answered);
}

void LinkService::admit(const QStringList& uris, const QVariantMap& platformData, qint64 senderPid,
                        const QString& busSender, const std::string& claim,
                        std::optional<GioLaunch> launch,
                        const std::function<void(Answer)>& answered)
{
    const QString activationToken =
        checkedToken(platformString(platformData, u"activation-token"_s));
    const QString startupId = checkedToken(platformString(platformData, u"desktop-startup-id"_s));
    // What names the source is read while the caller, waiting for the answer, keeps it alive; a
    // link the desktop portal passes on comes from the application that asked the portal; a
    // forwarder that GIO started detached from a program has that program as its source. Where
    // no rule asks for it and nobody logs it, it is not read at all.
    std::shared_ptr<const SourceEvidence> evidence;
    const bool wanted = wantsSource();
    if (wanted)
        evidence = portalSource(uris, senderPid, busSender, launch ? launch->launcher : QString());
    if (wanted && !evidence && busSender.isEmpty() && fromPortal(senderPid, busSender, QString()))
        return answered(Answer::OverBus);
    if (wanted && !evidence && launch)
        evidence = launch->evidence;
    if (wanted && !evidence)
        evidence =
            m_workspace.captureSource(senderPid, startupId.isEmpty() ? activationToken : startupId);
    // Without a forwarder that opens what this instance leaves, the links are kept on disk until
    // their browsers start, for the next instance should this one end first.
    std::string name = claim;
    bool journaled = false;
    if (name.empty() && !uris.isEmpty()) {
        if (const std::optional<std::string> written = LinkJournal::write(uris)) {
            name = *written;
            journaled = true;
        }
    }
    // The links go to the dispatcher first, so that the first browser can start before the
    // caller is answered.
    Q_EMIT linksReceived();
    m_dispatcher.submit(uris, std::move(evidence),
                        activationToken.isEmpty() ? startupId : activationToken, name,
                        isFresh(platformData), journaled);
    answered(Answer::Accepted);
}

void LinkService::openLinks(const QStringList& texts, qint64 sourcePid,
                            const QString& activationToken, const QString& startupId)
{
    Q_EMIT linksReceived();
    m_dispatcher.submit(texts, m_workspace.captureSource(sourcePid, startupId), activationToken);
}

void LinkService::Activate(const QVariantMap&)
{
    if (const std::optional<qint64> pid = checkedSender())
        Q_EMIT activationRequested(*pid);
}

void LinkService::ActivateAction(const QString&, const QVariantList&, const QVariantMap&)
{
    if (checkedSender())
        sendErrorReply(QDBusError::NotSupported, u"Corvane has no actions"_s);
}
