// SPDX-License-Identifier: GPL-3.0-or-later
#include "SilentPeer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

sockaddr_un socketAddress(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) < sizeof(address.sun_path))
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return address;
}

} // namespace

SilentPeer::SilentPeer(Mode mode)
{
    const QByteArray path = m_dir.filePath(u"bus"_s).toUtf8();
    const sockaddr_un address = socketAddress(path);
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A queue of none holds one connection: the one made here fills it.
    if (m_listener < 0 || address.sun_path[0] == '\0' ||
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, mode == Mode::Full ? 0 : 16) != 0)
        return;
    if (mode == Mode::Full) {
        m_queued = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_queued < 0 ||
            ::connect(m_queued, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            return;
    }
    if (mode == Mode::Accepts) {
        m_notifier = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            if (const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                connection >= 0)
                m_accepted.push_back(connection);
        });
    }
    m_address = u"unix:path="_s + QString::fromUtf8(path);
}

qsizetype SilentPeer::closedByPeer() const
{
    qsizetype closed = 0;
    for (const int descriptor : m_accepted) {
        // What was sent is read and dropped; then the end, or nothing more for now.
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::recv(descriptor, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
        }
        closed += got == 0 ? 1 : 0;
    }
    return closed;
}

SilentPeer::~SilentPeer()
{
    m_notifier.reset();
    // Closing the socket lets a connection still waiting for it go on (and fail).
    for (const int descriptor : m_accepted)
        ::close(descriptor);
    for (const int descriptor : {m_queued, m_listener}) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
}
