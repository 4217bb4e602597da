// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-update.so: the update checks (QtNetwork, OpenSSL) behind UpdateService, loaded by the
// Updater on the first check.
#include "update/UpdateController.h"
#include "update/UpdateService.h"

#include <chrono>
#include <utility>

namespace {

class ControllerService final : public UpdateService {
public:
    ControllerService(const QUrl& feedURL, const QString& publicKey, Finished finished)
        : m_controller(feedURL, publicKey)
    {
        QObject::connect(&m_controller, &UpdateController::checkFinished, &m_controller,
                         std::move(finished));
    }

    void startBackgroundChecks() override
    {
        // The Updater waited for the first delay before loading the module.
        m_controller.setFirstCheckDelay(std::chrono::milliseconds(0));
        m_controller.startBackgroundChecks();
    }
    void checkForUpdates() override { m_controller.checkForUpdates(); }
    bool isChecking() const override { return m_controller.isChecking(); }

private:
    UpdateController m_controller;
};

} // namespace

extern "C" Q_DECL_EXPORT UpdateService*
corvane_create_update_service(const QUrl& feedURL, const QString& publicKey,
                              UpdateService::Finished finished)
{
    return new ControllerService(feedURL, publicKey, std::move(finished));
}

// The entry point has the type the Updater resolves it as.
static_assert(std::is_same_v<decltype(&corvane_create_update_service), CreateUpdateService>);
