// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// One profile of an installed browser: a Chromium user-data directory or a Firefox profile, as
// the workspace finds it in the browser's own profile list. Rules name a profile by its id.
class BrowserProfile final {
public:
    // How the browser is told to open a link in this profile.
    enum class Launch {
        ChromiumDirectory, // --profile-directory=ID
        FirefoxName,       // -P ID
        FirefoxPath,       // --profile PATH (a profile without a usable name)
    };

    BrowserProfile(QString id, QString name, Launch launch, QString path = QString())
        : m_id(std::move(id)), m_name(std::move(name)), m_launch(launch), m_path(std::move(path))
    {}

    // What a rule names the profile by: the Chromium directory name ("Profile 1") or the Firefox
    // profile name ("default-release"; its Path value when it has no usable name).
    const QString& id() const { return m_id; }
    // The name shown to the user ("Work").
    const QString& name() const { return m_name; }
    Launch launch() const { return m_launch; }
    // The profile's absolute folder.
    const QString& path() const { return m_path; }

    // The arguments that select the profile, each one argument of its own, placed before the link.
    QStringList launchArguments() const
    {
        switch (m_launch) {
        case Launch::ChromiumDirectory:
            return {QStringLiteral("--profile-directory=") + m_id};
        case Launch::FirefoxName:
            return {QStringLiteral("-P"), m_id};
        case Launch::FirefoxPath:
            break;
        }
        return {QStringLiteral("--profile"), m_path};
    }

    friend bool operator==(const BrowserProfile&, const BrowserProfile&) = default;

private:
    QString m_id;
    QString m_name;
    Launch m_launch;
    QString m_path;
};
