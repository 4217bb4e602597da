// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

typedef struct _GAppInfoMonitor GAppInfoMonitor;

// Tells when the installed applications, the choice of the default browser or the browsers'
// profiles may have changed: GIO's app-info monitor (desktop entries, mimeinfo.cache,
// mimeapps.list), and the files GIO does not follow: the desktops' own browser settings
// (kdeglobals, xfce4/helpers.rc), the browsers' profile lists (or their folders, while they have
// none) and, in case GIO's signal cannot be delivered, the folders of entries and associations
// themselves.
//
// A burst of changes is reported once, kSettleMs after its first change (so that GIO has taken
// it in too); changes after that are reported again. Main thread; GIO's signal reaches it
// through the main loop, which on Linux Qt shares with GLib.
class DesktopChangeMonitor final : public QObject {
    Q_OBJECT

public:
    static constexpr int kSettleMs = 200;

    explicit DesktopChangeMonitor(QObject* parent = nullptr);
    ~DesktopChangeMonitor() override;

Q_SIGNALS:
    void changed();

private:
    // Watches every folder and file that matters and exists now (a file replaced by a rename
    // must be watched again).
    void watchAll();
    void noteChange();
    static void gioChanged(GAppInfoMonitor* monitor, void* self);

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    GAppInfoMonitor* m_monitor = nullptr;
};
