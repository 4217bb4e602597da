// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/UpdateController.h"

#include "update/FeedDownload.h"
#include "update/FeedSignature.h"
#include "update/UpdateFeed.h"

#include <utility>

using namespace Qt::StringLiterals;

// Drives a check as a chain of event-loop steps: check() fetches the feed, feedFetched() keeps its
// bytes and fetches the signature, and signatureFetched() verifies, parses and compares. A
// non-null m_download marks a check as running and makes further requests join it. Success and
// failure both end in conclude(), which resets the shared state before it emits the outcome. One
// timer schedules background checks; the other limits the whole chain.
UpdateController::UpdateController(const QUrl& feedURL, const QString& publicKey, QObject* parent)
    : QObject(parent), m_feedURL(feedURL), m_publicKey(FeedSignature::decodePublicKey(publicKey)),
      m_currentVersion(QVersionNumber::fromString(QStringLiteral(CORVANE_VERSION)))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Rearmed before the check, so the schedule goes on whatever the check's outcome. The
        // timer is single-shot, which lets the first delay differ from the interval.
        m_timer.start(m_interval);
        check(false);
    });
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &UpdateController::deadlinePassed);
}

UpdateController::~UpdateController() = default;

void UpdateController::startBackgroundChecks()
{
    m_timer.start(m_firstDelay);
}

void UpdateController::checkForUpdates()
{
    check(true);
}

void UpdateController::setCheckInterval(std::chrono::milliseconds interval)
{
    // A wait already under way keeps its old length; the new interval applies from the next
    // rearming.
    m_interval = interval;
}

void UpdateController::check(bool manual)
{
    // Recorded before the early return below: a manual request during a background check turns
    // that check's outcome into one to show.
    m_manual = m_manual || manual;
    if (isChecking())
        return;
    if (!FeedDownload::isAllowedAddress(m_feedURL)) {
        // This failure and the next are reported before check() returns, as no request has been
        // started.
        fail(u"The update feed's address is not an https address."_s);
        return;
    }
    if (m_publicKey.isEmpty()) {
        fail(u"Corvane's update key is not a base64 Ed25519 public key."_s);
        return;
    }
    // Started once per check and not again for the signature, so both requests share the same
    // time.
    m_deadlineTimer.start(m_deadline);
    fetch(m_feedURL, &UpdateController::feedFetched);
}

void UpdateController::deadlinePassed()
{
    if (!m_download)
        return;
    // Deleting the download aborts its request; its finished() never comes.
    delete m_download.data();
    // The deletion has cleared m_download, so a receiver of the failure can already start a new
    // check.
    fail(u"The update check did not finish in time."_s);
}

void UpdateController::fetch(const QUrl& url, void (UpdateController::*next)())
{
    m_download = new FeedDownload(m_network, url, UpdateFeed::maximumSize, m_timeout, this);
    connect(m_download, &FeedDownload::finished, this, next);
    m_download->start();
}

const FeedDownload* UpdateController::takeDownload(bool forSignature)
{
    const FeedDownload* download = m_download;
    // Deferred because this runs inside the download's own finished() signal, and the callers
    // still read its body after this returns.
    m_download->deleteLater();
    // Cleared before fail() emits, so that isChecking() is already false for receivers of the
    // outcome.
    m_download.clear();
    if (download->error() == FeedDownload::Error::None)
        return download;
    fail(downloadFailure(forSignature, *download));
    return nullptr;
}

void UpdateController::feedFetched()
{
    if (const FeedDownload* download = takeDownload(false)) {
        // The bytes are kept exactly as received, since the signature covers them and not their
        // parsed content.
        m_feed = download->body();
        fetch(UpdateFeed::signatureURL(m_feedURL), &UpdateController::signatureFetched);
    }
}

void UpdateController::signatureFetched()
{
    const FeedDownload* download = takeDownload(true);
    if (!download)
        return;
    if (download->body().trimmed().isEmpty()) {
        fail(u"The update feed is not signed."_s);
        return;
    }
    // Must come before parse(): nothing in the feed is interpreted until its signature matches.
    if (!FeedSignature::verify(m_feed, download->body(), m_publicKey)) {
        fail(u"The update feed's signature does not match Corvane's update key."_s);
        return;
    }
    QString error;
    const std::optional<UpdateRelease> release = UpdateFeed::parse(m_feed, error);
    if (!release) {
        fail(error);
        return;
    }
    UpdateCheckResult result;
    // Compared number by number, not as text: 0.10.0 is newer than 0.9.0. An equal or older
    // release counts as up to date.
    result.status = release->version > m_currentVersion ? UpdateCheckResult::Status::UpdateAvailable
                                                        : UpdateCheckResult::Status::UpToDate;
    result.release = *release;
    conclude(result);
}

QString UpdateController::downloadFailure(bool forSignature, const FeedDownload& download)
{
    switch (download.error()) {
    case FeedDownload::Error::None:
        break;
    case FeedDownload::Error::InsecureAddress:
        return u"The update feed's address is not an https address."_s;
    case FeedDownload::Error::InsecureRedirect:
        return u"The update server redirected to an address that is not https."_s;
    case FeedDownload::Error::TooManyRedirects:
        return u"The update server redirected in a loop (or more than five times)."_s;
    case FeedDownload::Error::TooLarge:
        return forSignature ? u"The update feed's signature is larger than 1 MiB."_s
                            : u"The update feed is larger than 1 MiB."_s;
    case FeedDownload::Error::Timeout:
        return u"The update server did not answer in time."_s;
    case FeedDownload::Error::Incomplete:
        return u"The update server closed the connection before the whole answer arrived."_s;
    case FeedDownload::Error::HttpStatus:
        // A missing signature file means an unsigned feed, while a 404 for the feed itself is
        // reported as a plain HTTP status.
        if (forSignature && download.httpStatus() == 404)
            return u"The update feed is not signed."_s;
        return u"The update server answered with HTTP status %1."_s.arg(download.httpStatus());
    case FeedDownload::Error::Network:
        return u"The update server could not be reached (%1)."_s.arg(download.errorString());
    }
    return {};
}

void UpdateController::fail(const QString& reason)
{
    UpdateCheckResult result;
    result.status = UpdateCheckResult::Status::Failed;
    result.reason = reason;
    conclude(result);
}

void UpdateController::conclude(const UpdateCheckResult& outcome)
{
    UpdateCheckResult result = outcome;
    result.currentVersion = m_currentVersion;
    m_deadlineTimer.stop();
    // Reset before the signal, because a receiver may start a manual check at once and clearing
    // the flag afterwards would lose that request.
    const bool manual = std::exchange(m_manual, false);
    m_feed.clear();
    Q_EMIT checkFinished(result,
                         manual || result.status == UpdateCheckResult::Status::UpdateAvailable);
}
