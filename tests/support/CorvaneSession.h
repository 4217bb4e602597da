// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProgramRun.h"
#include "SessionBus.h"
#include "XdgFixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>

// Corvane installed for real in a throw-away XDG tree, as the default browser, on a private
// session bus that can start it, with fake browsers and fake applications that record how they
// were started. Rules: example.com -> chromium; org.example.Chat and org.example.GioApp ->
// chromium; the default browser is firefox. For the end-to-end tests of link intake.
//
//     CorvaneSession session;       // a member of the test object
//     session.setUp();              // in initTestCase(), then QVERIFY(!QTest::currentTestFailed())
//     session.startInstance();
//     session.corvane({u"--"_s, url});
//     QTRY_COMPARE(session.receivers(url), QStringList{u"firefox"_s});
class CorvaneSession final {
public:
    using Result = ProgramRun;

    CorvaneSession();
    ~CorvaneSession();

    // Builds the tree, starts the bus and writes the rules. Records a test failure on error.
    void setUp();

    XdgFixture& xdg() { return m_xdg; }
    const SessionBus& bus() const { return *m_bus; }

    // The session's environment for a child, with XDG_CURRENT_DESKTOP set to `desktop` (none
    // when empty) and a DISPLAY, so that xdg-open takes its graphical path.
    QProcessEnvironment environment(const QString& desktop = QString()) const;
    Result run(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) const;
    Result corvane(const QStringList& arguments) const;
    // Starts corvane with `arguments` in `process`, without waiting for it.
    void startCorvane(QProcess& process, const QStringList& arguments) const;
    // PREFIX0, PREFIX1, ...
    static QStringList numberedLinks(const QString& prefix, int count);

    // The browsers that received exactly `text` as an argument, one entry per launch.
    QStringList receivers(const QString& text) const;
    // The links of every launch whose argument starts with `prefix`, in the order the browsers'
    // processes were started.
    QStringList launchedWithPrefix(const QString& prefix) const;

    // The instance's process, or 0.
    qint64 instance() const;
    // Starts an instance with `environment` (environment() when empty) unless one runs; its
    // standard error goes to instanceLog().
    void startInstance(const QProcessEnvironment& environment = {});
    void stopInstance();
    // What instances started here wrote to standard error.
    QString instanceLog() const;

private:
    XdgFixture m_xdg;
    std::unique_ptr<SessionBus> m_bus;
};
