// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessInfo.h"
#include "platform/SourceCapture.h"
#include "workspace/RunningApplication.h"

#include <QHash>
#include <QString>

#include <optional>

// Names the application a process belongs to from the evidence ProcessInfo read, the strongest
// first, never letting a weaker one override it:
//   1. its sandbox: the Flatpak application ID, or the snap of its cgroup;
//   2. the systemd app unit of its cgroup, unless the unit is Corvane's own;
//   3. GIO_LAUNCHED_DESKTOP_FILE, when GIO_LAUNCHED_DESKTOP_FILE_PID is the process or a live
//      ancestor and the file is an installed entry (an ancestor's launch yields to the
//      process's own program when that names another application);
//   4. its executable, matched with the programs of the installed entries menus show (only when
//      exactly one application runs that program); for an interpreter (python, perl, sh, java,
//      ...), the script it runs, matched with the scripts entries run.
// No evidence means no application: a wrong one is worse than none.
//
// A resolver indexes the installed entries when it first needs them; make a new one to see
// entries installed later.
class ApplicationResolver final {
public:
    // What decided a process's application.
    enum class Evidence { Sandbox, Unit, Launch, Script, Executable };
    struct Identity {
        QString applicationId;
        Evidence evidence = Evidence::Executable;
        // What the evidence was read from: the unit, the entry file, the program or script.
        QString detail;
    };
    // The source of a link: the process found and what named it.
    struct Source {
        qint64 pid = 0;
        Identity identity;
        SourceCapture::Origin origin = SourceCapture::Origin::Sender;
        // The identity was inherited by the sender (its cgroup) rather than read off `pid`.
        bool inherited = false;
    };

    explicit ApplicationResolver(QString ownId);

    std::optional<Identity> identify(const ProcessInfo& process) const;
    std::optional<QString> applicationId(const ProcessInfo& process) const;
    // The first process of the capture's walks with evidence of its own; then the sender's
    // inherited unit. Nothing when there is no evidence at all.
    std::optional<Source> source(const SourceCapture& capture) const;

    // The running-application record of the process `pid` of application `id`: its entry's
    // location and name, Regular for a visible entry, Accessory for a NoDisplay one, Prohibited
    // without an entry or an ID.
    static RunningApplication describe(qint64 pid, const std::optional<QString>& id);
    // "unit app-gnome-x-1.scope of 1234, sender", for the source log.
    static QString describeEvidence(const Source& source);

private:
    // The app unit of a cgroup, unless it is Corvane's own.
    std::optional<Identity> fromUnit(const QByteArray& cgroup) const;
    // The executable, or an interpreter's script, matched with the index.
    std::optional<Identity> fromProgram(const ProcessInfo& process) const;
    void index() const;
    bool isInstalledEntry(const QString& path) const;

    QString m_ownId;
    // Program path -> application ID; an empty ID marks a program more than one entry runs.
    mutable std::optional<QHash<QString, QString>> m_programs;
    // Script path -> application ID, the same way.
    mutable QHash<QString, QString> m_scripts;
};
