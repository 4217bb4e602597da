// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Store.h"
#include "model/StoreOwner.h"
#include "shell/TrayHost.h"
#include "shell/TrayMenu.h"
#include "StoreFixture.h"
#include "ui/Palette.h"
#include "ui/SettingsWindow.h"
#include "update/Updater.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Whether every opaque pixel of `icon`, drawn at each size a tray uses, is `colour`, and it fills
// the size it is drawn at.
bool drawsIn(const QIcon& icon, const QColor& colour)
{
    for (const int size : {16, 22, 24, 32, 44, 48}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        if (image.size() != QSize(size, size))
            return false;
        int opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 255)
                    continue;
                if (pixel.rgb() != colour.rgb())
                    return false;
                ++opaque;
            }
        }
        if (opaque < size)
            return false;
    }
    return true;
}

bool loaded(const QByteArray& library)
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// One instance's shell over a fake workspace with browser "a" and a build with no update feed.
struct HostFixture {
    HostFixture() { base.workspace.addBrowser(u"a"_s, u"Alpha"_s); }

    StoreFixture base;
    StoreOwner owner{base.workspace, base.dir.filePath(u"owned.conf"_s)};
    Updater updater{std::nullopt, std::nullopt};
    TrayHost host{owner, updater};
};

} // namespace

class TestTrayHost final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // First: it checks what the process has loaded before any window is drawn.
    void trayIconByThemeName();
    void plainLaunchShowsTheWindow();
    void linkBeforeTheCheckKeepsTheWindowClosed();
    void launchedByActivationWaitsForAsking();
    void withoutATrayOnlyTheIconIsLeftOut();
    void windowIsCreatedOnceAndRefreshedOnEveryShowing();
    void trayMenu();
    void restoreDefaultBrowser();
    void startAtLogin();

private:
    QTemporaryDir m_home;
};

void TestTrayHost::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
}

void TestTrayHost::plainLaunchShowsTheWindow()
{
    HostFixture fixture;
    TrayHost& delegate = fixture.host;
    delegate.start(true);
    QVERIFY(!delegate.window());
    QTRY_VERIFY(delegate.window() && delegate.window()->isVisible());
}

void TestTrayHost::linkBeforeTheCheckKeepsTheWindowClosed()
{
    HostFixture fixture;
    TrayHost& delegate = fixture.host;
    delegate.start(true);
    delegate.noteLinksReceived();
    QTest::qWait(TrayHost::kWindowCheckDelayMs * 2);
    QVERIFY(!delegate.window());
}

void TestTrayHost::launchedByActivationWaitsForAsking()
{
    HostFixture fixture;
    TrayHost& delegate = fixture.host;
    delegate.start(false);
    QTest::qWait(TrayHost::kWindowCheckDelayMs * 2);
    QVERIFY(!delegate.window());
}

void TestTrayHost::withoutATrayOnlyTheIconIsLeftOut()
{
    HostFixture fixture;
    TrayHost& delegate = fixture.host;
    delegate.start(true, false);
    QVERIFY(!delegate.trayIcon());
    QTRY_VERIFY(delegate.window() && delegate.window()->isVisible());
}

void TestTrayHost::windowIsCreatedOnceAndRefreshedOnEveryShowing()
{
    HostFixture fixture;
    TrayHost& delegate = fixture.host;
    QSignalSpy refreshed(&fixture.owner.store(), &Store::browsersChanged);
    delegate.showWindow();
    SettingsWindow* window = delegate.window();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"Corvane"_s);
    QCOMPARE(window->size(), QSize(560, 660));
    QCOMPARE(window->minimumSize(), QSize(500, 520));

    window->close(); // closing keeps the window and what it shows
    QVERIFY(!window->isVisible());
    fixture.base.workspace.addBrowser(u"b"_s, u"Beta"_s);
    delegate.showWindow();
    QCOMPARE(delegate.window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(refreshed.size(), 2);
    QCOMPARE(fixture.owner.store().browsers().size(), 2);
}

void TestTrayHost::trayMenu()
{
    HostFixture fixture;
    TrayHost& delegate = fixture.host;
    delegate.start(false);
    QSystemTrayIcon* item = delegate.trayIcon();
    QVERIFY(item);
    QCOMPARE(item->toolTip(), u"Corvane"_s);
    QVERIFY(!item->icon().isNull());

    const QList<QAction*> actions = item->contextMenu()->actions();
    QCOMPARE(actions.size(), 6);
    QCOMPARE(actions.at(0)->text(), u"Open Corvane\u2026"_s);
    QCOMPARE(actions.at(1)->text(), u"Check for Updates\u2026"_s);
    QVERIFY(!actions.at(1)->isEnabled()); // a plain build has no update feed
    QCOMPARE(actions.at(2)->text(), u"Start at Login"_s);
    QVERIFY(actions.at(2)->isCheckable());
    QCOMPARE(actions.at(3)->text(), u"Restore Previous Default Browser"_s);
    QVERIFY(actions.at(4)->isSeparator());
    QCOMPARE(actions.at(5)->text(), u"Quit Corvane"_s);
    // Keys belong to the window; a tray menu shows none.
    for (const QAction* action : actions)
        QVERIFY(action->shortcut().isEmpty());

    actions.at(0)->trigger();
    QVERIFY(delegate.window() && delegate.window()->isVisible());
}

