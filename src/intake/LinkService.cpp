#include "intake/LinkService.h"

#include "intake/BusNames.h"
#include "intake/BusPeer.h"
#include "intake/LinkForwarder.h"
#include "intake/Router.h"
#include "model/StoreOwner.h"
#include "workspace/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace {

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
    return bus.registerService(QString::fromLatin1(BusNames::kService));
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
    QString token = platformString(platformData, u"activation-token"_s);
    if (token.isEmpty())
        token = platformString(platformData, u"desktop-startup-id"_s);
    openLinks(uris, *senderPid, token);
}

void LinkService::openLinks(const QStringList& texts, qint64 sourcePid,
                            const QString& activationToken)
{
    Q_EMIT linksReceived();
    // The sender, or the application above it when the sender only passes links on (xdg-open,
    // a forwarding `corvane URL`), is the source. Resolve it while the processes that carry it
    // are still alive, answer, then route.
    std::optional<RunningApplication> source;
    if (sourcePid > 0)
        source = m_workspace.runningApplication(sourcePid);
    if (calledFromDBus()) {
        setDelayedReply(true);
        connection().send(message().createReply());
    }
    for (const QString& text : texts)
        Router::open(m_stores.store(), Router::parseLink(text), source, activationToken);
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
