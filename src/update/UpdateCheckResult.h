// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/UpdateRelease.h"

#include <QString>
#include <QVersionNumber>

// The outcome of one update check.
struct UpdateCheckResult {
    enum class Status {
        // `release` is newer than the running Corvane.
        UpdateAvailable,
        // The feed announces the running version or an older one.
        UpToDate,
        // The check failed; `reason` says why in one sentence. No release is announced.
        Failed,
    };

    Status status = Status::Failed;
    // The verified release of the feed; set unless the check failed.
    UpdateRelease release;
    // The version that is running.
    QVersionNumber currentVersion;
    QString reason;
};
