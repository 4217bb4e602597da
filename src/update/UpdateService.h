// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/UpdateCheckResult.h"

#include <QString>
#include <QUrl>

#include <functional>

// The update checks of a configured build. They live in a module of their own
// (corvane-update.so, over UpdateController), so that QtNetwork and OpenSSL are loaded only by
// the first check; the Updater loads it. Main thread only.
class UpdateService {
public:
    // Every outcome, and whether the user should see it (see UpdateController::checkFinished).
    using Finished = std::function<void(const UpdateCheckResult& result, bool shouldPresent)>;

    virtual ~UpdateService() = default;

    // Checks now, then once every day.
    virtual void startBackgroundChecks() = 0;
    // A check asked for by the user; one already running is joined.
    virtual void checkForUpdates() = 0;
    virtual bool isChecking() const = 0;
};

// The module's one entry point, by this name: a service over the feed address and the base64
// public key, reporting to `finished`. The caller owns it.
using CreateUpdateService = UpdateService* (*)(const QUrl& feedURL, const QString& publicKey,
                                               UpdateService::Finished finished);
inline constexpr auto kCreateUpdateServiceSymbol = "corvane_create_update_service";
