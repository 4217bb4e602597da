// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/LinkService.h"

#include <QByteArray>
#include <QObject>

#include <sys/types.h>

#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

// The instance's side of its own socket (InstanceSocket): takes forwarded requests as the
// session bus's Open does and hands them to the LinkService, which answers them the same way.
// Only the session's own user's processes are served; a request is read without blocking, up to
// its size bound, and one that does not end within kReadMs is dropped unanswered (its forwarder
// then routes the links whose claims are left).
class LinkSocket final : public QObject {
    Q_OBJECT

public:
    static constexpr int kReadMs = 2000;
    static constexpr std::size_t kMaxConnections = 64;
    static constexpr int kRetryMs = 100;

    explicit LinkSocket(LinkService& service, QObject* parent = nullptr);
    ~LinkSocket() override;

    // Listens at the InstanceSocket::path() of this process's session bus, in place of whatever
    // socket file was left there. False when it cannot (then every request comes over the bus).
    bool listen();

private:
    struct Connection;
    void acceptConnections();
    void read(int fd);
    // Answers the connection `fd` with the service's answer, when it is still the one `serial`
    // names.
    void answer(int fd, quint64 serial, LinkService::Answer answer);
    void finish(int fd, char answer);
    void drop(int fd);
    void closeEnded();

    LinkService& m_service;
    int m_listener = -1;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_path;
    // The socket file this instance made: left alone at the end when another has replaced it.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    quint64 m_serial = 0;
    std::vector<std::unique_ptr<Connection>> m_ended;
};
