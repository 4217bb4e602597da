// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Router.h"
#include "model/StoreOwner.h"
#include "shell/RecentLinksMenu.h"
#include "shell/TrayHost.h"
#include "StderrCapture.h"
#include "StoreFixture.h"
#include "ui/BrowserChooser.h"
#include "ui/BrowserPicker.h"
#include "ui/ChooserRow.h"
#include "ui/LinkHandlingSection.h"
#include "ui/Palette.h"
#include "ui/TextLabel.h"
#include "update/Updater.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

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
    void tenthRowHasKeyZero();
    void rowsHighlightUnderThePointer();
    void rowsMirrorRightToLeft_data();
    void rowsMirrorRightToLeft();
    void chooserIsFramedOnAWhitePage();
    void chooserIsADialogWithNamedRows();
    void chooserShortensLongNames();
    void chooserHeadingLinesUpWithTheRows();
    void focusLeavingKeepsTheChoice();
    void askedLinkOpensInTheChosenBrowser();
    void cancelledLinkIsLogged();
    void browserGoneWhileChoosing();
    void askedLinksWaitTheirTurn();
    void floodOfAskedLinksIsBounded();
    void rememberingTheChoice_data();
    void rememberingTheChoice();
    void appRuleGoneWhileChoosing();
    void recentLinksMenu();
    void recentLinksMenuActions();
    void linkHandlingSection();
    void labelsAreShortened_data();
    void labelsAreShortened();
    // Last: it quits the event loop.
    void quittingOpensTheWaitingLinks();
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
    QTest::addColumn<int>("downs"); // Down presses before the key: the focus moves down the rows
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("chosen"); // empty: cancelled
    QTest::addColumn<bool>("closes");
    QTest::newRow("1") << 0 << int(Qt::Key_1) << u"a"_s << true;
    QTest::newRow("3") << 0 << int(Qt::Key_3) << u"c"_s << true;
    QTest::newRow("3 whatever is focused") << 1 << int(Qt::Key_3) << u"c"_s << true;
    QTest::newRow("Return is the first as it opens") << 0 << int(Qt::Key_Return) << u"a"_s << true;
    QTest::newRow("Return is the focused row") << 2 << int(Qt::Key_Return) << u"c"_s << true;
    QTest::newRow("Enter is the focused row") << 1 << int(Qt::Key_Enter) << u"b"_s << true;
    QTest::newRow("Down stops at the last row") << 5 << int(Qt::Key_Return) << u"c"_s << true;
    QTest::newRow("Escape cancels") << 1 << int(Qt::Key_Escape) << QString() << true;
    QTest::newRow("4: no such row") << 0 << int(Qt::Key_4) << QString() << false;
    QTest::newRow("0: no tenth row") << 0 << int(Qt::Key_0) << QString() << false;
    QTest::newRow("a letter") << 0 << int(Qt::Key_A) << QString() << false;
}

void TestLinkChoice::chooserKeys()
{
    QFETCH(int, downs);
    QFETCH(int, key);
    QFETCH(QString, chosen);
    QFETCH(bool, closes);
    Fixture fixture;
    QPointer<BrowserChooser> chooser = new BrowserChooser(fixture.store(), u"docs.example.com"_s);
    QCOMPARE(chooser->choices(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QCOMPARE(chooser->rows().at(1)->text(), u"Beta"_s);
    QCOMPARE(chooser->rows().at(1)->key(), u"2"_s);
    QSignalSpy picked(chooser, &BrowserChooser::chosen);
    QSignalSpy cancelled(chooser, &BrowserChooser::cancelled);
    chooser->present();
    QVERIFY(QTest::qWaitForWindowActive(chooser));
    QCOMPARE(QApplication::focusWidget(), chooser->rows().first());
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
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
    chooser->cancelButton()->click();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().first().toString(), u"b"_s);
    QCOMPARE(cancelled.size(), 0);
}

void TestLinkChoice::tenthRowHasKeyZero()
{
    Fixture fixture;
    for (int i = 4; i <= 11; ++i)
        fixture.base.workspace.addBrowser(u"x%1"_s.arg(i, 2, 10, QChar(u'0')),
                                          u"X %1"_s.arg(i, 2, 10, QChar(u'0')));
    fixture.store().refresh();
    QPointer<BrowserChooser> chooser = new BrowserChooser(fixture.store(), u"docs.example.com"_s);
    QCOMPARE(chooser->rows().size(), 11);
    QCOMPARE(chooser->rows().at(8)->key(), u"9"_s);
    QCOMPARE(chooser->rows().at(9)->key(), u"0"_s);
    QCOMPARE(chooser->rows().at(10)->key(), QString());
    // Rows with and without a key are as wide where their names are alike.
    QCOMPARE(chooser->rows().at(9)->sizeHint(), chooser->rows().at(10)->sizeHint());
    QSignalSpy picked(chooser, &BrowserChooser::chosen);
    chooser->present();
    QTest::keyClick(chooser, Qt::Key_0);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().first().toString(), chooser->choices().at(9));
    QCOMPARE(chooser->choices().at(9), u"x10"_s);
}

