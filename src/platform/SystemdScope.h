// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Places a launched application in a transient systemd scope of its own, as desktops do, so that
// links it sends later are not taken for Corvane's own: the user's systemd manager
// (org.freedesktop.systemd1 on the session bus) is asked to start the scope
// AppIdentity::launchScopeName() names, holding the process.
namespace SystemdScope {

// Blocks for one bus round trip at most (call it off the main thread). Nothing happens without a
// session bus or a user manager on it, for a process that no longer shares Corvane's own cgroup
// (it has left, or placed itself, as Flatpak and snap launchers do), or when systemd refuses.
void place(const QString& applicationId, qint64 pid);

} // namespace SystemdScope
