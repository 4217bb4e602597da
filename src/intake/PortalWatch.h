// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

// Who asked the desktop portal to open a link. A sandboxed application (and xdg-open inside a
// sandbox) opens links through org.freedesktop.portal.OpenURI; the portal then hands the link to
// Corvane as its own request, with nothing of the application that asked. This watches the
// session bus, as a monitor (allowed to the session's own user), for OpenURI calls only, and
// reports each with the caller's unique bus name and process, so that the link the portal passes
// on a moment later can be matched with the caller.
//
// The watch runs on a thread of its own with a private libdbus connection; reports arrive on the
// thread that owns the watch, in order, a batch at a time. A flood of calls is bounded there: at
// most kReportsPerSecond calls are reported in any one second and at most kPending wait for the
// owner's thread, the latest kept; the calls passed over are counted in one line of the system
// log once the flood has stopped (or once a minute while it lasts). Nothing is watched when the bus
// refuses a monitor, does not answer in time, or no thread can be made. The thread holds nothing
// the rest of the process waits for and is not waited for: a bus that never answers delays
// neither links nor the end of the watch.
class PortalWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr int kReportsPerSecond = 64;
    static constexpr int kPending = 64;

    explicit PortalWatch(QObject* parent = nullptr);
    ~PortalWatch() override;

    // Starts watching the session bus; false when it cannot.
    bool start();

    // Whether the bus lets the watch see calls now (it may refuse a monitor, or end it). The
    // portal passes a link on only after the call that asked it, which the watch is sent first,
    // but on a busy machine the report can come after the portal's request.
    bool isWatching() const;

Q_SIGNALS:
    // The bus client `sender` asked the portal to open `uri`; `pid` is its process, as the bus
    // told the moment the call was seen, when it is this user's (0 when not, or not known).
    void openRequested(const QString& sender, const QString& uri, qint64 pid);

private:
    // What the watching thread shares with the watch, which may end before the thread does.
    struct Shared;
    static void watch(Shared& shared, const std::string& address);
    // On the owner's thread: reports what waits.
    void reportPending();

    std::shared_ptr<Shared> m_shared;
};
