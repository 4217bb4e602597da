#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class UpdateController;
class UpdateDialog;
struct UpdateCheckResult;

// Corvane's update service. It decides whether the build carries a usable update configuration
// (the build settings CORVANE_UPDATE_FEED_URL and CORVANE_UPDATE_PUBLIC_KEY), starts one
// UpdateController only then, and carries out the status menu's "Check for Updates…". Corvane is
// installed from a package or an archive, so an update is announced, never installed: the dialog
// opens the release page through the open-URL handler. Main thread only.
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
    // The status menu's action: first activates Corvane (the activate handler), in every case;
    // then, when started, checks for updates and shows the outcome.
    void checkForUpdates();

    // Brings Corvane to the front; called first by checkForUpdates().
    void setActivateHandler(std::function<void()> handler);
    // Opens a release page through Corvane's own routing; called from the update dialog.
    void setOpenURLHandler(std::function<void(const QUrl&)> handler);

    // The controller, absent until start() made it.
    UpdateController* controller() const { return m_controller.get(); }

private:
    void present(const UpdateCheckResult& result);

    std::optional<QString> m_feedURL;
    std::optional<QString> m_publicKey;
    std::unique_ptr<UpdateController> m_controller;
    std::function<void()> m_activate;
    std::function<void(const QUrl&)> m_openURL;
    QPointer<UpdateDialog> m_dialog;
};
