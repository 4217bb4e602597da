#include "intake/Router.h"
#include "model/StoreOwner.h"
#include "shell/RecentLinksMenu.h"
#include "shell/TrayHost.h"
#include "StderrCapture.h"
#include "StoreFixture.h"
#include "ui/BrowserChooser.h"
#include "ui/LinkHandlingSection.h"
#include "ui/Palette.h"
#include "ui/TextLabel.h"
#include "update/Updater.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A shell over a fake workspace with browsers "a" (Alpha, the default), "b" (Beta) and "c"
// (Gamma); site rule docs.example.com asks each time.
struct Fixture {
    Fixture()
    {
        for (const auto& [id, name] : {std::pair{u"a"_s, u"Alpha"_s}, std::pair{u"b"_s, u"Beta"_s},
                                       std::pair{u"c"_s, u"Gamma"_s}})
            base.workspace.addBrowser(id, name);
        base.workspace.completeOnOtherThread = false;
        Store& store = owner.store();
        store.setDefaultBrowserId(u"a"_s);
        store.addSiteRule(u"docs.example.com"_s, u"ask"_s);
    }

    Store& store() { return owner.store(); }
    const QList<std::pair<QString, QUrl>>& opened() const { return base.workspace.opened; }

    StoreFixture base;
    StoreOwner owner{base.workspace, base.dir.filePath(u"owned.conf"_s)};
    Updater updater{std::nullopt, std::nullopt};
    TrayHost host{owner, updater};
};

BrowserChooser* shownChooser()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* chooser = qobject_cast<BrowserChooser*>(widget); chooser && chooser->isVisible())
            return chooser;
    }
    return nullptr;
}

QStringList texts(const QList<QAction*>& actions)
{
    QStringList result;
    for (const QAction* action : actions)
        result.append(action->isSeparator() ? u"-"_s : action->text());
    return result;
}

const QString wrapped =
    u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fdocs.example.com%2Fguide&data=05"_s;

} // namespace

class TestLinkChoice final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup();
    void chooserKeys_data();
    void chooserKeys();
    void chooserTellsOnce();
    void chooserShortensLongNames();
    void chooserHeadingLinesUpWithTheRows();
    void focusLeavingCancels();
    void askedLinkOpensInTheChosenBrowser();
    void cancelledLinkIsLogged();
    void recentLinksMenu();
    void recentLinksMenuActions();
    void linkHandlingSection();
    void labelsAreShortened_data();
    void labelsAreShortened();
};

void TestLinkChoice::cleanup()
{
    // A chooser left open by a failed check must not answer the next test.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<BrowserChooser*>(widget))
            delete widget;
    }
}

void TestLinkChoice::chooserKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("chosen"); // empty: cancelled
    QTest::addColumn<bool>("closes");
    QTest::newRow("1") << int(Qt::Key_1) << u"a"_s << true;
    QTest::newRow("3") << int(Qt::Key_3) << u"c"_s << true;
    QTest::newRow("Return is the first") << int(Qt::Key_Return) << u"a"_s << true;
    QTest::newRow("Enter is the first") << int(Qt::Key_Enter) << u"a"_s << true;
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << QString() << true;
    QTest::newRow("4: no such row") << int(Qt::Key_4) << QString() << false;
    QTest::newRow("a letter") << int(Qt::Key_A) << QString() << false;
}

