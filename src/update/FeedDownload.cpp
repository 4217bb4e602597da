// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/FeedDownload.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

// Runs one GET and boils its many possible endings down to a single Error. start() checks the
// address and connects the reply's signals; redirects, the announced length and the body are
// checked as they arrive, and complete() classifies what the reply ended with. All paths to an
// outcome meet in finish(), where m_done lets the first one win and finished() is queued. Deleting
// the object earlier aborts the request without a signal.
constexpr int kMaximumRedirects = 5;

} // namespace

FeedDownload::FeedDownload(QNetworkAccessManager& network, const QUrl& url, qsizetype maximumSize,
                           std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_network(network), m_url(url), m_maximumSize(maximumSize),
      m_timeout(timeout)
{}

FeedDownload::~FeedDownload()
{
    // abort() can emit finished() at once, so the reply is disconnected first; otherwise
    // complete() would run on an object being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

bool FeedDownload::isAllowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https"_s)
        return true;
    return url.scheme() == u"http"_s && QHostAddress(url.host()).isLoopback();
}

void FeedDownload::start()
{
    if (!isAllowedAddress(m_url)) {
        finish(Error::InsecureAddress);
        return;
    }
    QNetworkRequest request(m_url);
    request.setTransferTimeout(int(m_timeout.count()));
    // Under this policy the reply waits at each redirect until redirectAllowed() is emitted, which
    // lets the handler below judge the target before it is requested.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    // Redirects are counted here, also those back to an address already asked for.
    request.setMaximumRedirectsAllowed(4 * kMaximumRedirects);
    // The first address counts as visited, so the list holds six entries after five redirects, and
    // the size test in the handler refuses the sixth.
    m_visited = {m_url};
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        if (!isAllowedAddress(target)) {
            finish(Error::InsecureRedirect);
        } else if (m_visited.contains(target) || m_visited.size() > kMaximumRedirects) {
            finish(Error::TooManyRedirects);
        } else {
            m_visited.append(target);
            Q_EMIT m_reply->redirectAllowed();
        }
    });
    // Ends an answer that announces too large a body before it is read. The header may be absent,
    // so readAvailable() counts the real bytes as well.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maximumSize)
            finish(Error::TooLarge);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &FeedDownload::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, &FeedDownload::complete);
}

void FeedDownload::readAvailable()
{
    if (!m_reply->isOpen())
        return;
    // Reads no more than one byte beyond the limit, whatever the server sends.
    m_body += m_reply->read(m_maximumSize + 1 - m_body.size());
    // The extra byte tells a body of exactly the limit from a larger one: with a limit of 100, 100
    // bytes pass and the 101st ends the download.
    if (m_body.size() > m_maximumSize)
        finish(Error::TooLarge);
}

void FeedDownload::complete()
{
    // Picks up bytes still buffered when the reply ended. They may exceed the limit, in which case
    // finish() has already run and the outcome stands.
    readAvailable();
    if (m_done)
        return;
    // Becomes 0 when no HTTP answer arrived, which lets the network errors below decide.
    m_httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError networkError = m_reply->error();
    if (networkError == QNetworkReply::TooManyRedirectsError ||
        (m_visited.size() > 1 && m_httpStatus / 100 == 1)) {
        // After a few redirects the network layer (Qt 6.4) may end the reply without an error
        // and with a status of 100, which no final answer has.
        finish(Error::TooManyRedirects);
    } else if (networkError == QNetworkReply::OperationCanceledError ||
               networkError == QNetworkReply::TimeoutError) {
        // Nothing of ours aborted the reply: the transfer timeout did.
        finish(Error::Timeout);
    } else if (m_httpStatus / 100 == 3 &&
               !isAllowedAddress(
                   m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl())) {
        // A redirect the network layer would not even offer for approval (another scheme).
        finish(Error::InsecureRedirect);
    } else if (m_httpStatus != 0 && m_httpStatus != 200) {
        // Tested before the general network errors because Qt also reports statuses such as 404 as
        // errors, and the status says more.
        finish(Error::HttpStatus);
    } else if (networkError == QNetworkReply::RemoteHostClosedError) {
        finish(Error::Incomplete);
    } else if (networkError != QNetworkReply::NoError) {
        m_errorString = m_reply->errorString();
        finish(Error::Network);
    } else {
        finish(Error::None);
    }
}

void FeedDownload::finish(Error error)
{
    if (m_done)
        return;
    m_done = true;
    m_error = error;
    if (m_reply) {
        // Without this, abort() could emit finished() and enter complete() again from here.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // Queued so that a refusal inside start() still reaches the caller after start() has returned.
    QMetaObject::invokeMethod(this, &FeedDownload::finished, Qt::QueuedConnection);
}
