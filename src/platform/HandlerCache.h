// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DesktopEntry.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

typedef struct _GAppInfoMonitor GAppInfoMonitor;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GThread GThread;

// GIO's handlers of a content type and default handler of a URL scheme, kept until GIO reports
// a change of the installed entries or of the associations (mimeapps.list, mimeinfo.cache).
//
// GIO re-reads every entry on each such query; its own knowledge of the tree is only renewed when
// its file monitors report a change, and then it emits GAppInfoMonitor's "changed" signal. The
// signal goes to a main context of this cache's own (only that signal is ever dispatched there),
// which a thread of the cache's own runs: it drops every answer at once and asks GIO again for
// the content types and schemes asked before, so the first query after a change finds GIO's new
// answer ready. Where that thread cannot be made, each query drains the context first. Either
// way an answer given here is never older than what GIO itself knows, in any process and on any
// thread, whether or not an event loop runs.
//
// Thread-safe.
class HandlerCache final {
public:
    HandlerCache();
    ~HandlerCache();
    HandlerCache(const HandlerCache&) = delete;
    HandlerCache& operator=(const HandlerCache&) = delete;

    // The files of DesktopEntry::forType's entries, in its order, as local-file URLs, from the
    // cache.
    QList<QUrl> locationsForType(const QString& contentType);
    // DesktopEntry::defaultForScheme, from the cache.
    std::optional<DesktopEntry> defaultForScheme(const QString& scheme);
    // Drops every answer. For changes Corvane makes itself: GIO renews its own knowledge at once
    // after writing mimeapps.list, before its monitor reports the change.
    void invalidate();
    // Counts the changes seen so far: whatever else was worked out from the installed entries
    // (the programs they run, say) is stale once this moves on.
    quint64 generation();
    // The generation now, when `path` is the file of an entry a kept answer names; nothing when
    // none names it. GIO watches the folders of the entries it names, so until the generation
    // moves on such a file is as it was when GIO last read it.
    std::optional<quint64> generationNaming(const QString& path);

private:
    // Without the thread: dispatches the monitor's pending "changed" signal. Called without
    // m_mutex held.
    void dropIfChanged();
    static void changed(GAppInfoMonitor* monitor, void* self);
    static void* run(void* self);
    // Drops every answer and moves the generation on. Called with m_mutex held.
    void dropLocked();
    // The kept answers, asked of GIO when there are none. Called with m_mutex held.
    QList<QUrl> locationsLocked(const QString& contentType);
    std::optional<DesktopEntry> defaultLocked(const QString& scheme);

    QMutex m_mutex;
    GMainContext* m_context = nullptr;
    GAppInfoMonitor* m_monitor = nullptr;
    GMainLoop* m_loop = nullptr;
    GThread* m_thread = nullptr;
    QHash<QString, QList<QUrl>> m_handlers;
    // The files of every entry in m_handlers.
    QSet<QString> m_named;
    QHash<QString, std::optional<DesktopEntry>> m_settings;
    quint64 m_generation = 0;
};