void TestLinkChoice::chooserKeys()
{
    QFETCH(int, key);
    QFETCH(QString, chosen);
    QFETCH(bool, closes);
    Fixture fixture;
    QPointer<BrowserChooser> chooser = new BrowserChooser(fixture.store(), u"docs.example.com"_s);
    QCOMPARE(chooser->choices(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QCOMPARE(chooser->rows().at(1)->text(), u"2  Beta"_s);
    QSignalSpy picked(chooser, &BrowserChooser::chosen);
    QSignalSpy cancelled(chooser, &BrowserChooser::cancelled);
    chooser->present();
    QVERIFY(QTest::qWaitForWindowActive(chooser));

    QTest::keyClick(chooser, Qt::Key(key));
    QCOMPARE(picked.size(), chosen.isEmpty() ? 0 : 1);
    if (!chosen.isEmpty())
        QCOMPARE(picked.first().first().toString(), chosen);
    QCOMPARE(cancelled.size(), closes && chosen.isEmpty() ? 1 : 0);
    // Closed choosers delete themselves.
    QTRY_COMPARE(chooser.isNull(), closes);
    delete chooser;
}

void TestLinkChoice::chooserTellsOnce()
{
    Fixture fixture;
    auto* chooser = new BrowserChooser(fixture.store(), u"docs.example.com"_s);
    QSignalSpy picked(chooser, &BrowserChooser::chosen);
    QSignalSpy cancelled(chooser, &BrowserChooser::cancelled);
    chooser->present();
    chooser->rows().at(1)->click();
    QTest::keyClick(chooser, Qt::Key_1);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().first().toString(), u"b"_s);
    QCOMPARE(cancelled.size(), 0);
}

void TestLinkChoice::chooserShortensLongNames()
{
    Fixture fixture;
    const QString name = u"Extraordinarily Verbose Browser "_s.repeated(8).trimmed();
    fixture.base.workspace.addBrowser(u"d"_s, name);
    fixture.store().refresh();
    const QString host = u"a-rather-long-subdomain-label."_s.repeated(6) + u"example.co.uk"_s;
    BrowserChooser chooser(fixture.store(), host);
    QCOMPARE(chooser.choices().size(), 4);
    QCOMPARE(chooser.rows().at(1)->text(), u"2  Beta"_s); // short names stay whole
    QCOMPARE(chooser.rows().at(1)->toolTip(), QString());
    const QPushButton* longRow = chooser.rows().at(2); // by name: Alpha, Beta, Extraordinarily
    QVERIFY2(longRow->text().startsWith(u"3  Extraordinarily Verbose"_s) &&
                 longRow->text().endsWith(u'…'),
             qPrintable(longRow->text()));
    QCOMPARE(longRow->toolTip(), name);
    chooser.adjustSize();
    // The text's width, the icon and the margins, with room to spare: far less than the names.
    QVERIFY2(chooser.width() < BrowserChooser::kMaximumTextWidth + 150,
             qPrintable(QString::number(chooser.width())));
}

void TestLinkChoice::chooserHeadingLinesUpWithTheRows()
{
    // The heading's text starts where the rows' icons do, as drawn.
    Fixture fixture;
    BrowserChooser chooser(fixture.store(), u"docs.example.com"_s);
    chooser.adjustSize();
    const QImage image = chooser.grab().toImage();
    const auto inkLeft = [&](const QRect& area) {
        for (int x = area.left(); x <= area.right(); ++x) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                if (qGray(image.pixel(x, y)) < qGray(Palette::canvas().rgb()) - 48)
                    return x;
            }
        }
        return -1;
    };
    const TextLabel* heading = chooser.findChild<TextLabel*>();
    QVERIFY(heading);
    const int headingLeft = inkLeft(heading->geometry());
    const int rowLeft = inkLeft(chooser.rows().first()->geometry());
    QVERIFY(headingLeft > 0 && rowLeft > 0);
    QVERIFY2(std::abs(headingLeft - rowLeft) <= 2,
             qPrintable(u"heading at %1, rows at %2"_s.arg(headingLeft).arg(rowLeft)));
}

void TestLinkChoice::focusLeavingCancels()
{
    Fixture fixture;
    QPointer<BrowserChooser> chooser = new BrowserChooser(fixture.store(), u"docs.example.com"_s);
    QSignalSpy cancelled(chooser, &BrowserChooser::cancelled);
    chooser->present();
    QVERIFY(QTest::qWaitForWindowActive(chooser));
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_COMPARE(cancelled.size(), 1);
    QTRY_VERIFY(chooser.isNull());
}

// End to end: a wrapped link whose inner site asks, through the Router, the shell and the chooser.
void TestLinkChoice::askedLinkOpensInTheChosenBrowser()
{
    Fixture fixture;
    fixture.host.noteLinksReceived();
    Router::open(fixture.store(), Router::parseLink(wrapped), std::nullopt, u"token-7"_s);
    QVERIFY(fixture.opened().isEmpty());
    BrowserChooser* chooser = shownChooser();
    QVERIFY(chooser);
    QVERIFY(QTest::qWaitForWindowActive(chooser));
    QTest::keyClick(chooser, Qt::Key_2);

    QCOMPARE(fixture.opened().size(), 1);
    QCOMPARE(fixture.opened().first().first, wrapped); // the options are off
    QCOMPARE(fixture.opened().first().second, FakeWorkspace::locationFor(u"b"_s));
    QCOMPARE(fixture.base.workspace.activationTokens, QStringList{u"token-7"_s});
}

