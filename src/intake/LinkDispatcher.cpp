// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkDispatcher.h"

#include "intake/LinkClaim.h"
#include "intake/LinkJournal.h"
#include "intake/Router.h"
#include "model/Store.h"
#include "model/StoreOwner.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <system_error>

Q_LOGGING_CATEGORY(lcLinkSource, "corvane.source", QtWarningMsg)

LinkDispatcher::LinkDispatcher(Workspace& workspace, StoreOwner& stores, Start start,
                               QObject* parent)
    : QObject(parent), m_workspace(workspace), m_stores(stores),
      m_self(std::make_shared<LinkDispatcher*>(this))
{
    try {
        m_thread = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // post() then does the work on the main thread.
    }
    if (start == Start::MakeStore)
        makeStore();
    post([this] { m_workspace.prepare(); });
}

LinkDispatcher::~LinkDispatcher()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // What the thread finished and every accepted link go on before the dispatcher does.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_self.reset();
    for (Request& request : m_requests) {
        while (request.next < request.links.size())
            handOn(request);
    }
}

void LinkDispatcher::post(std::function<void()> job)
{
    if (!m_thread.joinable()) {
        job();
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void LinkDispatcher::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

void LinkDispatcher::submit(const QStringList& links,
                            std::shared_ptr<const SourceEvidence> evidence,
                            const QString& activationToken, const std::string& claim, bool fresh,
                            bool journaled)
{
    m_pendingLinks += links.size();
    // Read at once: later the user may have let go. Before the Store is made nobody knows
    // whether a key asks, so they are read then too.
    std::optional<Qt::KeyboardModifiers> heldKeys;
    if (fresh && (!m_stores.hasStore() ||
                  m_stores.store().linkHandling().options().askKey != LinkOptions::AskKey::None))
        heldKeys = m_workspace.heldModifiers();
    std::shared_ptr<const void> journal;
    if (journaled) {
        // Whatever holds it last, the request or a launch's completion, removes the journal.
        const auto finish = [claim, count = links.size()](const void*) {
            LinkJournal::finish(claim, count);
        };
        journal = std::shared_ptr<const void>(nullptr, finish);
    }
    // Nothing to name and nothing to ask the workspace, and no earlier request still on the
    // thread: the links are handed on here and now, without a trip to the thread and back, so
    // that the first browser is on its way before the caller is even answered.
    if (!(evidence && evidence->pid > 0) && m_storeMade.load() && m_onThread == 0) {
        accept(Request{links, 0, std::nullopt, activationToken, claim, heldKeys, journal},
               std::nullopt);
        return;
    }
    ++m_onThread;
    post([this, links, evidence = std::move(evidence), activationToken, claim, heldKeys, journal] {
        Request request{links, 0, std::nullopt, activationToken, claim, heldKeys, journal};
        if (evidence && evidence->pid > 0)
            request.source = m_workspace.resolveSource(*evidence);
        std::optional<BrowserScan> scan = scanForStore();
        QMetaObject::invokeMethod(
            this,
            [this, request = std::move(request), scan = std::move(scan)]() mutable {
                --m_onThread;
                accept(std::move(request), scan);
            },
            Qt::QueuedConnection);
    });
}

bool LinkDispatcher::decidesBySource() const
{
    return !m_stores.hasStore() || !m_stores.store().appRules().isEmpty();
}

void LinkDispatcher::refreshStore()
{
    ++m_onThread;
    post([this] {
        BrowserScan scan = BrowserScan::of(m_workspace);
        QMetaObject::invokeMethod(
            this,
            [this, scan = std::move(scan)] {
                --m_onThread;
                if (m_stores.hasStore())
                    m_stores.store(scan);
            },
            Qt::QueuedConnection);
    });
}

std::optional<BrowserScan> LinkDispatcher::scanForStore()
{
    if (m_storeMade.load() || m_storeScanned)
        return std::nullopt;
    m_storeScanned = true;
    return BrowserScan::of(m_workspace);
}

void LinkDispatcher::makeStore()
{
    ++m_onThread;
    post([this] {
        std::optional<BrowserScan> scan = scanForStore();
        QMetaObject::invokeMethod(
            this,
            [this, scan = std::move(scan)] {
                --m_onThread;
                if (scan && !m_stores.hasStore())
                    m_stores.store(*scan);
                m_storeMade.store(m_stores.hasStore());
            },
            Qt::QueuedConnection);
    });
}

void LinkDispatcher::accept(Request request, const std::optional<BrowserScan>& scan)
{
    if (scan)
        m_stores.store(*scan);
    m_storeMade.store(true);
    m_requests.push_back(std::move(request));
    Q_EMIT requestRouting();
    pump();
}

void LinkDispatcher::pump()
{
    while (m_inFlight < kInFlight && !m_requests.empty()) {
        Request& request = m_requests.front();
        if (request.next < request.links.size()) {
            handOn(request);
            ++m_turnUsed;
        }
        if (request.next >= request.links.size()) {
            m_requests.pop_front();
            m_turnUsed = 0;
        } else if (m_turnUsed >= kTurn) {
            // The next request's turn; this one waits at the back.
            m_requests.push_back(std::move(request));
            m_requests.pop_front();
            m_turnUsed = 0;
        }
    }
}

void LinkDispatcher::handOn(Request& request)
{
    const qsizetype index = request.next++;
    const QString text = request.links.at(index);
    --m_pendingLinks;
    // A forwarded link is ours once its claim is taken, as its browser starts; one the forwarder
    // took back when the instance seemed gone is the forwarder's to open, and so is one whose
    // claim cannot be found here.
    LaunchClaim claim;
    if (!request.claim.empty()) {
        const std::optional<std::string> file =
            LinkClaim::openPath(request.claim, std::size_t(index));
        if (!file)
            return;
        claim = LaunchClaim(QByteArray::fromStdString(*file));
    }
    ++m_inFlight;
    const LinkText link = Router::parseLink(text);
    qCDebug(lcLinkSource, "%s: from %s", qUtf8Printable(link.excerpt()),
            request.source && request.source->applicationId
                ? qUtf8Printable(*request.source->applicationId)
                : "no application");
    Router::open(
        m_stores.store(), link, request.source, request.activationToken,
        [self = std::weak_ptr<LinkDispatcher*>(m_self), journal = request.journal] {
            // On any thread: the count is the main thread's.
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                return;
            QMetaObject::invokeMethod(
                app,
                [self] {
                    if (const std::shared_ptr<LinkDispatcher*> dispatcher = self.lock()) {
                        --(*dispatcher)->m_inFlight;
                        (*dispatcher)->pump();
                    }
                },
                Qt::QueuedConnection);
        },
        claim, request.heldKeys);
}