void TestLinkChoice::rowsMirrorRightToLeft_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

// A row reads from its leading edge: key, icon, name; right to left, the key is at the right.
void TestLinkChoice::rowsMirrorRightToLeft()
{
    QFETCH(Qt::LayoutDirection, direction);
    ChooserRow row(QIcon(), u"Firefox"_s, u"2"_s, 300);
    row.setLayoutDirection(direction);
    row.resize(300, row.sizeHint().height());
    const QRect key = row.keyArea();
    const QRect icon = row.iconArea();
    const QRect text = row.textArea();
    if (direction == Qt::RightToLeft) {
        QVERIFY(key.left() > icon.right());
        QVERIFY(icon.left() > text.right());
        QCOMPARE(row.width() - 1 - key.right(), ChooserRow::kPadding);
    } else {
        QVERIFY(key.right() < icon.left());
        QVERIFY(icon.right() < text.left());
        QCOMPARE(key.left(), ChooserRow::kPadding);
    }
}

void TestLinkChoice::rowsHighlightUnderThePointer()
{
    Fixture fixture;
    BrowserChooser chooser(fixture.store(), u"docs.example.com"_s);
    chooser.setAttribute(Qt::WA_DeleteOnClose, false);
    chooser.adjustSize();
    ChooserRow* row = chooser.rows().at(1);
    // Right of the name, where only the row's background shows.
    const auto background = [&] {
        const QImage image = row->grab().toImage();
        return image.pixelColor(image.width() - 4 * int(image.devicePixelRatio()),
                                image.height() / 2);
    };
    const QColor plain = background();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    QVERIFY(row->isHovered());
    const QColor hovered = background();
    QVERIFY2(hovered != plain && hovered.blue() > hovered.red(),
             qPrintable(hovered.name() + u" over "_s + plain.name()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    QCOMPARE(background(), plain);
}

void TestLinkChoice::chooserIsFramedOnAWhitePage()
{
    // Its edge is plainly darker than a white page behind it.
    Fixture fixture;
    BrowserChooser chooser(fixture.store(), u"docs.example.com"_s);
    chooser.adjustSize();
    const QImage image = chooser.grab().toImage();
    for (const QPoint edge : {QPoint(0, image.height() / 2), QPoint(image.width() / 2, 0),
                              QPoint(image.width() - 1, image.height() / 2),
                              QPoint(image.width() / 2, image.height() - 1)})
        QVERIFY2(qGray(image.pixel(edge)) < 200,
                 qPrintable(QString::number(qGray(image.pixel(edge)))));
}

void TestLinkChoice::chooserIsADialogWithNamedRows()
{
    Fixture fixture;
    BrowserChooser chooser(fixture.store(), u"docs.example.com"_s);
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&chooser);
    QVERIFY(dialog);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), u"Open docs.example.com in"_s);
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(chooser.rows().at(1));
    QVERIFY(row);
    QCOMPARE(row->role(), QAccessible::Button);
    QCOMPARE(row->text(QAccessible::Name), u"Beta"_s);
    QCOMPARE(row->text(QAccessible::Description), u"Key 2"_s);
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
    QCOMPARE(chooser.rows().at(1)->shownText(), u"Beta"_s); // short names stay whole
    QCOMPARE(chooser.rows().at(1)->toolTip(), QString());
    const ChooserRow* longRow = chooser.rows().at(2); // by name: Alpha, Beta, Extraordinarily
    QVERIFY2(longRow->shownText().startsWith(u"Extraordinarily Verbose"_s) &&
                 longRow->shownText().endsWith(u'…'),
             qPrintable(longRow->shownText()));
    QCOMPARE(longRow->text(), name);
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

