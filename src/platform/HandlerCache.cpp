// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HandlerCache.h"

#include <QMutexLocker>

#include <gio/gio.h>

HandlerCache::HandlerCache() : m_context(g_main_context_new())
{
    // GIO delivers the signal to the thread-default context of the thread that asks for the
    // monitor: make it ours.
    g_main_context_push_thread_default(m_context);
    m_monitor = g_app_info_monitor_get();
    g_main_context_pop_thread_default(m_context);
    g_signal_connect(m_monitor, "changed", G_CALLBACK(&HandlerCache::changed), this);
    m_loop = g_main_loop_new(m_context, FALSE);
    m_thread = g_thread_try_new("corvane-handlers", &HandlerCache::run, this, nullptr);
}

HandlerCache::~HandlerCache()
{
    if (m_thread) {
        // Quit from within the loop, so that a quit before it began running is not lost.
        // The context is neither this thread's nor its thread-default: the call is queued there.
        g_main_context_invoke(
            m_context,
            [](void* loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        g_thread_join(m_thread);
    }
    g_signal_handlers_disconnect_by_data(m_monitor, this);
    g_object_unref(m_monitor);
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void* HandlerCache::run(void* self)
{
    g_main_loop_run(static_cast<HandlerCache*>(self)->m_loop);
    return nullptr;
}

void HandlerCache::changed(GAppInfoMonitor*, void* self)
{
    auto* cache = static_cast<HandlerCache*>(self);
    const QMutexLocker lock(&cache->m_mutex);
    const QList<QString> types = cache->m_handlers.keys();
    const QList<QString> schemes = cache->m_settings.keys();
    cache->dropLocked();
    if (!cache->m_thread)
        return;
    // On the cache's thread: what was asked before is asked again now, not by the next query.
    for (const QString& type : types)
        cache->locationsLocked(type);
    for (const QString& scheme : schemes)
        cache->defaultLocked(scheme);
}

void HandlerCache::dropIfChanged()
{
    if (m_thread)
        return;
    while (g_main_context_iteration(m_context, FALSE)) {
    }
}

QList<QUrl> HandlerCache::locationsLocked(const QString& contentType)
{
    if (const auto known = m_handlers.constFind(contentType); known != m_handlers.cend())
        return *known;
    // Only the files are kept, not GIO's objects.
    QList<QUrl> locations;
    for (const DesktopEntry& entry : DesktopEntry::forType(contentType)) {
        const QString path = entry.path();
        locations.append(QUrl::fromLocalFile(path));
        m_named.insert(path);
    }
    m_handlers.insert(contentType, locations);
    return locations;
}

std::optional<DesktopEntry> HandlerCache::defaultLocked(const QString& scheme)
{
    if (const auto known = m_settings.constFind(scheme); known != m_settings.cend())
        return *known;
    const std::optional<DesktopEntry> entry = DesktopEntry::defaultForScheme(scheme);
    m_settings.insert(scheme, entry);
    return entry;
}

QList<QUrl> HandlerCache::locationsForType(const QString& contentType)
{
    dropIfChanged();
    const QMutexLocker lock(&m_mutex);
    return locationsLocked(contentType);
}

std::optional<DesktopEntry> HandlerCache::defaultForScheme(const QString& scheme)
{
    dropIfChanged();
    const QMutexLocker lock(&m_mutex);
    return defaultLocked(scheme);
}

void HandlerCache::dropLocked()
{
    m_handlers.clear();
    m_named.clear();
    m_settings.clear();
    ++m_generation;
}

void HandlerCache::invalidate()
{
    const QMutexLocker lock(&m_mutex);
    dropLocked();
}

quint64 HandlerCache::generation()
{
    dropIfChanged();
    const QMutexLocker lock(&m_mutex);
    return m_generation;
}

std::optional<quint64> HandlerCache::generationNaming(const QString& path)
{
    dropIfChanged();
    const QMutexLocker lock(&m_mutex);
    if (!m_named.contains(path))
        return std::nullopt;
    return m_generation;
}
