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
}

HandlerCache::~HandlerCache()
{
    g_signal_handlers_disconnect_by_data(m_monitor, this);
    g_object_unref(m_monitor);
    g_main_context_unref(m_context);
}

void HandlerCache::changed(GAppInfoMonitor*, void* self)
{
    auto* cache = static_cast<HandlerCache*>(self);
    cache->m_handlers.clear();
    cache->m_named.clear();
    cache->m_settings.clear();
    ++cache->m_generation;
}

void HandlerCache::dropIfChanged()
{
    while (g_main_context_iteration(m_context, FALSE)) {
    }
}

QList<QUrl> HandlerCache::locationsForType(const QString& contentType)
{
    const QMutexLocker lock(&m_mutex);
    dropIfChanged();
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

std::optional<DesktopEntry> HandlerCache::defaultForScheme(const QString& scheme)
{
    const QMutexLocker lock(&m_mutex);
    dropIfChanged();
    if (const auto known = m_settings.constFind(scheme); known != m_settings.cend())
        return *known;
    const std::optional<DesktopEntry> entry = DesktopEntry::defaultForScheme(scheme);
    m_settings.insert(scheme, entry);
    return entry;
}

void HandlerCache::invalidate()
{
    const QMutexLocker lock(&m_mutex);
    m_handlers.clear();
    m_named.clear();
    m_settings.clear();
    ++m_generation;
}

quint64 HandlerCache::generation()
{
    const QMutexLocker lock(&m_mutex);
    dropIfChanged();
    return m_generation;
}

std::optional<quint64> HandlerCache::generationNaming(const QString& path)
{
    const QMutexLocker lock(&m_mutex);
    dropIfChanged();
    if (!m_named.contains(path))
        return std::nullopt;
    return m_generation;
}