void TestLinkChoice::focusLeavingKeepsTheChoice()
{
    // Another window coming forward is no answer: the link waits until the user gives one.
    Fixture fixture;
    QPointer<BrowserChooser> chooser = new BrowserChooser(fixture.store(), u"docs.example.com"_s);
    QSignalSpy cancelled(chooser, &BrowserChooser::cancelled);
    chooser->present();
    QVERIFY(QTest::qWaitForWindowActive(chooser));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTest::qWait(50);
    QVERIFY(!chooser.isNull());
    QVERIFY(chooser->isVisible());
    QCOMPARE(cancelled.size(), 0);
    chooser->cancelButton()->click();
    QCOMPARE(cancelled.size(), 1);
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

// The browser chosen went while the chooser was up: the link is routed again, not dropped.
void TestLinkChoice::browserGoneWhileChoosing()
{
    Fixture fixture;
    fixture.host.noteLinksReceived();
    QVERIFY(fixture.store().setBrowser(u"b"_s, fixture.store().siteRules().first()));
    QVERIFY(fixture.store().setDefaultBrowserId(u"ask"_s));
    StderrCapture log;
    Router::open(fixture.store(), Router::parseLink(u"https://news.example.org/a"_s), std::nullopt);
    QPointer<BrowserChooser> chooser = shownChooser();
    QVERIFY(chooser);
    fixture.base.workspace.handlers.removeAll(FakeWorkspace::locationFor(u"c"_s));
    fixture.store().refresh();
    QTest::keyClick(chooser, Qt::Key_3); // Gamma, gone
    QCOMPARE(log.text(), "Corvane: the browser chosen is no longer installed; the link to "
                         "news.example.org goes where the rules send it now\n"_ba);
    // The default still asks: the link asks again, among the browsers left.
    QTRY_VERIFY(chooser.isNull());
    BrowserChooser* again = shownChooser();
    QVERIFY(again);
    QCOMPARE(again->choices(), (QStringList{u"a"_s, u"b"_s}));
    QTest::keyClick(again, Qt::Key_1);
    QCOMPARE(fixture.opened().size(), 1);
    QCOMPARE(fixture.opened().first().first, u"https://news.example.org/a"_s);
}

// End to end: a second link that asks waits behind the first, whatever takes the focus meanwhile.
void TestLinkChoice::askedLinksWaitTheirTurn()
{
    Fixture fixture;
    fixture.host.noteLinksReceived();
    StderrCapture log;
    Router::open(fixture.store(), Router::parseLink(u"https://docs.example.com/one"_s),
                 std::nullopt);
    QPointer<BrowserChooser> first = shownChooser();
    QVERIFY(first);
    QVERIFY(QTest::qWaitForWindowActive(first));
    QVERIFY(first->waitingLabel()->isHidden());
    Router::open(fixture.store(), Router::parseLink(u"https://docs.example.com/two"_s),
                 std::nullopt);
    Router::open(fixture.store(), Router::parseLink(u"https://docs.example.com/three"_s),
                 std::nullopt);
    QCOMPARE(fixture.host.waitingChoices(), 2);
    QVERIFY(!first->waitingLabel()->isHidden());
    QCOMPARE(first->waitingLabel()->text(), u"2 more links waiting"_s);
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(shownChooser(), first.data());

    QTest::keyClick(first, Qt::Key_2);
    QCOMPARE(fixture.opened().size(), 1);
    QCOMPARE(fixture.opened().at(0).first, u"https://docs.example.com/one"_s);
    QTRY_VERIFY(first.isNull());
    QTRY_VERIFY(shownChooser());
    BrowserChooser* second = shownChooser();
    QCOMPARE(second->waitingLabel()->text(), u"1 more link waiting"_s);
    QTest::keyClick(second, Qt::Key_Escape);
    QTRY_VERIFY(shownChooser() && shownChooser() != second);
    BrowserChooser* third = shownChooser();
    QVERIFY(third->waitingLabel()->isHidden());
    QTest::keyClick(third, Qt::Key_3);
    QCOMPARE(fixture.opened().size(), 2);
    QCOMPARE(fixture.opened().at(1).first, u"https://docs.example.com/three"_s);
    QCOMPARE(fixture.opened().at(1).second, FakeWorkspace::locationFor(u"c"_s));
    QCOMPARE(fixture.host.waitingChoices(), 0);
    QCOMPARE(log.text(),
             "Corvane: no browser chosen; a link to docs.example.com was not opened\n"_ba);
}

// A flood neither grows the queue without end nor loses a link: past the bound links open
// where the rules would send them without asking, which is said once.
void TestLinkChoice::floodOfAskedLinksIsBounded()
{
    Fixture fixture;
    fixture.host.noteLinksReceived();
    StderrCapture log;
    constexpr int kLinks = 500;
    for (int i = 0; i < kLinks; ++i)
        Router::open(fixture.store(), Router::parseLink(u"https://docs.example.com/%1"_s.arg(i)),
                     std::nullopt);
    QCOMPARE(fixture.host.waitingChoices(), TrayHost::kMaxWaitingChoices);
    const qsizetype overflow = kLinks - 1 - TrayHost::kMaxWaitingChoices;
    QCOMPARE(fixture.opened().size(), overflow);
    for (const auto& [link, browser] : fixture.opened())
        QCOMPARE(browser, FakeWorkspace::locationFor(u"a"_s)); // the default
    QCOMPARE(fixture.opened().last().first, u"https://docs.example.com/%1"_s.arg(kLinks - 1));
    QCOMPARE(log.text().count("already wait"), 1);
    BrowserChooser* shown = shownChooser();
    QVERIFY(shown);
    QCOMPARE(shown->waitingLabel()->text(),
             u"%1 more links waiting"_s.arg(TrayHost::kMaxWaitingChoices));
    int visible = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        visible += qobject_cast<BrowserChooser*>(widget) && widget->isVisible();
    QCOMPARE(visible, 1);
    // The first waiting one is next, and answered.
    QTest::keyClick(shown, Qt::Key_Escape);
    QTRY_VERIFY(shownChooser() && shownChooser() != shown);
    QTest::keyClick(shownChooser(), Qt::Key_2);
    QCOMPARE(fixture.opened().last().first, u"https://docs.example.com/1"_s);
    QCOMPARE(fixture.opened().last().second, FakeWorkspace::locationFor(u"b"_s));
}

void TestLinkChoice::rememberingTheChoice_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("fromApp");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("offer");         // the check box's text; empty: none offered
    QTest::addColumn<QStringList>("siteRules"); // DOMAIN=BROWSER afterwards
    QTest::addColumn<QString>("appBrowser");    // the app rule's browser afterwards
    QTest::newRow("the link's site, as the add-site sheet stores it")
        << u"https://WWW.News.Example.org:8443/a"_s << false << true
        << u"&Always open news.example.org in the chosen browser"_s
        << QStringList{u"docs.example.com=ask"_s, u"news.example.org=b"_s} << u"ask"_s;
    QTest::newRow("the asking rule's own domain is pointed at the browser")
        << u"https://docs.example.com/x"_s << false << true
        << u"&Always open docs.example.com in the chosen browser"_s
        << QStringList{u"docs.example.com=b"_s} << u"ask"_s;
    QTest::newRow("a subdomain gets its own rule; its parent's stays")
        << u"https://api.docs.example.com/x"_s << false << true
        << u"&Always open api.docs.example.com in the chosen browser"_s
        << QStringList{u"docs.example.com=ask"_s, u"api.docs.example.com=b"_s} << u"ask"_s;
    QTest::newRow("not ticked: nothing is remembered")
        << u"https://news.example.org/a"_s << false << false
        << u"&Always open news.example.org in the chosen browser"_s
        << QStringList{u"docs.example.com=ask"_s} << u"ask"_s;
    QTest::newRow("an app's rule offers the app")
        << u"https://news.example.org/a"_s << true << true
        << u"&Always open links from Mail && News in the chosen browser"_s
        << QStringList{u"docs.example.com=ask"_s} << u"b"_s;
    QTest::newRow("no site to remember") << u"mailto:me@example.com"_s << false << true << QString()
                                         << QStringList{u"docs.example.com=ask"_s} << u"ask"_s;
}