void TestLinkChoice::cancelledLinkIsLogged()
{
    Fixture fixture;
    fixture.host.noteLinksReceived();
    StderrCapture log;
    Router::open(fixture.store(), Router::parseLink(u"https://docs.example.com/a"_s), std::nullopt);
    BrowserChooser* chooser = shownChooser();
    QVERIFY(chooser);
    QTest::keyClick(chooser, Qt::Key_Escape);
    QVERIFY(fixture.opened().isEmpty());
    QCOMPARE(log.text(),
             "Corvane: no browser chosen; a link to docs.example.com was not opened\n"_ba);
}

void TestLinkChoice::recentLinksMenu()
{
    Fixture fixture;
    QMenu menu;
    menu.addAction(u"Open Corvane…"_s);
    StoreFixture unopened;
    StoreOwner noStore{unopened.workspace, unopened.dir.filePath(u"none.conf"_s)};
    RecentLinksMenu nothingYet(noStore, &menu);
    nothingYet.rebuild();
    QVERIFY(!noStore.hasStore()); // looking does not create the Store
    QCOMPARE(texts(menu.actions()), QStringList{u"Open Corvane…"_s});

    RecentLinksMenu recent(fixture.owner, &menu);
    recent.rebuild();
    QCOMPARE(texts(menu.actions()), QStringList{u"Open Corvane…"_s});

    Router::open(fixture.store(), Router::parseLink(u"https://x.org/one?a=1"_s), std::nullopt);
    Router::open(fixture.store(), Router::parseLink(wrapped), std::nullopt);
    recent.rebuild();
    recent.rebuild(); // rebuilding replaces, it does not add
    QCOMPARE(texts(menu.actions()), (QStringList{u"Recent Links"_s, u"docs.example.com/guide"_s,
                                                 u"x.org/one"_s, u"-"_s, u"Open Corvane…"_s}));
    QVERIFY(!menu.actions().first()->isEnabled());

    fixture.store().linkHandling().setOption(u"recent-links"_s, false);
    recent.rebuild();
    QCOMPARE(texts(menu.actions()), QStringList{u"Open Corvane…"_s});
}

void TestLinkChoice::recentLinksMenuActions()
{
    Fixture fixture;
    QMenu menu;
    RecentLinksMenu recent(fixture.owner, &menu);
    // Nobody takes choices here: the link opens in the default browser.
    Router::open(fixture.store(), Router::parseLink(wrapped), std::nullopt);
    QCOMPARE(fixture.opened().size(), 1);
    recent.rebuild();
    QMenu* submenu = menu.actions().at(1)->menu();
    QVERIFY(submenu);
    QCOMPARE(texts(submenu->actions()), (QStringList{u"Open in"_s, u"Alpha"_s, u"Beta"_s,
                                                     u"Gamma"_s, u"-"_s, u"Copy Link"_s}));
    QVERIFY(!submenu->actions().first()->isEnabled());

    // What was opened, the wrapper, is opened again and copied.
    submenu->actions().at(3)->trigger();
    QCOMPARE(fixture.opened().size(), 2);
    QCOMPARE(fixture.opened().last().first, wrapped);
    QCOMPARE(fixture.opened().last().second, FakeWorkspace::locationFor(u"c"_s));
    submenu->actions().last()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), wrapped);
}

// The window's switches and the stored options follow each other.
void TestLinkChoice::linkHandlingSection()
{
    Fixture fixture;
    LinkHandlingSection section(fixture.store());
    QVERIFY(!section.openUnwrapped()->isChecked());
    QVERIFY(!section.dropTracking()->isChecked());
    QVERIFY(section.recentLinks()->isChecked());

    section.dropTracking()->click();
    QCOMPARE(fixture.store().linkHandling().options(), (LinkOptions{false, true, true}));
    QCOMPARE(QSettings(fixture.base.dir.filePath(u"owned.conf"_s), QSettings::IniFormat)
                 .value(u"dropTrackingParameters"_s)
                 .toString(),
             u"true"_s);

    // A change from elsewhere (the command line through the instance) shows at once.
    fixture.store().linkHandling().setOption(u"open-unwrapped"_s, true);
    QVERIFY(section.openUnwrapped()->isChecked());
    QCOMPARE(fixture.store().linkHandling().options(), (LinkOptions{true, true, true}));
}