// The way back is offered only while Corvane is the default, and gives the links back to the
// default browser picked in Corvane when the one replaced is not known.
void TestTrayHost::restoreDefaultBrowser()
{
    HostFixture fixture;
    fixture.base.workspace.completeOnOtherThread = false;
    fixture.host.start(false);
    QMenu* menu = fixture.host.trayIcon()->contextMenu();
    QAction* restore = menu->actions().at(3);
    Q_EMIT menu->aboutToShow();
    QVERIFY(!restore->isVisible());

    Store& store = fixture.owner.store();
    QSignalSpy made(&store, &Store::makeDefaultBrowserFinished);
    store.makeDefaultBrowser();
    QVERIFY(made.wait());
    Q_EMIT menu->aboutToShow();
    QVERIFY(restore->isVisible());

    QSignalSpy restored(&store, &Store::restoreDefaultBrowserFinished);
    restore->trigger();
    QVERIFY(restored.wait());
    QCOMPARE(fixture.base.workspace.defaultHandler,
             std::optional(FakeWorkspace::locationFor(u"a"_s)));
    QVERIFY(!store.isDefaultBrowser());
    Q_EMIT menu->aboutToShow();
    QVERIFY(!restore->isVisible());
}

void TestTrayHost::startAtLogin()
{
    HostFixture fixture;
    fixture.host.start(false);
    QMenu* menu = fixture.host.trayIcon()->contextMenu();
    QAction* login = menu->actions().at(2);
    const QString entry = m_home.filePath(u"config/autostart/org.corvane.Corvane.desktop"_s);
    QFile::remove(entry);
    Q_EMIT menu->aboutToShow();
    QVERIFY(!login->isChecked());

    login->trigger();
    QVERIFY(login->isChecked());
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The instance, in the background: the one D-Bus activation starts.
    QVERIFY(file.readAll().contains(" --gapplication-service\n"));
    file.close();

    // Removed elsewhere (the desktop's own settings): the menu shows it when it opens next.
    QVERIFY(QFile::remove(entry));
    QVERIFY(login->isChecked());
    Q_EMIT menu->aboutToShow();
    QVERIFY(!login->isChecked());
    login->trigger();
    QVERIFY(QFile::exists(entry));
    login->trigger();
    QVERIFY(!login->isChecked());
    QVERIFY(!QFile::exists(entry));

    // A folder that cannot be written: the item shows what is so.
    QDir(m_home.filePath(u"config/autostart"_s)).removeRecursively();
    QFile blocker(m_home.filePath(u"config/autostart"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    login->trigger();
    QVERIFY(!login->isChecked());
    QVERIFY(blocker.remove());
}

void TestTrayHost::trayIconByThemeName()
{
    // Without the installed icon: the bundled symbol, in the program's blue.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QTemporaryDir icons;
    QIcon::setThemeSearchPaths({icons.path()});
    QIcon::setThemeName(u"hicolor"_s);
    QIcon bundled = TrayMenu::icon();
    QVERIFY(!bundled.isNull());
    QVERIFY(bundled.name().isEmpty());
    QVERIFY(drawsIn(bundled, Palette::accent()));

    // Installed in hicolor: the theme's icon by name, which a panel can recolour; drawn as the
    // installed file looks, not from the file.
    QDir root(icons.path());
    QVERIFY(root.mkpath(u"hicolor/symbolic/apps"_s));
    QFile index(root.filePath(u"hicolor/index.theme"_s));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=symbolic/apps\n\n"
                "[symbolic/apps]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    QFile svg(root.filePath(u"hicolor/symbolic/apps/"_s + TrayMenu::iconName() + u".svg"_s));
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
              R"(<rect width="16" height="16"/></svg>)");
    svg.close();
    QIcon::setThemeSearchPaths({icons.path()}); // looked up afresh
    const QIcon named = TrayMenu::icon();
    QCOMPARE(named.name(), TrayMenu::iconName());
    QVERIFY(drawsIn(named, QColor(0x23, 0x26, 0x29))); // the symbolic icon's own colour

    // Neither loads an SVG renderer: that waits for the window.
    QVERIFY(!loaded("libQt6Svg"));

    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
}

QTEST_MAIN(TestTrayHost)
#include "tst_trayhost.moc"
