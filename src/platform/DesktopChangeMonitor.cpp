// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopChangeMonitor.h"

#include "platform/BrowserProfiles.h"

#include <QFileInfo>

#include <gio/gio.h>

using namespace Qt::StringLiterals;

namespace {

// The folders whose files decide the installed browsers and the default one, and the files in
// them (the desktop-specific mimeapps.list variants are caught through their folders).
QStringList watchedPaths()
{
    QStringList configFolders{QFile::decodeName(g_get_user_config_dir())};
    for (const gchar* const* dir = g_get_system_config_dirs(); *dir; ++dir)
        configFolders.append(QFile::decodeName(*dir));
    QStringList dataFolders{QFile::decodeName(g_get_user_data_dir())};
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir)
        dataFolders.append(QFile::decodeName(*dir));

    // Each file is listed beside its folder because QFileSystemWatcher reports them differently: a
    // folder tells of entries added, removed or renamed, while a file rewritten in place shows
    // only on the file itself.
    QStringList paths;
    for (const QString& folder : std::as_const(configFolders)) {
        paths << folder << folder + u"/mimeapps.list"_s << folder + u"/kdeglobals"_s
              << folder + u"/xfce4"_s << folder + u"/xfce4/helpers.rc"_s;
    }
    for (const QString& folder : std::as_const(dataFolders)) {
        const QString applications = folder + u"/applications"_s;
        paths << applications << applications + u"/mimeapps.list"_s
              << applications + u"/mimeinfo.cache"_s;
    }
    paths << BrowserProfiles::watchedPaths();
    QStringList existing;
    // The watcher cannot take a path that does not exist. One created later is picked up through
    // its watched parent, whose change leads to another watchAll().
    for (const QString& path : std::as_const(paths)) {
        if (QFileInfo::exists(path))
            existing.append(path);
    }
    return existing;
}

} // namespace

DesktopChangeMonitor::DesktopChangeMonitor(QObject* parent) : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    // Paths are watched again before changed() goes out, so a file replaced during the burst is
    // already followed while the receivers read it.
    connect(&m_settle, &QTimer::timeout, this, [this] {
        watchAll();
        Q_EMIT changed();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &DesktopChangeMonitor::noteChange);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &DesktopChangeMonitor::noteChange);
    watchAll();
    // Delivered on the thread-default context of this thread: the main loop's.
    m_monitor = g_app_info_monitor_get();
    g_signal_connect(m_monitor, "changed", G_CALLBACK(&DesktopChangeMonitor::gioChanged), this);
}

DesktopChangeMonitor::~DesktopChangeMonitor()
{
    // GIO may share the monitor, so dropping this reference need not end it. The handler has to go
    // first, or a later signal would call into a destroyed object.
    g_signal_handlers_disconnect_by_data(m_monitor, this);
    g_object_unref(m_monitor);
}

void DesktopChangeMonitor::gioChanged(GAppInfoMonitor*, void* self)
{
    static_cast<DesktopChangeMonitor*>(self)->noteChange();
}

void DesktopChangeMonitor::noteChange()
{
    // A running timer is not restarted, so a steady stream of changes cannot postpone the report:
    // changes at 0 and 150 ms are reported at 200, not 350.
    if (!m_settle.isActive())
        m_settle.start();
}

void DesktopChangeMonitor::watchAll()
{
    // QFileSystemWatcher drops a file that is removed or replaced, so comparing with what it still
    // holds finds the paths to add again.
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    QStringList missing;
    for (const QString& path : watchedPaths()) {
        if (!watched.contains(path))
            missing.append(path);
    }
    if (!missing.isEmpty())
        m_watcher.addPaths(missing);
}