// End to end: the check box under the browsers, ticked with its shortcut, makes the choice a rule.
void TestLinkChoice::rememberingTheChoice()
{
    QFETCH(QString, link);
    QFETCH(bool, fromApp);
    QFETCH(bool, tick);
    QFETCH(QString, offer);
    QFETCH(QStringList, siteRules);
    QFETCH(QString, appBrowser);
    Fixture fixture;
    const QUrl mail =
        fixture.base.workspace.addApplication(u"org.example.Mail"_s, u"Mail & News"_s);
    QVERIFY(fixture.store().addAppRule(mail));
    QVERIFY(fixture.store().setBrowser(u"ask"_s, fixture.store().appRules().first()));
    // Everything else asks too.
    QVERIFY(fixture.store().setDefaultBrowserId(u"ask"_s));
    fixture.host.noteLinksReceived();
    std::optional<RunningApplication> from;
    if (fromApp)
        from = RunningApplication{7, u"org.example.Mail"_s, mail, u"Mail & News"_s,
                                  RunningApplication::EntryKind::Visible};
    Router::open(fixture.store(), Router::parseLink(link), from);
    BrowserChooser* chooser = shownChooser();
    QVERIFY(chooser);
    QVERIFY(QTest::qWaitForWindowActive(chooser));
    if (offer.isEmpty()) {
        QVERIFY(!chooser->rememberBox());
    } else {
        QVERIFY(chooser->rememberBox());
        QCOMPARE(chooser->rememberBox()->text(), offer);
        QVERIFY(!chooser->rememberBox()->isChecked());
        if (tick)
            QTest::keyClick(chooser->windowHandle(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(chooser->rememberBox()->isChecked(), tick);
    }
    // Digits choose wherever the focus is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);

    QCOMPARE(fixture.opened().size(), 1);
    QCOMPARE(fixture.opened().first().second, FakeWorkspace::locationFor(u"b"_s));
    QStringList rules;
    for (const SiteRule& rule : fixture.store().siteRules())
        rules.append(rule.domain() + u'=' + rule.browserId());
    QCOMPARE(rules, siteRules);
    QCOMPARE(fixture.store().appRules().first().browserId(), appBrowser);
    QCOMPARE(fixture.store().defaultBrowserId(), std::optional<QString>(u"ask"_s));
}

// The app rule that asked was removed while the chooser offered to remember it: the link still
// opens, no site rule is made in its stead, and the log says the choice was not remembered.
void TestLinkChoice::appRuleGoneWhileChoosing()
{
    Fixture fixture;
    const QUrl mail = fixture.base.workspace.addApplication(u"org.example.Mail"_s, u"Mail"_s);
    QVERIFY(fixture.store().addAppRule(mail));
    QVERIFY(fixture.store().setBrowser(u"ask"_s, fixture.store().appRules().first()));
    fixture.host.noteLinksReceived();
    StderrCapture log;
    Router::open(fixture.store(), Router::parseLink(u"https://news.example.org/a"_s),
                 RunningApplication{7, u"org.example.Mail"_s, mail, u"Mail"_s,
                                    RunningApplication::EntryKind::Visible});
    BrowserChooser* chooser = shownChooser();
    QVERIFY(chooser);
    QVERIFY(chooser->rememberBox());
    chooser->rememberBox()->setChecked(true);
    QVERIFY(fixture.store().remove(AppRule(fixture.store().appRules().first())));
    QTest::keyClick(chooser, Qt::Key_2);

    QCOMPARE(fixture.opened().size(), 1);
    QCOMPARE(fixture.opened().first().second, FakeWorkspace::locationFor(u"b"_s));
    QVERIFY(fixture.store().appRules().isEmpty());
    QCOMPARE(fixture.store().siteRules().size(), 1); // docs.example.com's alone
    QVERIFY(log.text().contains("Corvane: could not remember the browser chosen: the rule for "
                                "links from org.example.Mail was removed\n"));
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
    // Below "Open Corvane…", which stays first.
    QCOMPARE(texts(menu.actions()),
             (QStringList{u"Open Corvane…"_s, u"-"_s, u"Recent links"_s,
                          u"docs.example.com/guide"_s, u"x.org/one"_s, u"-"_s}));
    QVERIFY(!menu.actions().at(2)->isEnabled());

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
    QMenu* submenu = menu.actions().at(2)->menu();
    QVERIFY(submenu);
    QCOMPARE(texts(submenu->actions()), (QStringList{u"Open in"_s, u"Alpha"_s, u"Beta"_s,
                                                     u"Gamma"_s, u"-"_s, u"Copy Link"_s}));
    QVERIFY(!submenu->actions().first()->isEnabled());
    // Each browser with its icon, as the pickers list them.
    for (qsizetype row = 1; row <= 3; ++row)
        QVERIFY(!submenu->actions().at(row)->icon().isNull());

    // What was opened, the wrapper, is opened again and copied.
    submenu->actions().at(3)->trigger();
    QCOMPARE(fixture.opened().size(), 2);
    QCOMPARE(fixture.opened().last().first, wrapped);
    QCOMPARE(fixture.opened().last().second, FakeWorkspace::locationFor(u"c"_s));
    submenu->actions().last()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), wrapped);

    // A long name is shortened as a picker's menu shortens it; the tooltip has it whole.
    const QString longName = u"Zeta Web Browser Developer Edition "_s + QString(80, u'z');
    fixture.base.workspace.addBrowser(u"z"_s, longName);
    fixture.store().refresh();
    recent.rebuild();
    const QAction* zeta = menu.actions().at(2)->menu()->actions().at(4);
    QCOMPARE(zeta->toolTip(), longName);
    QCOMPARE(zeta->text(), BrowserPicker::menuText(QFontMetrics(zeta->font()), longName));
    QVERIFY(zeta->text().endsWith(u'…'));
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
    // The fake display cannot tell which keys are held: the row says so and takes no key.
    QVERIFY(section.askKeyNote());
    QVERIFY(!section.askKey()->isEnabled());
    QCOMPARE(QSettings(fixture.base.dir.filePath(u"owned.conf"_s), QSettings::IniFormat)
                 .value(u"dropTrackingParameters"_s)
                 .toString(),
             u"true"_s);

    // A change from elsewhere (the command line through the instance) shows at once.
    fixture.store().linkHandling().setOption(u"open-unwrapped"_s, true);
    QVERIFY(section.openUnwrapped()->isChecked());
    QCOMPARE(fixture.store().linkHandling().options(), (LinkOptions{true, true, true}));
    fixture.store().linkHandling().setOption(u"ask-key"_s, u"alt"_s);
    QCOMPARE(section.askKey()->currentText(), u"Alt"_s);

    // Where it can tell, the key is chosen in the row and stored.
    fixture.base.workspace.held = Qt::NoModifier;
    LinkHandlingSection telling(fixture.store());
    QVERIFY(!telling.askKeyNote());
    QVERIFY(telling.askKey()->isEnabled());
    telling.askKey()->setCurrentIndex(telling.askKey()->findText(u"Shift"_s));
    QCOMPARE(fixture.store().linkHandling().options().askKey, LinkOptions::AskKey::Shift);
    QCOMPARE(QSettings(fixture.base.dir.filePath(u"owned.conf"_s), QSettings::IniFormat)
                 .value(u"askKey"_s)
                 .toString(),
             u"shift"_s);
    QCOMPARE(section.askKey()->currentText(), u"Shift"_s);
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
    // Nor, within those, a name that could pass for another.
    QTest::newRow("Cyrillic a among Latin letters")
        << u"https://xn--pple-43d.org/"_s << u"xn--pple-43d.org/"_s;
    QTest::newRow("all Cyrillic under a Latin top-level domain")
        << u"https://xn--80ak6aa92e.com/"_s << u"xn--80ak6aa92e.com/"_s;
    QTest::newRow("Greek letters in a subdomain")
        << u"https://xn--mxa.example.de/a"_s << u"xn--mxa.example.de/a"_s;
    QTest::newRow("all Cyrillic under a Cyrillic top-level domain")
        << u"https://xn--80ak6aa92e.xn--p1ai/"_s << u"аррӏе.рф/"_s;
    QTest::newRow("Japanese with Latin letters")
        << u"https://xn--abc-r73b4fvb9j.jp/"_s << u"abcひらがな.jp/"_s;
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

// The instance quits (the session ends) while links wait for a choice: nobody will make it, and
// every accepted link is still started, where the rules send it without asking.
void TestLinkChoice::quittingOpensTheWaitingLinks()
{
    Fixture fixture;
    QVERIFY(fixture.store().addSiteRule(u"example.org"_s, u"ask"_s));
    fixture.host.noteLinksReceived();
    StderrCapture log;
    const QStringList links{u"https://docs.example.com/one"_s, u"https://docs.example.com/two"_s,
                            u"https://example.org/three"_s};
    for (const QString& link : links)
        Router::open(fixture.store(), Router::parseLink(link), std::nullopt);
    QVERIFY(shownChooser());
    QCOMPARE(fixture.host.waitingChoices(), 2);
    QVERIFY(fixture.opened().isEmpty());
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();

    QStringList opened;
    for (const auto& [link, browser] : fixture.opened())
        opened.append(link);
    QCOMPARE(opened, links);
    for (const auto& [link, browser] : fixture.opened())
        QCOMPARE(browser, FakeWorkspace::locationFor(u"a"_s)); // the default
    QVERIFY(!shownChooser());
    QCOMPARE(fixture.host.waitingChoices(), 0);
    QCOMPARE(log.text(), "Corvane: quitting while 3 links wait for a browser to be chosen; they "
                         "open where the rules send them without asking\n"_ba);
}

QTEST_MAIN(TestLinkChoice)
#include "tst_linkchoice.moc"
