// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/LinkDispatcher.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <string>

class PortalWatch;
class QDBusServiceWatcher;
class StoreOwner;
class Workspace;

// org.freedesktop.Application on the session bus: how links clicked anywhere in the session, and
// requests to show the window, reach the running instance. A forwarder's request that comes over
// the instance's own socket (LinkSocket) is taken the same way (accept()).
//
// Open's sender is where the links come from. Before the call is answered, which keeps the
// processes between the application and the call alive until then, the service reads what tells
// the application (its process, or the first one above it that does more than pass links on).
// Each link of a forwarded request opens on the side that takes its claim (LinkClaim); a request
// with a claim that is none, or without claims that came after the forwarder's deadline, is
// refused so that its links open once. Everything
// slow (naming the application, making the Store, launching) comes after the answer, off the main
// thread (LinkDispatcher), so a caller is always answered at once. No caller can name another
// source. Callers that are not the session's own user are refused, and so is a request beyond
// the bounds below.
//
// Where Corvane's entry is not D-Bus activatable (a tree build's), GIO starts the forwarder of a
// program's click detached from the program, and tells the bus so (the signal
// org.gtk.gio.DesktopAppInfo.Launched, from the program's own connection, naming the process it
// started): the program that sent it is then the source of the forwarder's links.
//
// A link the desktop portal passes on, itself or through a forwarder it started, is routed as
// clicked in the application that asked the portal to open it (PortalWatch), when exactly one
// did in the seconds before; else with none.
class LinkService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // At most this many links in one request, of this many characters in all, and this many
    // accepted and not yet handed on.
    static constexpr qsizetype kMaxLinks = 10000;
    static constexpr qsizetype kMaxRequestCharacters = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxPendingLinks = 50000;
    // An activation token longer than this, or with other than printable ASCII, is dropped.
    static constexpr qsizetype kMaxTokenLength = 4096;
    // The keys held are read for a request that came within this long of being sent: later,
    // they need not be the ones held as the link was clicked.
    static constexpr qint64 kHeldKeysMs = 1000;

    // `start`: see LinkDispatcher::Start.
    LinkService(Workspace& workspace, StoreOwner& stores,
                LinkDispatcher::Start start = LinkDispatcher::Start::WarmUp,
                QObject* parent = nullptr);
    // Takes the requests still waiting for what names their source: none is left behind.
    ~LinkService() override;

    // Exports the interface and takes the bus name, from an instance that allows it to be taken
    // over. With `replaceable`, an instance that takes the name with `replaceable` false takes
    // it over. False when another instance owns it for good.
    bool registerOnSessionBus(bool replaceable = false);

    // Routes each text that parses as a link, in order, as clicked in the process `sourcePid`
    // (none for 0 or below), or where its chain was cut, in the process the X11 `startupId`
    // names, after this call returns. Emits linksReceived() first, even when none of them parses.
    void openLinks(const QStringList& texts, qint64 sourcePid, const QString& activationToken,
                   const QString& startupId = QString());
    enum class Answer { Accepted, Refused, Expired, ClaimsElsewhere, OverBus };
    // Takes a request from the process `senderPid` (checked to be the session's own user's),
    // from Open or from the instance's socket alike. Refused beyond the bounds (and logged);
    // Expired when it is not this instance's to take, ClaimsElsewhere when its claims are not
    // where this instance looks (another runtime directory): either way the forwarder opens the
    // links itself. OverBus, for a request that did not come over the bus, from a forwarder the
    // desktop portal started whose links the portal's own request (seen on the bus by
    // PortalWatch) has not been seen for yet: sent again over the bus, it comes as it always
    // did, after the portal's. Else Accepted: the source is read, a request without claims gets
    // claims and a journal of its own (LinkJournal) where the runtime directory can hold them,
    // the links are handed on, and only then is the caller answered. `answered` is called once
    // with the answer, before this returns or, for a request from a forwarder GIO started whose
    // launch GIO has not told the bus of yet, within a moment.
    void accept(const QStringList& uris, const QVariantMap& platformData, qint64 senderPid,
                const std::function<void(Answer)>& answered);
    // Asks the workspace about browsers again, off the main thread, and publishes the answers.
    void refreshStore() { m_dispatcher.refreshStore(); }

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

private Q_SLOTS:
    // org.gtk.gio.DesktopAppInfo.Launched: a program's GIO started the process of a desktop
    // entry; when the entry is Corvane's, what names that program is read at once.
    void noteGioLaunch(const QDBusMessage& signal);

Q_SIGNALS:
    // Links arrived (before they are routed).
    void linksReceived();
    // The Store is made and the links of a request are routed next, on this thread, before
    // control returns to the event loop.
    void linksRouting();
    // A caller, the process `callerPid` (0 when unknown), asked for the settings window.
    void activationRequested(qint64 callerPid);

