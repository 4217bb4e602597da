// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ApplicationResolver.h"
#include "platform/FileStamp.h"
#include "platform/HandlerCache.h"
#include "platform/LaunchQueue.h"
#include "platform/ProfileCache.h"
#include "platform/SourceCapture.h"
#include "workspace/Workspace.h"

#include <QHash>
#include <QMutex>

#include <memory>

// The Workspace of a freedesktop session, over GIO (desktop entries, mimeapps.list and
// mimeinfo.cache, launching) and /proc (running applications).
//
// - Applications able to open a scheme: GIO's handlers of "x-scheme-handler/SCHEME".
// - The default one: GIO's default handler, named only when the running desktop's own setting
//   (Plasma's BrowserApplication, XFCE's WebBrowser helper), where set, names the same.
//   GIO's answers to both are kept until GIO reports a change (HandlerCache). Every place the
//   default browser is read from: DefaultBrowserPlaces.
// - Making Corvane the default settles its own desktop entry first (OwnDesktopEntry: the
//   installed one, else a user-level one written for this executable), then writes
//   mimeapps.list for the scheme (and for a web scheme the web page types) and the desktop's
//   setting. Made, the workspace removes a written entry that has gone stale.
// - Opening a URL launches the browser's entry through GIO with the URL as one argument; never
//   a shell, never xdg-open, in the order asked, from a few threads of a LaunchQueue. A process
//   GIO started is then placed in a systemd scope of its own where the user's systemd manager is
//   reachable (SystemdScope). Extra arguments (a profile's) go into a copy of the entry's Exec
//   line just before the URL (DesktopEntry::withArguments). A link's claim is taken in the
//   browser's process before it execs, or right before a D-Bus activation (LaunchQueue).
// - A browser's profiles: its own profile list (BrowserProfiles), read again only once the file
//   has changed (ProfileCache).
// - Running applications: the user's processes, each resolved by ApplicationResolver. A link's
//   sender is read at once (SourceCapture, /proc only) and resolved later, on any thread.
//
// GIO reads the XDG directories at its first use: set XDG_* before the first call.
// Completions run on a thread of their own. DesktopChangeMonitor tells when answers may change.
class FreedesktopWorkspace final : public Workspace {
public:
    FreedesktopWorkspace();

    std::optional<QString> ownApplicationId() const override;
    QUrl ownDesktopEntry() const override;
    QList<QUrl> applicationsToOpen(const QUrl& url) const override;
    std::optional<QUrl> defaultApplicationToOpen(const QUrl& url) const override;
    QList<DefaultBrowserSetting> defaultBrowserSettings() const override;
    std::optional<ApplicationInfo> applicationInfo(const QUrl& location) const override;
    bool isLaunchable(const QUrl& location) const override;
    QString iconName(const QUrl& location) const override;
    QList<QUrl> installedApplications() const override;
    void setDefaultApplication(const QUrl& application, const QString& scheme,
                               Completion completion) override;
    void restoreDefaultBrowser(const QUrl& fallback, Completion completion) override;
    QList<BrowserProfile> profiles(const QUrl& application) const override;
    void open(const QString& text, const QUrl& application, const QStringList& arguments,
              const QString& activationToken, Completion completion,
              const LaunchClaim& claim = {}) override;
    QList<RunningApplication> runningApplications() const override;
    // The source of a link from `pid`, without a startup ID.
    std::optional<RunningApplication> runningApplication(qint64 pid) const override;
    // Indexes the entries, and starts GLib's worker threads (file monitors, D-Bus), which GLib
    // cannot do without once the process may make no more threads.
    void prepare() const override;
    // Walks up from `pid` past launcher helpers, and from the processes the evidence names where
    // that chain was cut (SourceCapture).
    std::shared_ptr<const SourceEvidence> captureSource(qint64 pid,
                                                        const QString& startupId) const override;
    // Compares the processes' cgroups (AppIdentity::ownUnitFromCgroup).
    bool shareOwnUnit(qint64 pid, qint64 otherPid) const override;
    std::optional<QString> gioLaunchedEntry(qint64 pid) const override;
    std::optional<Qt::KeyboardModifiers> heldModifiers() const override;
    // Names the first application ApplicationResolver finds evidence of (process identifier 0
    // when only the sender's inherited unit named it). Without evidence, the first process found
    // with no application; nothing when none was.
    std::optional<RunningApplication> resolveSource(const SourceEvidence& evidence) const override;

private:
    // What applicationInfo() and iconName() read of an entry file, kept while the path names the
    // same file with the same size and modification time. For an entry GIO names, the stamp is
    // looked at again only in a new generation of the handler cache.
    struct EntryFacts {
        FileStamp stamp;
        quint64 generation = 0;
        std::optional<ApplicationInfo> info;
        QString icon;
    };
    std::optional<EntryFacts> factsAt(const QUrl& location) const;

    QString m_executable;
    // Shared with the threads that change the associations.
    std::shared_ptr<HandlerCache> m_handlers;
    // Held while the resolver is used: it is renewed and indexes the entries lazily.
    const ApplicationResolver& resolver() const;
    mutable QMutex m_resolverMutex;
    mutable std::optional<ApplicationResolver> m_resolver;
    mutable quint64 m_resolverGeneration = 0;
    mutable QMutex m_mutex;
    mutable QHash<QString, EntryFacts> m_entries;
    ProfileCache m_profiles;
    // Last: it finishes the queued launches before the rest goes.
    LaunchQueue m_launches;
};
