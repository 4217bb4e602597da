#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class UpdateController;
struct UpdateCheckResult;

// Corvane's update service. It decides whether the build carries a usable update configuration
// (the build settings CORVANE_UPDATE_FEED_URL and CORVANE_UPDATE_PUBLIC_KEY), starts one
// UpdateController only then, and carries out the tray menu's "Check for Updates…". Corvane is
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

    // Creates the controller and starts its daily background checks, once, when configured.
    void start();
    // The tray menu's action: first asks for Corvane to come to the front, in every case; then,
    // when started, checks for updates, and the outcome is asked to be shown.
    void checkForUpdates();

    // The controller, absent until start() made it.
    UpdateController* controller() const { return m_controller.get(); }

Q_SIGNALS:
    // Emitted first by checkForUpdates(): Corvane should come to the front.
    void activationRequested();
    // An outcome the user should see: every manual check's, and a background check's when a
    // newer release exists.
    void presentationRequested(const UpdateCheckResult& result);

private:
    std::optional<QString> m_feedURL;
    std::optional<QString> m_publicKey;
    std::unique_ptr<UpdateController> m_controller;
};
