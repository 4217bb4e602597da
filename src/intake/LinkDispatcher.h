// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/BrowserScan.h"
#include "workspace/RunningApplication.h"
#include "workspace/SourceEvidence.h"

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class StoreOwner;
class Workspace;

// Each link and the application it is routed as clicked in, "corvane.source" (corvane --verbose;
// the workspace logs the evidence).
Q_DECLARE_LOGGING_CATEGORY(lcLinkSource)

// Takes the links the instance has accepted to their browsers without holding up the main thread,
// which must stay free to answer the next caller at once.
//
// On a thread of its own, one request after the other, it names the application each request
// came from (which may mean indexing the installed entries) and, until the Store exists (once:
// the requests behind the first answer wait for it) or when the installed applications change,
// asks the workspace about browsers; a request with neither to do, and none before it on that
// thread, skips it. On the main thread it
// then routes each link with the Store as it is at that moment and hands it to the workspace:
// at most kInFlight launches at a time, and kTurn links of a request before the next request's
// turn, so a huge request never keeps a later click waiting for long. Links of one request, and
// requests in the order they came, are handed on in that order.
//
// Where no thread can be made, the work is done on the main thread. Destroying the dispatcher
// hands every accepted link on first.
class LinkDispatcher final : public QObject {
    Q_OBJECT

public:
    static constexpr int kInFlight = 16;
    static constexpr int kTurn = 8;

    // What the thread does first: readies the workspace for the first request (WarmUp), or
    // makes the Store before that, for links already on their way (MakeStore).
    enum class Start { WarmUp, MakeStore };

    LinkDispatcher(Workspace& workspace, StoreOwner& stores, Start start = Start::WarmUp,
                   QObject* parent = nullptr);
    ~LinkDispatcher() override;

    // Routes `links` (the texts a caller sent), clicked in the application `evidence` names.
    // With `claim`, a forwarded or journaled request's, a link is opened only when its claim is
    // taken, which happens as its browser starts (a link waiting for its launch stays claimable;
    // see Workspace::open); one whose claim is gone by its turn is passed over.
    // `fresh`: the request was made a moment ago, so the keys held now are the ones held as it
    // was made; they are read then, once, where a key held asks (LinkOptions::askKey). A request
    // a journal left is none.
    // `journaled`: the claims are the instance's own, laid down with a journal of the links
    // (LinkJournal), which is removed once they have all been handed on and taken.
    void submit(const QStringList& links, std::shared_ptr<const SourceEvidence> evidence,
                const QString& activationToken, const std::string& claim = {}, bool fresh = true,
                bool journaled = false);
    // Asks the workspace about browsers again and publishes the answers through the Store.
    void refreshStore();
    // Links accepted and not yet handed to the workspace.
    qsizetype pendingLinks() const { return m_pendingLinks; }
    // Whether the decision on links that come now may turn on the application they came from:
    // until the Store is made, or while it holds an app rule.
    bool decidesBySource() const;

Q_SIGNALS:
    // The Store is made and a request's links are routed next: a choice one of them asks for is
    // requested meanwhile (LinkHandling::choiceRequested).
    void requestRouting();

private:
    struct Request {
        QStringList links;
        qsizetype next = 0;
        std::optional<RunningApplication> source;
        QString activationToken;
        std::string claim;
        // The modifier keys held as it arrived, when read.
        std::optional<Qt::KeyboardModifiers> heldKeys;
        // Held until every link of a journaled request has been handed on and launched.
        std::shared_ptr<const void> journal;
    };
    // Runs `job` on the dispatcher's thread, in order, or here when there is none.
    void post(std::function<void()> job);
    void work();
    // The thread's: the answer the Store is to be made from, unless one is made or on its way.
    std::optional<BrowserScan> scanForStore();
    void makeStore();
    // Main thread: the request, its source named, joins the ones being handed on.
    void accept(Request request, const std::optional<BrowserScan>& scan);
    void pump();
    void handOn(Request& request);

    Workspace& m_workspace;
    StoreOwner& m_stores;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
    std::atomic<bool> m_storeMade = false;
    // The thread's: an answer that makes the Store is on its way to the main thread, so the
    // requests after it need none of their own.
    bool m_storeScanned = false;

    // Main thread only.
    std::deque<Request> m_requests;
    int m_turnUsed = 0;
    int m_inFlight = 0;
    qsizetype m_pendingLinks = 0;
    // Requests and refreshes on the thread that have not come back to this one.
    int m_onThread = 0;
    // Completions find the dispatcher through it, on the main thread, while it lives.
    std::shared_ptr<LinkDispatcher*> m_self;
};
