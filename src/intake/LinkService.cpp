#include "intake/LinkService.h"

#include "intake/BusNames.h"
#include "intake/BusPeer.h"
#include "intake/LinkForwarder.h"
#include "intake/PortalWatch.h"
#include "intake/Router.h"
#include "model/StoreOwner.h"
#include "workspace/Workspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Each link and the application it is routed as clicked in (the workspace logs the evidence).
Q_LOGGING_CATEGORY(lcLinkSource, "corvane.source", QtWarningMsg)

namespace {

// How long after an application asked the portal to open a link the portal's request for it is
// taken as that application's, and how many such requests are kept.
constexpr qint64 kPortalRequestMs = 10000;
constexpr qsizetype kMaximumPortalRequests = 64;

QString platformString(const QVariantMap& platformData, const QString& key)
{
    const QVariant value = platformData.value(key);
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

LinkService::LinkService(Workspace& workspace, StoreOwner& stores, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_stores(stores)
{}

bool LinkService::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object first, so a call queued for the name during activation finds it.
    if (!bus.registerObject(QString::fromLatin1(BusNames::kObjectPath), this,
                            QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(QString::fromLatin1(BusNames::kService)))
        return false;
    m_portal = new PortalWatch(this);
    connect(m_portal, &PortalWatch::openRequested, this, &LinkService::notePortalRequest);
    m_portal->start();
    return true;
}

void LinkService::notePortalRequest(const QString& sender, const QString& uri)
{
    const qint64 now = LinkForwarder::now();
    m_portalRequests.removeIf(
        [now](const PortalRequest& request) { return now - request.at > kPortalRequestMs; });
    if (m_portalRequests.size() >= kMaximumPortalRequests)
        m_portalRequests.removeFirst();
    // Resolved now: the caller may be gone by the time the portal passes the link on.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusReply<uint> pid = bus.interface()->servicePid(sender);
    const QDBusReply<uint> uid = bus.interface()->serviceUid(sender);
    std::optional<RunningApplication> source;
    if (pid.isValid() && uid.isValid() && uid.value() == ::getuid())
        source = m_workspace.sourceApplication(pid.value(), QString());
    qCDebug(lcLinkSource, "portal request from %s (%u) to open %s: %s", qUtf8Printable(sender),
            pid.isValid() ? pid.value() : 0, qUtf8Printable(uri),
            source && source->applicationId ? qUtf8Printable(*source->applicationId)
                                            : "no application");
    m_portalRequests.append({uri, source, now});
}

std::optional<RunningApplication> LinkService::portalSource(const QStringList& texts)
{
    if (m_portalRequests.isEmpty() || texts.isEmpty())
        return std::nullopt;
    const QDBusReply<QString> portal =
        connection().interface()->serviceOwner(u"org.freedesktop.portal.Desktop"_s);
    if (!portal.isValid() || portal.value() != message().service())
        return std::nullopt;
    const qint64 now = LinkForwarder::now();
    std::optional<RunningApplication> found;
    int matches = 0;
    for (const PortalRequest& request : std::as_const(m_portalRequests)) {
        if (now - request.at > kPortalRequestMs || !texts.contains(request.uri))
            continue;
        if (matches++ > 0 &&
            (!found || !request.source || found->applicationId != request.source->applicationId))
            return std::nullopt; // two applications asked for it: neither is certain
        found = request.source;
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

void LinkService::Open(const QStringList& uris, const QVariantMap& platformData)
{
    const std::optional<qint64> senderPid = checkedSender();
    if (!senderPid)
        return;
    const QVariant sentAt = platformData.value(QString::fromLatin1(LinkForwarder::kSentAtKey));
    if (sentAt.metaType().id() == QMetaType::LongLong &&
        LinkForwarder::now() - sentAt.toLongLong() > LinkForwarder::kExpiryMs) {
        // Too late: the forwarder routes these links itself, so they must not open twice.
        sendErrorReply(QString::fromLatin1(LinkForwarder::kExpiredError),
                       u"The request came too late"_s);
        return;
    }
    const QString activationToken = platformString(platformData, u"activation-token"_s);
    const QString startupID = platformString(platformData, u"desktop-startup-id"_s);
    openLinks(uris, *senderPid, activationToken.isEmpty() ? startupID : activationToken,
              startupID.isEmpty() ? activationToken : startupID);
}

void LinkService::openLinks(const QStringList& texts, qint64 sourcePid,
                            const QString& activationToken, const QString& startupID)
{
    Q_EMIT linksReceived();
    // The sender, or the application above it when the sender only passes links on (xdg-open,
    // a forwarding `corvane URL`), is the source. Resolve it while the processes that carry it
    // are still alive, answer, then route.
    std::optional<RunningApplication> source;
    if (calledFromDBus())
        source = portalSource(texts);
    if (!source && sourcePid > 0)
        source = m_workspace.sourceApplication(sourcePid, startupID);
    if (calledFromDBus()) {
        setDelayedReply(true);
        connection().send(message().createReply());
    }
    for (const QString& text : texts) {
        const LinkText link = Router::parseLink(text);
        qCDebug(lcLinkSource, "%s: from %s", qUtf8Printable(link.excerpt()),
                source && source->applicationId ? qUtf8Printable(*source->applicationId)
                                                : "no application");
        Router::open(m_stores.store(), link, source, activationToken);
    }
}

void LinkService::Activate(const QVariantMap&)
{
    if (checkedSender())
        Q_EMIT activationRequested();
}

void LinkService::ActivateAction(const QString&, const QVariantList&, const QVariantMap&)
{
    if (checkedSender())
        sendErrorReply(QDBusError::NotSupported, u"Corvane has no actions"_s);
}
