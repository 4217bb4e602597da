// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

struct BrowserScan;
class QSettings;
class Store;
class Workspace;

// Owns the process's one Store: made in main (and per test), it creates the Store on first use,
// over the workspace and a settings file, and keeps it until it is destroyed itself. Creating the
// Store reads the settings and scans the browsers, so a link or a command pays for it only when
// it needs it. Main thread only.
class StoreOwner final {
public:
    // Over the user's settings file ($XDG_CONFIG_HOME/corvane/corvane.conf).
    explicit StoreOwner(Workspace& workspace);
    // Over the settings file at `settingsPath`.
    StoreOwner(Workspace& workspace, QString settingsPath);
    ~StoreOwner();

    StoreOwner(const StoreOwner&) = delete;
    StoreOwner& operator=(const StoreOwner&) = delete;

    // The Store, created by the first call.
    Store& store();
    // Whether the Store follows what other programs write to the settings file (the running
    // instance's does); set before the first store().
    void setFollowsSettingsFile(bool follows) { m_follows = follows; }
    // The Store, created from `scan` (made beforehand, off the main thread) when there is none
    // yet; an existing one takes it for its browsers.
    Store& store(const BrowserScan& scan);
    bool hasStore() const { return m_store != nullptr; }
    Workspace& workspace() const { return m_workspace; }

    // Where the user's settings live.
    static QString userSettingsPath();

private:
    void create(const BrowserScan& scan);

    Workspace& m_workspace;
    QString m_settingsPath;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Store> m_store;
    bool m_follows = false;
};
