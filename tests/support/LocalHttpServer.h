// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>

// A plain HTTP server on 127.0.0.1 for tests. Each path answers with canned bytes (a whole HTTP
// response, so tests can also send broken ones) and the connection is closed after it; a path
// without an answer gets a 404; a hanging path is never answered; a trickling one answers a
// byte at a time.
class LocalHttpServer final : public QObject {
    Q_OBJECT

public:
    explicit LocalHttpServer(QObject* parent = nullptr);

    // The server's address for `path` ("/feed.json").
    QUrl url(const QString& path) const;

    // Also ends a hanging or trickling `path`.
    void setResponse(const QString& path, const QByteArray& response);
    void setHanging(const QString& path);
    // `path` answers with the headers of a 200 answer of `size` bytes, then one byte of its body
    // every `interval`: never idle for long, never done for long.
    void setTrickling(const QString& path, qsizetype size, std::chrono::milliseconds interval);
    // How many requests asked for `path`.
    int requestCount(const QString& path) const { return m_requests.value(path); }

    // A 200 answer with `body`.
    static QByteArray ok(const QByteArray& body);
    // An answer with `status` and an empty body.
    static QByteArray status(int status);
    // A 302 answer to `location`.
    static QByteArray redirect(const QByteArray& location);

private:
    void accept();
    void answer(QTcpSocket* socket, const QString& path);

    QTcpServer m_server;
    QHash<QString, QByteArray> m_responses;
    QHash<QString, int> m_requests;
    QList<QString> m_hanging;
    struct Trickle {
        qsizetype size;
        std::chrono::milliseconds interval;
    };
    QHash<QString, Trickle> m_trickling;
};
