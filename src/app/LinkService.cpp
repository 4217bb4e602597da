#include "app/LinkService.h"

#include "app/AppDelegate.h"
#include "app/BusNames.h"
#include "app/BusPeer.h"
#include "app/LinkForwarder.h"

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

LinkService::LinkService(AppDelegate& delegate) : QObject(&delegate), m_delegate(delegate) {}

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
    // The sender, or the application above it when the sender only passes links on (xdg-open,
    // a forwarding `corvane URL`), is the source. Resolve it while the processes that carry it
    // are still alive, answer, then route.
    const std::optional<RunningApplication> source = m_delegate.sourceApplication(*senderPid);
    setDelayedReply(true);
    connection().send(message().createReply());
    QString token = platformString(platformData, u"activation-token"_s);
    if (token.isEmpty())
        token = platformString(platformData, u"desktop-startup-id"_s);
    m_delegate.openLinks(uris, source, token);
}

void LinkService::Activate(const QVariantMap&)
{
    if (checkedSender())
        m_delegate.showWindow();
}

void LinkService::ActivateAction(const QString&, const QVariantList&, const QVariantMap&)
{
    if (checkedSender())
        sendErrorReply(QDBusError::NotSupported, u"Corvane has no actions"_s);
}
