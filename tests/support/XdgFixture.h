// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A throw-away freedesktop tree for tests that run GIO, or the corvane program, for real: a user
// data folder, two system data folders, user and system config folders, a home, and fake
// application programs that record how they were started.
//
//     XdgFixture xdg;                           // before anything in the process uses GIO
//     xdg.apply();                              // XDG_* of this process point into the tree
//     xdg.addBrowser(u"firefox"_s, u"Firefox"_s);
//     xdg.addEntry(u"org.example.Chat"_s, u"Name=Chat\nExec="_s + xdg.program(u"chat"_s));
//     xdg.updateDatabase();                     // mimeinfo.cache, without which GIO lists nothing
//     xdg.setMimeApps("[Default Applications]\nx-scheme-handler/https=firefox.desktop\n");
//     ... open a link with the workspace, or run corvane with xdg.environment() ...
//     xdg.launches();                           // what the fake programs received
//
// GIO reads the XDG variables once per process, at its first use: a test that uses GIO in its own
// process makes one fixture for the whole test program (one program per tree) and applies it
// before any GIO call. Child processes get a fresh tree each from environment(). GIO notices
// later changes to the tree through file monitors, a moment after they are made: wait for their
// effect (QTRY_*) rather than expect it at once.
//
// The fake programs are copies of the corvane_fake_browser helper (see fake_browser.cpp). Each
// copy is a file of its own, so a process running it can be told apart by its executable.
class XdgFixture final {
public:
    enum class Location {
        User,        // $XDG_DATA_HOME/applications
        System,      // the first of $XDG_DATA_DIRS
        OtherSystem, // the second of $XDG_DATA_DIRS
    };

    XdgFixture();

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString dataHome() const;
    QString configHome() const;
    QString applicationsFolder(Location location) const;

    // A fake program named `name` in the tree's bin folder (made on first use); its path.
    QString program(const QString& name);
    // Writes the entry `id`.desktop in `location`: "[Desktop Entry]\nType=Application\n" then
    // `body` (lines of "Key=Value"). Returns the file's path.
    QString addEntry(const QString& id, const QString& body, Location location = Location::System);
    // A browser: its fake program (named `id`) and an entry "Name=NAME", Exec with %U, handling
    // http, https and text/html, with `extra` lines appended. Returns the entry's path.
    QString addBrowser(const QString& id, const QString& name, Location location = Location::System,
                       const QString& extra = QString());
    // Corvane's entry as data/ installs it, its Exec running "`program` -- %U", in the user's
    // folder, and Corvane as the default browser in mimeapps.list. Returns the entry's path.
    QString installCorvane(const QString& program);
    // Runs update-desktop-database on every applications folder.
    void updateDatabase() const;

    // $XDG_CONFIG_HOME/mimeapps.list.
    void setMimeApps(const QByteArray& text) const;
    QByteArray mimeApps() const;
    // A file under $XDG_CONFIG_HOME (kdeglobals, corvane/corvane.conf, ...).
    void setConfigFile(const QString& relativePath, const QByteArray& text) const;
    QByteArray configFile(const QString& relativePath) const;

    // XDG_CURRENT_DESKTOP for environment() and apply(); empty by default.
    void setDesktop(const QString& desktop) { m_desktop = desktop; }

    // The system environment with the tree's variables, for a child process. It reaches no
    // session bus (see SessionBus for one).
    QProcessEnvironment environment() const;
    // Sets the tree's variables in this process.
    void apply() const;

    // One record per start of a fake program, in order: "program", "args", "pid", "time_us",
    // for --spawn "child", and GIO_LAUNCHED_DESKTOP_FILE and XDG_ACTIVATION_TOKEN when it was
    // given them.
    QList<QJsonObject> launches() const;
    // Which of the fake `browsers` received `text` as an argument, one entry per launch.
    QStringList receivers(const QString& text, const QStringList& browsers) const;
    // The arguments of each launch of the program `name`.
    QList<QStringList> argumentsOf(const QString& name) const;

private:
    QList<std::pair<QString, QString>> variables() const;

    QTemporaryDir m_dir;
    QString m_desktop;
};
