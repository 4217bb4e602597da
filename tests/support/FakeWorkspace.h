// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "workspace/Workspace.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <atomic>

// A workspace whose answers the test sets up and whose requests it records.
class FakeWorkspace final : public Workspace {
public:
    FakeWorkspace();

    // Adds an application able to open web links and returns its location.
    QUrl addBrowser(const QString& id, const QString& name);
    // Adds an application the workspace can describe but that opens no links.
    QUrl addApplication(const QString& id, const QString& name);
    // Takes the program of the browser at `location` away, its entry left behind: it still
    // counts as installed until the workspace is asked afresh (isLaunchable()).
    void removeProgram(const QUrl& location);
    // The location used for an application ID.
    static QUrl locationFor(const QString& id);

    std::optional<QString> ownApplicationId() const override { return ownId; }
    QUrl ownDesktopEntry() const override { return ownURL; }
    QList<QUrl> applicationsToOpen(const QUrl& url) const override;
    std::optional<QUrl> defaultApplicationToOpen(const QUrl& url) const override;
    QList<DefaultBrowserSetting> defaultBrowserSettings() const override;
    std::optional<ApplicationInfo> applicationInfo(const QUrl& location) const override;
    bool isLaunchable(const QUrl& location) const override;
    QString iconName(const QUrl& location) const override { return icons.value(location); }
    QList<QUrl> installedApplications() const override { return installed; }
    void setDefaultApplication(const QUrl& application, const QString& scheme,
                               Completion completion) override;
    void restoreDefaultBrowser(const QUrl& fallback, Completion completion) override;
    QList<BrowserProfile> profiles(const QUrl& application) const override
    {
        ++profileReads;
        return browserProfiles.value(application);
    }
    void open(const QString& text, const QUrl& application, const QStringList& arguments,
              const QString& activationToken, Completion completion,
              const LaunchClaim& claim = {}) override;
    QList<RunningApplication> runningApplications() const override { return running; }
    std::optional<RunningApplication> runningApplication(qint64 pid) const override;
    std::optional<Qt::KeyboardModifiers> heldModifiers() const override
    {
        ++heldReads;
        return held;
    }
    std::shared_ptr<const SourceEvidence> captureSource(qint64 pid,
                                                        const QString& startupId) const override;

    // What the test sets up.
    std::optional<QString> ownId;
    QUrl ownURL;
    QList<QUrl> handlers;
    QHash<QUrl, ApplicationInfo> infos;
    std::optional<QUrl> defaultHandler;
    QList<RunningApplication> running;
    QHash<QUrl, QString> icons;
    QList<QUrl> installed;
    QHash<QUrl, QList<BrowserProfile>> browserProfiles;
    // How often profiles() was asked: a browser's profile list may be slow to read.
    mutable std::atomic<int> profileReads = 0;
    // The places the default browser is read from; making Corvane the default makes the
    // settable ones name it.
    QList<DefaultBrowserSetting> browserSettings;
    // Schemes whose set-default request fails, and the error an open request reports.
    QStringList failingSchemes;
    std::optional<QString> openError;
    // Applications whose program has gone: opening them fails (see removeProgram()); those that
    // isLaunchable() found gone are no longer handlers.
    QList<QUrl> gone;
    mutable QList<QUrl> noticedGone;
    // Run completions on a thread of their own, as the real desktop does.
    bool completeOnOtherThread = true;
    // What heldModifiers() says: nothing, as where the display server cannot tell.
    std::optional<Qt::KeyboardModifiers> held;
    mutable int heldReads = 0;

    // What the code under test asked for. Guarded by `mutex`: completions may run elsewhere.
    mutable QMutex mutex;
    QStringList defaultRequests;
    // The text each browser was given, and the browser.
    QList<std::pair<QString, QUrl>> opened;
    QStringList activationTokens;
    // The arguments of each open request, in the order of `opened`.
    QList<QStringList> openArguments;
    // The texts of the open requests whose claim was gone: nothing was launched.
    QStringList declined;
    // The processes whose source evidence was read.
    mutable QList<qint64> captured;

private:
    void complete(Completion completion, const std::optional<QString>& error);
};
