// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Cgroups named like systemd units ("app-gnome-ID-N.scope", dbus-broker's services), for tests
// of how a process's unit names its application without a systemd user manager: a folder of this
// test's own on a named systemd hierarchy (cgroup v1 "name=systemd"), which processes are moved
// into. Everything it made is removed when it goes.
class CgroupUnits final {
public:
    CgroupUnits();
    ~CgroupUnits();
    CgroupUnits(const CgroupUnits&) = delete;
    CgroupUnits& operator=(const CgroupUnits&) = delete;

    // Whether this machine has such a hierarchy and lets this user add to it.
    bool isAvailable() const { return !m_root.isEmpty(); }
    // Moves the process `pid` (and so what it starts from then on) into the unit `unit`.
    bool move(qint64 pid, const QString& unit) const;

private:
    QString m_root;
};
