// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "workspace/ApplicationInfo.h"
#include "workspace/BrowserProfile.h"
#include "workspace/DefaultBrowserSetting.h"
#include "workspace/LaunchClaim.h"
#include "workspace/Result.h"
#include "workspace/RunningApplication.h"
#include "workspace/SourceEvidence.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The desktop services Corvane relies on. The model and the router only see this interface;
// src/platform implements it for freedesktop desktops and the tests use a fake.
//
// Applications are named by the location of their desktop entry, a file: URL. Unless stated
// otherwise every call is made on the main thread and answers synchronously. The questions about
// installed applications (applicationsToOpen, defaultApplicationToOpen, applicationInfo),
// profiles and resolveSource may also be asked from a background thread, so that slow answers
// never hold up the main thread.
class Workspace {
public:
    // Called once with the outcome: done, or the error's description. It may run on any thread;
    // it must not touch the Store or any window directly.
    using Completion = std::function<void(const Result<>& outcome)>;

    virtual ~Workspace() = default;

    // Corvane's own application ID, or nothing when it cannot be known.
    virtual std::optional<QString> ownApplicationId() const = 0;
    // The location of Corvane's own desktop entry.
    virtual QUrl ownDesktopEntry() const = 0;

    // Every application able to open `url` (only its scheme matters), in the system's order,
    // Corvane included when it is installed as a browser.
    virtual QList<QUrl> applicationsToOpen(const QUrl& url) const = 0;
    // The application the system would open `url` with, or nothing. For web links only one the
    // desktop's settings name counts, not a guess made where nothing is set; where the desktop
    // keeps the answer in more than one place, an application is named only when all agree.
    virtual std::optional<QUrl> defaultApplicationToOpen(const QUrl& url) const = 0;
    // Every place the desktops read the default web browser from (the web types in
    // mimeapps.list, GIO's answer, the desktops' own settings, xdg-settings' answer, $BROWSER),
    // in that order, and what each names. May run a helper program (xdg-settings) for a moment.
    virtual QList<DefaultBrowserSetting> defaultBrowserSettings() const = 0;
    // Identity and display name of the application at `location`; nothing when the entry cannot
    // be read.
    virtual std::optional<ApplicationInfo> applicationInfo(const QUrl& location) const = 0;
    // Whether the application at `location` can be started now, read afresh rather than from what
    // was kept: false once its entry or the program it runs has gone. When it has, what was kept
    // of the installed applications is dropped, so the next answers leave it out.
    virtual bool isLaunchable(const QUrl& location) const = 0;
    // The icon of the application at `location`: a theme icon name or an absolute file path, as
    // its entry gives it; empty when it names none.
    virtual QString iconName(const QUrl& location) const = 0;
    // The installed, visible applications (not hidden, not NoDisplay), in the system's order:
    // what the user may pick from when adding an app rule.
    virtual QList<QUrl> installedApplications() const = 0;

    // Asks to make the application at `application` the default handler of `scheme`; for a web
    // scheme, in every settable place of defaultBrowserSettings() the running desktop reads.
    // Returns at once; `completion` runs once when the request is done, on any thread.
    virtual void setDefaultApplication(const QUrl& application, const QString& scheme,
                                       Completion completion) = 0;
    // Gives every place that making Corvane the default browser changed back to the browser it
    // named before; where nothing is known of that, to the application at `fallback`. Without
    // one (it may be empty) a desktop setting is left as it is, and a web type ends the request
    // with an error, its record kept. Returns at once; `completion` runs once when the request
    // is done, on any thread.
    virtual void restoreDefaultBrowser(const QUrl& fallback, Completion completion) = 0;

    // The profiles of the browser at `application`, in the browser's own order; empty for a
    // browser with none that can be found, or that is not a browser. May take long (the
    // browser's profile list is read whenever its file has changed); any thread. The Store asks
    // it in its scans of the browsers (BrowserScan), never for a link.
    virtual QList<BrowserProfile> profiles(const QUrl& application) const = 0;

    // Opens the link `text` with the application at `application` and brings it to the front,
    // passing on `activationToken` (the XDG activation token or startup ID Corvane was given, may
    // be empty). The application gets exactly this text as one argument, nothing re-encoded (a
    // file: URL of a local file may reach it as the file's path), last, after `arguments` (each
    // one argument, e.g. a profile's launchArguments(); usually none); a text that is empty or
    // begins with "-" is refused, never passed on. Returns at once; `completion` runs once when
    // the launch succeeded or failed, on any thread.
    //
    // With `claim`, the link is opened only when its claim is taken, as late as can be: nothing
    // is tried, not even a refusal, before. Where the browser is started as a process, that
    // process takes it, once it is made and before the browser's program runs in it, so that once
    // the claim is gone the browser comes whatever becomes of this process; where it is activated
    // over D-Bus, the claim is taken right before the call. When the claim was gone already nothing
    // is started and `completion` runs with success: the link was another's to open, nothing
    // failed. Launches wait their turn before their claim is taken, so claims are taken in the
    // order the links were handed over.
    virtual void open(const QString& text, const QUrl& application, const QStringList& arguments,
                      const QString& activationToken, Completion completion,
                      const LaunchClaim& claim = {}) = 0;

    // The user's running applications, in the system's order.
    virtual QList<RunningApplication> runningApplications() const = 0;
    // The application the process `pid` belongs to, or nothing when it has ended or is not one.
    virtual std::optional<RunningApplication> runningApplication(qint64 pid) const = 0;

    // Readies, ahead of the first link, what later answers and launches need (what is kept of
    // the installed entries, the helper threads of the libraries underneath, which may not be
    // there to be had later). May take long; any thread.
    virtual void prepare() const {}

    // Reads, at once and cheaply, what tells which application the process `pid` (a link's
    // sender) belongs to, while it and the processes above it still run. `startupId` is the
    // startup ID or activation token the request came with (may be empty): where the chain of
    // processes was cut, the process an X11 startup ID names is looked at too.
    virtual std::shared_ptr<const SourceEvidence> captureSource(qint64 pid,
                                                                const QString& startupId) const
    {
        Q_UNUSED(startupId)
        return std::make_shared<const SourceEvidence>(pid);
    }
    // Whether the processes `pid` and `otherPid` run in one systemd unit of their own: the same
    // cgroup, which is a unit's own (a ".service" or ".scope" that holds neither a whole session
    // nor the bus) and not Corvane's. False when that cannot be read.
    virtual bool shareOwnUnit(qint64 pid, qint64 otherPid) const
    {
        Q_UNUSED(pid)
        Q_UNUSED(otherPid)
        return false;
    }
    // The desktop entry GIO started the process `pid` as, when GIO started that process itself
    // (its launch variables name it, not a launcher it inherited them from); nothing otherwise.
    virtual std::optional<QString> gioLaunchedEntry(qint64 pid) const
    {
        Q_UNUSED(pid)
        return std::nullopt;
    }
    // The modifier keys held on the keyboard now; nothing where the display server cannot tell.
    virtual std::optional<Qt::KeyboardModifiers> heldModifiers() const { return std::nullopt; }
    // The application `evidence` names. May take long (the installed entries may be indexed
    // first); any thread.
    virtual std::optional<RunningApplication> resolveSource(const SourceEvidence& evidence) const
    {
        return runningApplication(evidence.pid);
    }
};
