#pragma once

#include "workspace/RunningApplication.h"

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class PortalWatch;
class StoreOwner;
class Workspace;

// org.freedesktop.Application on the session bus: how links clicked anywhere in the session, and
// requests to show the window, reach the running instance.
//
// Open's sender is where the links come from: its process, or the first one above it that does
// more than pass links on, is resolved to an application before the call is answered, so the
// processes in between stay alive until then. No caller can name another source. Callers that
// are not the session's own user are refused. The links then go to the Router, in order.
//
// A link the desktop portal passes on is routed as clicked in the application that asked the
// portal to open it (PortalWatch), when exactly one did in the seconds before; else with none.
class LinkService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    LinkService(Workspace& workspace, StoreOwner& stores, QObject* parent = nullptr);

    // Exports the interface and takes the bus name. False when another instance owns it.
    bool registerOnSessionBus();

    // Routes each text that parses as a link, in order, as clicked in the process `sourcePid`
    // (none for 0 or below), or where its chain was cut, in the process the X11 `startupID`
    // names. Emits linksReceived() first, even when none of them parses.
    void openLinks(const QStringList& texts, qint64 sourcePid, const QString& activationToken,
                   const QString& startupID = QString());

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

Q_SIGNALS:
    // Links arrived (before they are routed).
    void linksReceived();
    // A caller asked for the settings window.
    void activationRequested();

private:
    // A request some application made to the desktop portal, with the source resolved then.
    struct PortalRequest {
        QString uri;
        std::optional<RunningApplication> source;
        qint64 at = 0;
    };

    // The sender's process, when it is the session's own user; refuses the call otherwise.
    std::optional<qint64> checkedSender();
    void notePortalRequest(const QString& sender, const QString& uri);
    // When this call comes from the desktop portal: the one application that asked the portal to
    // open `texts` a moment ago. Nothing when none did, or more than one.
    std::optional<RunningApplication> portalSource(const QStringList& texts);

    Workspace& m_workspace;
    StoreOwner& m_stores;
    PortalWatch* m_portal = nullptr;
    QList<PortalRequest> m_portalRequests;
};
