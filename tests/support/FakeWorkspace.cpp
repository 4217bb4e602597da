// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeWorkspace.h"

#include <QMutexLocker>

#include <thread>

using namespace Qt::StringLiterals;

// Answers questions from containers that a test fills and records requests for it to check. The
// requests that take a completion end in complete(), which calls it directly or on another thread,
// so the records are written under the mutex. A removed program disappears in two steps:
// removeProgram() marks it as gone, and only once isLaunchable() has been asked about it does
// applicationsToOpen() leave it out.
FakeWorkspace::FakeWorkspace()
    : ownId(u"org.corvane.Corvane"_s), ownURL(locationFor(u"org.corvane.Corvane"_s))
{
    // Corvane can be described from the start, but is not among the handlers until a test adds it
    // there.
    infos.insert(ownURL, ApplicationInfo{u"org.corvane.Corvane"_s, u"Corvane"_s});
}

QUrl FakeWorkspace::locationFor(const QString& id)
{
    return QUrl::fromLocalFile(u"/usr/share/applications/"_s + id + u".desktop"_s);
}

QUrl FakeWorkspace::addBrowser(const QString& id, const QString& name)
{
    const QUrl location = addApplication(id, name);
    // Handlers keep the order in which they were added. Adding an ID twice replaces its
    // description but lists its location twice.
    handlers.append(location);
    return location;
}

QUrl FakeWorkspace::addApplication(const QString& id, const QString& name)
{
    const QUrl location = locationFor(id);
    infos.insert(location, ApplicationInfo{id, name});
    return location;
}

void FakeWorkspace::removeProgram(const QUrl& location)
{
    QMutexLocker lock(&mutex);
    gone.append(location);
}

bool FakeWorkspace::isLaunchable(const QUrl& location) const
{
    QMutexLocker lock(&mutex);
    if (!gone.contains(location))
        return true;
    // Asking is what makes the loss known: from here on applicationsToOpen() drops this location.
    noticedGone.append(location);
    return false;
}

QList<QUrl> FakeWorkspace::applicationsToOpen(const QUrl&) const
{
    QMutexLocker lock(&mutex);
    QList<QUrl> left = handlers;
    // Filters by noticedGone, not gone, so a browser whose loss nobody has noticed yet is still
    // offered. The handlers list itself stays as the test set it.
    left.removeIf([this](const QUrl& location) { return noticedGone.contains(location); });
    return left;
}

std::optional<QUrl> FakeWorkspace::defaultApplicationToOpen(const QUrl&) const
{
    return defaultHandler;
}

QList<DefaultBrowserSetting> FakeWorkspace::defaultBrowserSettings() const
{
    QMutexLocker lock(&mutex);
    return browserSettings;
}

std::optional<ApplicationInfo> FakeWorkspace::applicationInfo(const QUrl& location) const
{
    const auto found = infos.constFind(location);
    if (found == infos.cend())
        return std::nullopt;
    return *found;
}

void FakeWorkspace::setDefaultApplication(const QUrl& application, const QString& scheme,
                                          Completion completion)
{
    {
        // The scheme is recorded before the outcome is decided, so refused requests are counted
        // too.
        QMutexLocker lock(&mutex);
        defaultRequests.append(scheme);
    }
    const bool fails = failingSchemes.contains(scheme);
    // Only a request for Corvane itself changes the default; one for another application succeeds
    // without touching it. With "http" in failingSchemes, a request for "http" is recorded,
    // changes nothing and completes with "refused".
    if (!fails && application == ownURL) {
        defaultHandler = ownURL;
        QMutexLocker lock(&mutex);
        for (DefaultBrowserSetting& setting : browserSettings) {
            // Places that cannot be set or were not read keep their state. The others keep their
            // place and name Corvane, which needs ownId to hold a value.
            if (setting.settable && setting.state != DefaultBrowserSetting::State::NotRead)
                setting = {setting.place, DefaultBrowserSetting::State::Corvane, *ownId, true};
        }
    }
    complete(std::move(completion),
             fails ? std::optional<QString>(u"refused"_s) : std::optional<QString>());
}

void FakeWorkspace::restoreDefaultBrowser(const QUrl& fallback, Completion completion)
{
    // A default that is not Corvane is left alone, and the request still succeeds.
    if (defaultHandler == ownURL)
        defaultHandler = fallback;
    complete(std::move(completion), std::nullopt);
}

void FakeWorkspace::open(const QString& text, const QUrl& application, const QStringList& arguments,
                         const QString& activationToken, Completion completion,
                         const LaunchClaim& claim)
{
    // The launch starts here and now, so its claim is taken here.
    if (!claim.take()) {
        {
            QMutexLocker lock(&mutex);
            declined.append(text);
        }
        // A claim that is already taken is no error: the completion reports success, and only the
        // declined list tells that nothing was launched.
        complete(std::move(completion), std::nullopt);
        return;
    }
    {
        QMutexLocker lock(&mutex);
        if (gone.contains(application)) {
            // The completion may run right here and lock the mutex itself, which is not recursive,
            // so it must be released first.
            lock.unlock();
            complete(std::move(completion), u"no application at "_s + application.toString());
            return;
        }
        // The three lists grow together under one lock, so the same index in each belongs to the
        // same request. A request that then reports openError is recorded as well.
        opened.append({text, application});
        openArguments.append(arguments);
        activationTokens.append(activationToken);
    }
    complete(std::move(completion), openError);
}

std::optional<RunningApplication> FakeWorkspace::runningApplication(qint64 pid) const
{
    for (const RunningApplication& app : running) {
        if (app.pid == pid)
            return app;
    }
    return std::nullopt;
}

std::shared_ptr<const SourceEvidence> FakeWorkspace::captureSource(qint64 pid,
                                                                   const QString& startupId) const
{
    {
        const QMutexLocker lock(&mutex);
        captured.append(pid);
    }
    return Workspace::captureSource(pid, startupId);
}

void FakeWorkspace::complete(Completion completion, const std::optional<QString>& error)
{
    const Result<> outcome = error ? Result<>::failure(*error) : success();
    if (!completeOnOtherThread) {
        completion(outcome);
        return;
    }
    // The thread owns the completion and a copy of the outcome, since the caller may have returned
    // by then. Nothing joins it, so whatever the completion refers to must live until it has run.
    std::thread([completion = std::move(completion), outcome] { completion(outcome); }).detach();
}