private:
    // A request some application made to the desktop portal, with what named its source then.
    struct PortalRequest {
        QString uri;
        std::shared_ptr<const SourceEvidence> evidence;
        qint64 at = 0;
    };

    // A program's GIO that started a forwarder, from the signal GIO sends as it does.
    struct GioLaunch {
        qint64 pid = 0;   // the forwarder's process
        QString launcher; // the bus name of the program that started it
        std::shared_ptr<const SourceEvidence> evidence;
        qint64 at = 0;
    };

    // The sender's process, when it is the session's own user; refuses the call otherwise.
    std::optional<qint64> checkedSender();
    // Why a request is refused for its size, or nothing.
    std::optional<QString> beyondBounds(const QStringList& uris) const;
    // The name of a forwarded request's claims (empty for a request without), or nothing when
    // the request is not this instance's to take: a claim that is none, or one that came after
    // the forwarder's deadline.
    static std::optional<std::string> claimOf(const QVariantMap& platformData);
    // Whether the request was sent within kHeldKeysMs, or says nothing of when it was sent.
    static bool isFresh(const QVariantMap& platformData);
    // Opens what instances that have ended left of the requests they journaled.
    void openLeftLinks();
    // Whether the claims of a request of `count` links can be found here, none taken yet.
    static bool claimsHere(const std::string& claim, qsizetype count);
    void notePortalRequest(const QString& sender, const QString& uri, qint64 pid);
    // The GIO launch that started the process `pid`, taken from those noted; nothing for none.
    std::optional<GioLaunch> takeGioLaunch(qint64 pid);
    // A request that waits for what names its source.
    struct AwaitedRequest {
        enum class Awaits {
            GioLaunch,     // GIO's word of the launch of the forwarder that sent it
            PortalRequest, // the watch's report of the application that asked the portal
        };
        quint64 id = 0;
        Awaits awaits = Awaits::GioLaunch;
        QStringList uris;
        QVariantMap platformData;
        qint64 senderPid = 0;
        QString busSender;
        std::string claim;
        std::function<void(Answer)> answered;
    };
    // Whether GIO started the process `senderPid` itself as Corvane's entry (its launch
    // variables name it), so that GIO's word of the launch is due.
    bool awaitsGioLaunch(qint64 senderPid) const;
    // Whether what names a request's source is read at all: a rule asks for it, or it is logged.
    bool wantsSource() const;
    // Whether `entry`, a desktop entry's file name or path, is Corvane's own.
    bool isOwnEntry(const QString& entry) const;
    // Whether the bus client `busSender`, the process `senderPid`, is the desktop portal, which
    // passes on `uris` before the watch has reported who asked it to.
    bool awaitsPortalRequest(const QStringList& uris, qint64 senderPid,
                             const QString& busSender) const;
    // Keeps a request until what it awaits comes, or kAwaitMs.
    void await(AwaitedRequest::Awaits awaits, const QStringList& uris,
               const QVariantMap& platformData, qint64 senderPid, const QString& busSender,
               const std::string& claim, const std::function<void(Answer)>& answered);
    // Takes the first waiting request `which` picks, once control is back in the event loop.
    void admitAwaited(const std::function<bool(const AwaitedRequest&)>& which);
    void admitAwaited(quint64 id);
    // The rest of accept(), for a request within the bounds whose claims are here (`claim`, empty
    // for none) from the bus client `busSender` (empty for one that came over the socket), whose
    // GIO launch, if any, is `launch`; `answered` is called with the answer.
    void admit(const QStringList& uris, const QVariantMap& platformData, qint64 senderPid,
               const QString& busSender, const std::string& claim, std::optional<GioLaunch> launch,
               const std::function<void(Answer)>& answered);
    // Whether a request from the process `senderPid` (the bus client `busSender`, empty for the
    // socket) comes from the desktop portal: from its bus name, or from a forwarder the portal
    // started (GIO's `launcher`, or one in the portal's own unit).
    bool fromPortal(qint64 senderPid, const QString& busSender, const QString& launcher);
    // When such a request comes from the desktop portal: what names the one application that
    // asked the portal to open `texts` a moment ago. Nothing when none did, or more than one.
    std::shared_ptr<const SourceEvidence> portalSource(const QStringList& texts, qint64 senderPid,
                                                       const QString& busSender,
                                                       const QString& launcher);

    Workspace& m_workspace;
    LinkDispatcher m_dispatcher;
    PortalWatch* m_portal = nullptr;
    // The desktop portal's bus name and process, asked of the bus once while the watch below
    // says it has not changed hands.
    struct PortalOwner {
        QString name; // empty when nobody owns it
        qint64 pid = 0;
    };
    PortalOwner portalOwner() const;
    QDBusServiceWatcher* m_portalOwnerWatch = nullptr;
    mutable std::optional<PortalOwner> m_portalOwner;
    QList<PortalRequest> m_portalRequests;
    QList<GioLaunch> m_gioLaunches;
    QList<AwaitedRequest> m_awaited;
    quint64 m_awaitedSerial = 0;
};
