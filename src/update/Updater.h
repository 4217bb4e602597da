// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>

#include <memory>
#include <optional>

class UpdateService;
struct UpdateCheckResult;

// Corvane's update service. It decides whether the build carries a usable update configuration
// (the build settings CORVANE_UPDATE_FEED_URL and CORVANE_UPDATE_PUBLIC_KEY), only then keeps a
// schedule of checks, and carries out the tray menu's "Check for Updates…". The checks themselves
// (an UpdateController) are in a module loaded by the first of them (UpdateService), so a running
// Corvane has no network or crypto library loaded until then. Corvane is
// installed from a package or an archive, so an update is announced, never installed. It knows no
// widgets: it asks for the window and for an outcome to be shown by its signals, and the shell
// does both. Main thread only.
class Updater final : public QObject {
    Q_OBJECT

public:
    // The placeholder that stands for the public key while none has been filled in.
    static constexpr auto placeholderKey = "CORVANE_UPDATE_PUBLIC_KEY_PLACEHOLDER";

    // An updater over the given feed address and public key; nothing stands for a missing entry.
    Updater(const std::optional<QString>& feedURL, const std::optional<QString>& publicKey,
            QObject* parent = nullptr);
    ~Updater() override;

    // The process-wide instance over the build settings, created on first use.
    static Updater& shared();

    // Whether a feed address and a public key make a usable configuration: both present, the
    // address without ".example" anywhere, the key neither empty nor the placeholder.
    static bool isConfigured(const std::optional<QString>& feedURL,
                             const std::optional<QString>& publicKey);
    // isConfigured() of this updater's feed address and key, computed on every call.
    bool isConfigured() const;

    // Starts the daily background checks, once, when configured: the first after
    // firstCheckDelay().
    void start();
    bool isStarted() const { return m_started; }
    // The tray menu's action: first asks for Corvane to come to the front, in every case; then,
    // when started, checks for updates, and the outcome is asked to be shown.
    void checkForUpdates();

    // The delay between start() and the first background check (a minute).
    std::chrono::milliseconds firstCheckDelay() const { return m_firstCheck.intervalAsDuration(); }
    // The module of the checks; by default corvane-update.so beside this program.
    void setModulePath(const QString& path) { m_modulePath = path; }
    const QString& modulePath() const { return m_modulePath; }
    // The checks, absent until the first check loaded their module.
    UpdateService* service() const { return m_service.get(); }

Q_SIGNALS:
    // Emitted first by checkForUpdates(): Corvane should come to the front.
    void activationRequested();
    // An outcome the user should see: every manual check's, and a background check's when a
    // newer release exists.
    void presentationRequested(const UpdateCheckResult& result);

private:
    // Loads the module and makes the service, once; false (after reporting a manual check's
    // failure) when the module cannot be loaded.
    bool load(bool manual);

    std::optional<QString> m_feedURL;
    std::optional<QString> m_publicKey;
    QString m_modulePath;
    QTimer m_firstCheck;
    bool m_started = false;
    std::unique_ptr<UpdateService> m_service;
};
