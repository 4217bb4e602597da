// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

// One GET of a small file of the update service, with the service's safety rules: https only
// (plain http to a loopback address alone), redirects only to such addresses, at most
// `maximumSize` bytes (a larger answer is cut off as soon as it shows), a transfer timeout (how
// long it may go without data) and at most five redirects (more, or one back to an address already
// asked for, end as TooManyRedirects). A download that must end by a time of its caller's is
// deleted then: that aborts it.
//
// finished() is emitted exactly once, from the event loop, never from within start().
class FeedDownload final : public QObject {
    Q_OBJECT

public:
    enum class Error {
        None,
        InsecureAddress,
        InsecureRedirect,
        TooManyRedirects,
        TooLarge,
        Timeout,
        Incomplete,
        HttpStatus,
        Network,
    };

    FeedDownload(QNetworkAccessManager& network, const QUrl& url, qsizetype maximumSize,
                 std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~FeedDownload() override;

    // True for https addresses with a host and for plain http to a literal loopback address.
    static bool isAllowedAddress(const QUrl& url);

    void start();

    Error error() const { return m_error; }
    // The HTTP status of the final answer, 0 when there was none.
    int httpStatus() const { return m_httpStatus; }
    // The network layer's description of a Network error.
    QString errorString() const { return m_errorString; }
    // The answer's body; complete only when error() is None.
    const QByteArray& body() const { return m_body; }

Q_SIGNALS:
    void finished();

private:
    void readAvailable();
    void finish(Error error);
    void complete();

    QNetworkAccessManager& m_network;
    QUrl m_url;
    qsizetype m_maximumSize;
    std::chrono::milliseconds m_timeout;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    // The addresses asked for so far: the first and each redirect's.
    QList<QUrl> m_visited;
    Error m_error = Error::None;
    int m_httpStatus = 0;
    QString m_errorString;
    bool m_done = false;
};