void TestLinkChoice::labelsAreShortened_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("label");
    QTest::newRow("short") << u"https://docs.example.com/a?q=1#top"_s << u"docs.example.com/a"_s;
    QTest::newRow("long") << u"https://docs.example.com/"_s + QString(60, u'x') + u"/end.html"_s
                          << u"docs.example.com/xxxxxxxxxxxxxx…xxxxxxx/end.html"_s;
    QTest::newRow("IPv6 host with a port") << u"http://[::1]:8080/v6"_s << u"[::1]:8080/v6"_s;
    QTest::newRow("the scheme's own port") << u"https://x.org:443/a"_s << u"x.org/a"_s;
    QTest::newRow("another port") << u"http://x.org:443/a"_s << u"x.org:443/a"_s;
    QTest::newRow("no user or password") << u"https://me:secret@x.org/a"_s << u"x.org/a"_s;
    QTest::newRow("internationalised host and path")
        << u"https://xn--bcher-kva.de/b%C3%BCcher%20neu"_s << u"bücher.de/bücher neu"_s;
    // Qt shows Unicode only for the domains whose registries guard against look-alikes.
    QTest::newRow("internationalised host outside those")
        << u"https://xn--bcher-kva.example/b%C3%BCcher"_s << u"xn--bcher-kva.example/bücher"_s;
    QTest::newRow("an escaped slash is not a slash")
        << u"https://x.org/a%2Fb"_s << u"x.org/a%2Fb"_s;
    QTest::newRow("invisible characters stay escaped")
        << u"https://x.org/a%E2%80%AEb%C2%85c%E2%80%8Bd"_s
        << u"x.org/a%E2%80%AEb%C2%85c%E2%80%8Bd"_s;
    QTest::newRow("local file") << u"file:///home/me/My%20Docs/r%C3%A9sum%C3%A9.html"_s
                                << u"/home/me/My Docs/résumé.html"_s;
    QTest::newRow("local file with a line break")
        << u"file:///tmp/a%0Ab%E2%80%AE.html"_s << u"/tmp/a%0Ab%E2%80%AE.html"_s;
    QTest::newRow("long local file") << u"file:///home/me/"_s + QString(60, u'x') + u"/end.html"_s
                                     << u"/home/me/xxxxxxxxxxxxxxxxxxxxxx…xxxxxxx/end.html"_s;
    QTest::newRow("no host") << u"mailto:me@example.com"_s << u"mailto:me@example.com"_s;
    // The host the browser opens, whatever QUrl makes of the rest.
    QTest::newRow("backslash before an @")
        << u"https://evil.example\\@bank.example/login"_s << u"evil.example/@bank.example/login"_s;
    QTest::newRow("backslashes for slashes")
        << u"https:\\\\evil.example\\bank.example"_s << u"evil.example/bank.example"_s;
    QTest::newRow("credentials before the host")
        << u"https://bank.example@evil.example:8443/x"_s << u"evil.example:8443/x"_s;
    QTest::newRow("no slashes") << u"https:evil.example/login"_s << u"evil.example/login"_s;
    const QString emoji = u"\U0001F600"_s;
    QTest::newRow("shortened between whole characters")
        << u"https://x.org/"_s + QString(24, u'a') + emoji + QString(40, u'b') + emoji +
               QString(15, u'c')
        << u"x.org/"_s + QString(24, u'a') + u'…' + QString(15, u'c');
}

void TestLinkChoice::labelsAreShortened()
{
    QFETCH(QString, link);
    QFETCH(QString, label);
    QCOMPARE(RecentLinksMenu::label(link), label);
    QVERIFY(label.size() <= RecentLinksMenu::kLabelLength);
}

QTEST_MAIN(TestLinkChoice)
#include "tst_linkchoice.moc"
