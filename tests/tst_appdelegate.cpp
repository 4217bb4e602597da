/*
 * Checks when the application delegate opens its settings window and what its tray menu offers.
 * Each test makes its own delegate, but the fake workspace and the shared Store behind it last for
 * the whole program, so a browser added in one test is still there in the next. initTestCase() has
 * to prepare both before a delegate exists. Launch tests rely on a delayed check: they look at
 * once, or wait past kWindowCheckDelayMs, to see whether a window came.
 */
#include "app/AppDelegate.h"
#include "app/SettingsWindow.h"
#include "FakeWorkspace.h"
#include "model/Store.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppDelegate final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void plainLaunchShowsTheWindow();
    void linkBeforeTheCheckKeepsTheWindowClosed();
    void launchedByActivationWaitsForAsking();
    void windowIsCreatedOnceAndRefreshedOnEveryShowing();
    void statusMenu();

private:
    QTemporaryDir m_home;
    FakeWorkspace m_workspace;
};

void TestAppDelegate::initTestCase()
{
    // Test mode and the two variables point settings at throw-away places, and are set before the
    // shared Store is first used.
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    m_workspace.completeOnOtherThread = false;
    m_workspace.addBrowser(u"a"_s, u"Alpha"_s);
    Store::setSharedWorkspace(m_workspace);
}

void TestAppDelegate::plainLaunchShowsTheWindow()
{
    AppDelegate delegate(m_workspace);
    delegate.applicationDidFinishLaunching(true);
    // No window yet straight after launch: a link may still be on its way, and only the delayed
    // check decides.
    QVERIFY(!delegate.window());
    QTRY_VERIFY(delegate.window() && delegate.window()->isVisible());
}

void TestAppDelegate::linkBeforeTheCheckKeepsTheWindowClosed()
{
    AppDelegate delegate(m_workspace);
    delegate.applicationDidFinishLaunching(true);
    delegate.openLinks({u"no url at all"_s}, std::nullopt); // counts even when it does not parse
    // Twice the delay, so that the check has had time to run before the window's absence is taken
    // as the result.
    QTest::qWait(AppDelegate::kWindowCheckDelayMs * 2);
    QVERIFY(!delegate.window());
}

void TestAppDelegate::launchedByActivationWaitsForAsking()
{
    AppDelegate delegate(m_workspace);
    delegate.applicationDidFinishLaunching(false);
    QTest::qWait(AppDelegate::kWindowCheckDelayMs * 2);
    QVERIFY(!delegate.window());
}

void TestAppDelegate::windowIsCreatedOnceAndRefreshedOnEveryShowing()
{
    AppDelegate delegate(m_workspace);
    // Watching starts before the first showing, so that both showings are counted.
    QSignalSpy refreshed(&Store::shared(), &Store::browsersChanged);
    delegate.showWindow();
    SettingsWindow* window = delegate.window();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"Corvane"_s);
    QCOMPARE(window->size(), QSize(560, 660));
    QCOMPARE(window->minimumSize(), QSize(500, 520));

    window->close(); // closing keeps the window and what it shows
    QVERIFY(!window->isVisible());
    m_workspace.addBrowser(u"b"_s, u"Beta"_s);
    delegate.showWindow();
    QCOMPARE(delegate.window(), window);
    QVERIFY(window->isVisible());
    // One signal for each showWindow() call; adding Beta to the workspace gave none by itself.
    QCOMPARE(refreshed.size(), 2);
    // Alpha from initTestCase() and Beta from above. A browser added by an earlier test would
    // change this number.
    QCOMPARE(Store::shared().browsers().size(), 2);
}

void TestAppDelegate::statusMenu()
{
    AppDelegate delegate(m_workspace);
    delegate.applicationDidFinishLaunching(false);
    QSystemTrayIcon* item = delegate.statusItem();
    QVERIFY(item);
    QCOMPARE(item->toolTip(), u"Corvane"_s);
    QVERIFY(!item->icon().isNull());

    const QList<QAction*> actions = item->contextMenu()->actions();
    // The separator counts as an action too.
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions.at(0)->text(), u"Open Corvane\u2026"_s);
    QCOMPARE(actions.at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QCOMPARE(actions.at(1)->text(), u"Check for Updates\u2026"_s);
    QVERIFY(!actions.at(1)->isEnabled()); // a plain build has no update feed
    QVERIFY(actions.at(2)->isSeparator());
    QCOMPARE(actions.at(3)->text(), u"Quit Corvane"_s);
    QCOMPARE(actions.at(3)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Asking through the menu opens the window even after a launch that shows none by itself.
    actions.at(0)->trigger();
    QVERIFY(delegate.window() && delegate.window()->isVisible());
}

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
