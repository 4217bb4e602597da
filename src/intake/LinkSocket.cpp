// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkSocket.h"

#include "intake/InstanceSocket.h"
#include "intake/LinkClaim.h"
#include "intake/LinkForwarder.h"
#include "intake/LinkService.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

struct LinkSocket::Connection {
    int fd = -1;
    // Tells this connection from a later one given the same descriptor.
    quint64 serial = 0;
    pid_t pid = 0;
    QByteArray request;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> deadline;
};

namespace {

// The platform data and links of a request, or nothing when it is not one.
std::optional<std::pair<QVariantMap, QStringList>> parse(const QByteArray& request)
{
    // A key and a value a field, for each link and the few platform entries: more fields than
    // that are no request, and are not split into a list of their own first.
    constexpr qsizetype kMaxFields = 1 + 2 * (LinkService::kMaxLinks + 8) + 1;
    if (request.count('\0') > kMaxFields)
        return std::nullopt;
    QList<QByteArray> fields = request.split('\0');
    // Every field ends with a NUL: the split leaves an empty last part.
    if (fields.size() < 2 || fields.takeLast() != QByteArray() ||
        fields.takeFirst() != InstanceSocket::kMagic || fields.size() % 2 != 0)
        return std::nullopt;
    QVariantMap platformData;
    QStringList uris;
    for (qsizetype i = 0; i < fields.size(); i += 2) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString value = utf8.decode(fields.at(i + 1));
        if (utf8.hasError())
            return std::nullopt;
        const QByteArray& key = fields.at(i);
        if (key == InstanceSocket::kUriKey) {
            uris.append(value);
        } else if (key == LinkForwarder::kSentAtKey) {
            bool number = false;
            const qlonglong sentAt = value.toLongLong(&number);
            if (!number)
                return std::nullopt;
            platformData.insert(QString::fromLatin1(key), sentAt);
        } else if (key == LinkClaim::kPlatformKey || key == "activation-token" ||
                   key == "desktop-startup-id") {
            platformData.insert(QString::fromLatin1(key), value);
        }
    }
    return std::pair{platformData, uris};
}

} // namespace

LinkSocket::LinkSocket(LinkService& service, QObject* parent) : QObject(parent), m_service(service)
{}

LinkSocket::~LinkSocket()
{
    while (!m_connections.empty())
        drop(m_connections.begin()->first);
    closeEnded();
    if (m_listener < 0)
        return;
    ::close(m_listener);
    struct stat info {};
    if (::lstat(m_path.constData(), &info) == 0 && info.st_dev == m_device &&
        info.st_ino == m_inode)
        ::unlink(m_path.constData());
}

bool LinkSocket::listen()
{
    const std::optional<std::string> path =
        InstanceSocket::path(LinkForwarder::sessionBusAddress(), true);
    if (!path || m_listener >= 0)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path->c_str(), path->size());
    // The file of an instance that ended, or of one this one takes over from. The folder is the
    // user's alone, so nobody else's file can be there.
    ::unlink(path->c_str());
    struct stat info {};
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 || ::lstat(path->c_str(), &info) != 0) {
        ::close(fd);
        return false;
    }
    m_listener = fd;
    m_path = QByteArray::fromStdString(*path);
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LinkSocket::acceptConnections);
    return true;
}

void LinkSocket::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENOBUFS)) {
            // Out of descriptors: the waiting callers are left to their deadline (their claims
            // decide) rather than the listener firing without end; looked at again shortly.
            m_notifier->setEnabled(false);
            QTimer::singleShot(kRetryMs, this, [this] { m_notifier->setEnabled(true); });
            return;
        }
        if (fd < 0)
            return;
        ucred peer{};
        socklen_t length = sizeof peer;
        const bool sameUser = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
                              peer.uid == ::getuid();
        if (!sameUser || m_connections.size() >= kMaxConnections) {
            // Too many at once is no reason to refuse a user's links: the bus takes them.
            const char answer = sameUser ? InstanceSocket::kOverBus : InstanceSocket::kRefused;
            ::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->serial = ++m_serial;
        connection->pid = peer.pid;
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection->notifier.get(), &QSocketNotifier::activated, this,
                [this, fd] { read(fd); });
        connection->deadline = std::make_unique<QTimer>();
        connection->deadline->setSingleShot(true);
        connect(connection->deadline.get(), &QTimer::timeout, this, [this, fd] { drop(fd); });
        connection->deadline->start(kReadMs);
        m_connections.emplace(fd, std::move(connection));
        // A forwarder has often sent all of it by now.
        read(fd);
    }
}

void LinkSocket::read(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    Connection& connection = *found->second;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            if (std::size_t(connection.request.size()) + std::size_t(got) >
                InstanceSocket::kMaxRequestBytes)
                return finish(fd, InstanceSocket::kRefused);
            connection.request.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return;
        if (got < 0)
            return drop(fd); // cut off: only a whole request counts
        break;               // the forwarder's end of writing
    }
    const std::optional<std::pair<QVariantMap, QStringList>> request = parse(connection.request);
    if (!request)
        return finish(fd, InstanceSocket::kRefused);
    // The request is whole: nothing more is read while it is answered, which may come later.
    connection.notifier->setEnabled(false);
    m_service.accept(
        request->second, request->first, connection.pid,
        [socket = QPointer(this), fd, serial = connection.serial](LinkService::Answer answer) {
            if (socket)
                socket->answer(fd, serial, answer);
        });
}

void LinkSocket::answer(int fd, quint64 serial, LinkService::Answer answer)
{
    // A connection dropped meanwhile is not answered, nor another that got its descriptor.
    const auto found = m_connections.find(fd);
    if (found == m_connections.end() || found->second->serial != serial)
        return;
    switch (answer) {
    case LinkService::Answer::Accepted:
        return finish(fd, InstanceSocket::kAccepted);
    case LinkService::Answer::Refused:
        return finish(fd, InstanceSocket::kRefused);
    case LinkService::Answer::Expired:
    case LinkService::Answer::ClaimsElsewhere:
        // Either way the forwarder opens the links itself.
        return finish(fd, InstanceSocket::kExpired);
    case LinkService::Answer::OverBus:
        return finish(fd, InstanceSocket::kOverBus);
    }
}

void LinkSocket::finish(int fd, char answer)
{
    ::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(fd);
}

void LinkSocket::drop(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    // Its notifier or timer may be what called: they go, and the descriptor is closed, once
    // control is back in the event loop (until then no new connection can get the same number).
    found->second->notifier->setEnabled(false);
    found->second->deadline->stop();
    m_ended.push_back(std::move(found->second));
    m_connections.erase(found);
    if (m_ended.size() == 1)
        QTimer::singleShot(0, this, &LinkSocket::closeEnded);
}

void LinkSocket::closeEnded()
{
    for (const std::unique_ptr<Connection>& connection : m_ended)
        ::close(connection->fd);
    m_ended.clear();
}
