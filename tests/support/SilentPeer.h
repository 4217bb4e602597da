// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A unix socket where a bus would listen, with nothing behind it that ever answers: it accepts
// connections and keeps them open without a byte back (Accepts), leaves them waiting in its queue
// (Listens), or has its queue full, so that connecting waits for as long as the peer lives
// (Full). Accepts works on the event loop of the thread that made it.
//
//     SilentPeer peer(SilentPeer::Mode::Accepts);
//     qputenv("DBUS_SESSION_BUS_ADDRESS", peer.address().toUtf8());
class SilentPeer final {
public:
    enum class Mode { Accepts, Listens, Full };

    explicit SilentPeer(Mode mode);
    ~SilentPeer();
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    // The D-Bus address of the socket; empty when it could not be made.
    QString address() const { return m_address; }
    // How many connections it has accepted so far, and how many of those the other side closed.
    qsizetype accepted() const { return qsizetype(m_accepted.size()); }
    qsizetype closedByPeer() const;

private:
    QTemporaryDir m_dir;
    QString m_address;
    int m_listener = -1;
    // Full: the connection that fills the queue.
    int m_queued = -1;
    std::vector<int> m_accepted;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
