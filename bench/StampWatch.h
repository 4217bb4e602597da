// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// The folder the stamping browser writes its start records to (see stamp_browser.c), watched
// with inotify so that waiting for a record costs no polling on the measured path.
class StampWatch final {
public:
    // Creates `folder` if needed and watches it.
    explicit StampWatch(const QString& folder);
    ~StampWatch();
    StampWatch(const StampWatch&) = delete;
    StampWatch& operator=(const StampWatch&) = delete;

    bool isValid() const { return m_fd >= 0; }
    QString folder() const { return m_folder; }

    struct Stamp {
        qint64 startNs = 0; // CLOCK_MONOTONIC at the start of the browser's main()
        pid_t pid = 0;
    };
    // The record named `name`, once it is there (it is removed as it is read), or nothing after
    // `timeoutMs`.
    std::optional<Stamp> wait(const QString& name, int timeoutMs);

private:
    std::optional<Stamp> take(const QString& name) const;

    QString m_folder;
    int m_fd = -1;
};
