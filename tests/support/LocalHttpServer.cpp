// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

// Serves canned answers from the event loop: accept() waits on each connection until the request's
// headers are complete, then answer() looks up the path. A hanging path is checked first, then a
// trickling one, then the stored responses.
LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
    // No port is given, so the system picks a free one; url() reads it back from the server.
    m_server.listen(QHostAddress::LocalHost);
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
}

void LocalHttpServer::setResponse(const QString& path, const QByteArray& response)
{
    m_responses.insert(path, response);
    m_hanging.removeAll(path);
    m_trickling.remove(path);
}

void LocalHttpServer::setHanging(const QString& path)
{
    m_hanging.append(path);
}

void LocalHttpServer::setTrickling(const QString& path, qsizetype size,
                                   std::chrono::milliseconds interval)
{
    m_trickling.insert(path, {size, interval});
}

QByteArray LocalHttpServer::ok(const QByteArray& body)
{
    // The length is taken from the body, so "hello" is announced as 5 bytes.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray LocalHttpServer::status(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) +
           " Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

QByteArray LocalHttpServer::redirect(const QByteArray& location)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void LocalHttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Peeking leaves the bytes in the socket, so a request that arrives in pieces is seen
            // whole once its blank line is there.
            const QByteArray request = socket->peek(socket->bytesAvailable());
            if (!request.contains("\r\n\r\n"))
                return;
            socket->readAll();
            // "GET /feed.json HTTP/1.1" gives the path "/feed.json"; a request line without a
            // space gives an empty path.
            const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
            answer(socket, requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : u""_s);
        });
    }
}

void LocalHttpServer::answer(QTcpSocket* socket, const QString& path)
{
    // Counted before the kind of answer is chosen, so requests to hanging paths count too.
    ++m_requests[path];
    if (m_hanging.contains(path))
        return;
    if (const auto trickle = m_trickling.constFind(path); trickle != m_trickling.cend()) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(trickle->size) +
                      "\r\nConnection: close\r\n\r\n");
        // The timer belongs to the socket and ends with it, when the socket is deleted after
        // disconnecting.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        timer->start(trickle->interval);
        return;
    }
    socket->write(m_responses.value(path, status(404)));
    // Closes only after the pending bytes have been written, so the response is not cut off.
    socket->disconnectFromHost();
}
