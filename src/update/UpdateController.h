// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/UpdateCheckResult.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

#include <chrono>

class FeedDownload;

// Checks Corvane's signed update feed: fetches the feed and its detached signature, verifies the
// signature over the feed's exact bytes with the configured key, and compares the announced
// version with the running one.
//
// Every check reports its outcome once, by checkFinished(), which also says whether the user
// should see it: a manual check's outcome always, a background check's only when a newer release
// exists. Checks never overlap: a check asked for while one runs joins it (and a manual ask makes
// the running check's outcome one to show). Main thread only.
class UpdateController final : public QObject {
    Q_OBJECT

public:
    // `publicKey` is the base64 of the raw Ed25519 public key.
    UpdateController(const QUrl& feedURL, const QString& publicKey, QObject* parent = nullptr);
    ~UpdateController() override;

    // Begins the background schedule: a first check after firstCheckDelay(), then one every
    // checkInterval().
    void startBackgroundChecks();
    // A check asked for by the user.
    void checkForUpdates();
    bool isChecking() const { return !m_download.isNull(); }

    // How long a whole check may take, both requests together, before it gives up (60 s): a
    // server that trickles its answer never trips the transfer timeout, and a stuck check
    // would hold every later one.
    void setCheckDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    std::chrono::milliseconds checkDeadline() const { return m_deadline; }
    // How long either request may go without any data before the check gives up (15 s).
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds transferTimeout() const { return m_timeout; }
    // The delay between background checks (a day).
    void setCheckInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds checkInterval() const { return m_interval; }
    // The delay between startBackgroundChecks() and the first background check.
    void setFirstCheckDelay(std::chrono::milliseconds delay) { m_firstDelay = delay; }
    std::chrono::milliseconds firstCheckDelay() const { return m_firstDelay; }
    // The version the feed is compared with; CORVANE_VERSION unless set.
    void setCurrentVersion(const QVersionNumber& version) { m_currentVersion = version; }

Q_SIGNALS:
    // Emitted after every check, manual or background.
    void checkFinished(const UpdateCheckResult& result, bool shouldPresent);

private:
    void check(bool manual);
    void fetch(const QUrl& url, void (UpdateController::*next)());
    // The finished download, still alive until the event loop runs; nothing when it failed, after
    // failing the check.
    const FeedDownload* takeDownload(bool forSignature);
    void feedFetched();
    void signatureFetched();
    void conclude(const UpdateCheckResult& result);
    void deadlinePassed();
    void fail(const QString& reason);
    static QString downloadFailure(bool forSignature, const FeedDownload& download);

    QUrl m_feedURL;
    // Raw, 32 bytes; empty when the configured key is not well-formed.
    QByteArray m_publicKey;
    QNetworkAccessManager m_network;
    QTimer m_timer;
    QVersionNumber m_currentVersion;
    std::chrono::milliseconds m_timeout{std::chrono::seconds(15)};
    std::chrono::milliseconds m_deadline{std::chrono::seconds(60)};
    // Runs while a check does; ends it when it fires.
    QTimer m_deadlineTimer;
    std::chrono::milliseconds m_interval{std::chrono::hours(24)};
    std::chrono::milliseconds m_firstDelay{std::chrono::minutes(1)};
    QPointer<FeedDownload> m_download;
    QByteArray m_feed;
    bool m_manual = false;
};
