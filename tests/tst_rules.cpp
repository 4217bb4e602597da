// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuRows.h"
#include "StoreFixture.h"

#include "ui/ActivityFooter.h"
#include "ui/AddAppMenu.h"
#include "ui/AddSiteSheet.h"
#include "ui/ApplicationChooser.h"
#include "ui/AppRuleRow.h"
#include "ui/AppRulesSection.h"
#include "ui/BrowserPicker.h"
#include "ui/Card.h"
#include "ui/ContentView.h"
#include "ui/ElidedLabel.h"
#include "ui/EmptyRules.h"
#include "ui/FieldFrame.h"
#include "ui/Palette.h"
#include "ui/RemoveButton.h"
#include "ui/RowList.h"
#include "ui/SiteRuleRow.h"
#include "ui/SiteRulesSection.h"
#include "ui/TextLabel.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

using EntryKind = RunningApplication::EntryKind;

namespace {

// Drives the rule lists and the dialogs that add rules, and compares what the widgets show with
// what the store holds. A test builds its own fixture and writes the settings or applications it
// needs before the store is opened, because show() opens the store if nothing has yet. It then
// acts through the store, clicks, keys or sent events, and calls settle() where deleted widgets or
// late layout would disturb the checks. Kind is a data column, so one test body can run over both
// app rules and site rules.
enum class Kind { App, Site };

// A window over a fake workspace with two browsers (Firefox the default) and three applications.
struct Window : StoreFixture {
    // The store is not opened here, so a test can still overwrite what is set below.
    // validSiteForMissingBrowser, for one, replaces the default browser with "opera" before it
    // calls show().
    Window()
    {
        workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
        workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
        settings->setValue(u"defaultBrowserID"_s, u"firefox"_s);
        // The returned URLs are kept because addAppRule() and the fake's lists of running and
        // installed applications take an application by its URL. Tests that depend on those two
        // lists fill them themselves.
        chat = workspace.addApplication(u"com.example.chat"_s, u"Chat"_s);
        mail = workspace.addApplication(u"org.example.Mail"_s, u"Mail"_s);
        notes = workspace.addApplication(u"org.example.Notes"_s, u"Notes"_s);
    }
    // A store that a test opened earlier is kept, so show() can follow open(). To read storage
    // anew, drop the view first, then call open() and show(), as rowsKeepTheirIdentity does.
    ContentView& show()
    {
        if (!store)
            open();
        view = std::make_unique<ContentView>(*store);
        view->resize(560, 660);
        view->show();
        return *view;
    }
    // `count` rules of one kind, all for Firefox.
    void addRules(Kind kind, int count)
    {
        // App rules can only be made for these three applications, so `count` must not exceed 3
        // for Kind::App. Site rules get generated names, from site0.example upwards, and have no
        // such limit. The store must be open already.
        const QList<QUrl> apps{chat, mail, notes};
        for (int i = 0; i < count; ++i) {
            // addAppRule() is given no browser, so the app rules are for Firefox only as long as
            // the constructor's default is in force. The site rules name it themselves.
            if (kind == Kind::App)
                store->addAppRule(apps.at(i));
            else
                store->addSiteRule(u"site%1.example"_s.arg(i), u"firefox"_s);
        }
    }
    // This and the accessors below go through `view`, so they need show() to have run first.
    Card* card(Kind kind) const
    {
        return kind == Kind::App ? view->appRulesSection()->card()
                                 : view->siteRulesSection()->card();
    }
    RowList* list(Kind kind) const
    {
        return kind == Kind::App ? view->appRulesSection()->list()
                                 : view->siteRulesSection()->list();
    }
    QWidget* placeholder(Kind kind) const
    {
        return kind == Kind::App ? view->appRulesSection()->placeholder()
                                 : view->siteRulesSection()->placeholder();
    }
    // The list builds widgets only for rows in or near view, and the cast is not checked, so the
    // result is null for a row that has not been built. Callers in tests with long lists must take
    // that into account.
    RuleRowFrame* row(Kind kind, int index) const
    {
        return static_cast<RuleRowFrame*>(list(kind)->row(index));
    }

    QUrl chat;
    QUrl mail;
    QUrl notes;
    // As a member of the derived struct, the view is destroyed before the fixture's own members,
    // and so before the store it was built on.
    std::unique_ptr<ContentView> view;
};

// processEvents() does not carry out a deleteLater() requested at the same event loop level, so
// the deferred deletions are sent explicitly. They go first, so that the layout and paint events
// they cause are handled in the same call.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Runs `act` on the first visible top-level of type T once the event loop next turns: for dialogs
// that run their own loop.
template <typename T> void whenShown(std::function<void(T*)> act)
{
    // The call that opens the dialog does not return until the dialog closes, so whenShown() must
    // be called before it. The zero timer then fires inside the dialog's own loop.
    QTimer::singleShot(0, qApp, [act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) {
                act(found);
                return;
            }
        }
        // This returns from the lambda only: the failure is recorded, and the test body goes on
        // once control gets back to it.
        QFAIL("no dialog shown");
    });
}

} // namespace

// Test data columns carry their values as metatypes. The macro specializes a Qt template, so it
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class TestRules final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test. From then on QStandardPaths hands out test
    // directories instead of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Qt Test pairs a slot with the slot of the same name plus "_data" and runs it once for each
    // row found there. Both names must change together, or the test loses its rows.
    void placeholderOrList_data();
    void placeholderOrList();
    void dividers_data();
    void dividers();
    void missingBrowser_data();
    void missingBrowser();
    void rulesThatCannotApply_data();
    void rulesThatCannotApply();
    void marksFollowTheRules();
    void rowsKeepTheirIdentity();
    void removeButtonFollowsThePointer();
    void hoverEndsWhenThePointerLeftDuringTheMenu();
    void columnScrollsWithRules();

    void addAppMenu_data();
    void addAppMenu();
    void chooserAddsEachNewApplication();
    void chooserCancelled();
    void chooserSearchesAndLeavesCorvaneOut();

    void freshSheet_data();
    void freshSheet();
    void addButtonEnabling_data();
    void addButtonEnabling();
    void returnRunsAddEvenWhileDisabled();
    void returnAfterChoosingWithTheMouse();
    void existingDomainIsRePointed();
    void validSiteForMissingBrowser();
    void escapeStoresNothing();
    void addSiteButtonPresentsAFreshSheet();
};

void TestRules::placeholderOrList_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("hint");
    QTest::newRow("app rules") << Kind::App << u"No rules yet"_s
                               << u"Add an app, like Slack, and choose where its links open."_s;
    QTest::newRow("site rules")
        << Kind::Site << u"No site rules yet"_s
        << u"Add a site, like github.com, to always open it in one browser."_s;
}

// Takes one card from empty to one rule and back to empty. The change to the list is checked
// straight after addRules(), with no events processed between, so the card has to swap its content
// during that call.
void TestRules::placeholderOrList()
{
    QFETCH(Kind, kind);
    QFETCH(QString, title);
    QFETCH(QString, hint);
    Window window;
    window.show();
    // Fetched once and compared again at the end, so it is the same placeholder widget that has to
    // come back, not a new one that looks alike.
    const auto* placeholder = static_cast<EmptyRules*>(window.placeholder(kind));
    QCOMPARE(window.card(kind)->content(), placeholder);
    QVERIFY(placeholder->isVisible());
    QCOMPARE(placeholder->titleLabel()->text(), title);
    QCOMPARE(placeholder->hintLabel()->text(), hint);

    window.addRules(kind, 1);
    QCOMPARE(window.card(kind)->content(), window.list(kind));
    QVERIFY(!placeholder->isVisible());
    QCOMPARE(window.list(kind)->count(), 1);

    // Removing the last rule brings the placeholder back.
    QTest::mouseClick(window.row(kind, 0)->removeButton(), Qt::LeftButton);
    settle();
    QCOMPARE(window.list(kind)->count(), 0);
    QCOMPARE(window.card(kind)->content(), placeholder);
    QVERIFY(placeholder->isVisible());
    QVERIFY(kind == Kind::App ? window.store->appRules().isEmpty()
                              : window.store->siteRules().isEmpty());
}

void TestRules::dividers_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("count");
    QTest::newRow("one app rule") << Kind::App << 1;
    QTest::newRow("three app rules") << Kind::App << 3;
    QTest::newRow("one site rule") << Kind::Site << 1;
    QTest::newRow("three site rules") << Kind::Site << 3;
}

void TestRules::dividers()
{
    QFETCH(Kind, kind);
    QFETCH(int, count);
    Window window;
    window.show();
    window.addRules(kind, count);
    // Lets pending layout run before positions and heights are measured.
    QCoreApplication::processEvents();
    RowList* list = window.list(kind);
    QCOMPARE(list->count(), count);
    QCOMPARE(list->dividerInset(), 56);
    // One pixel of divider stands between neighbouring rows and none at either end. With rows of
    // height h, three rules give 3h + 2, and one rule gives h.
    QCOMPARE(list->height(), count * list->rowHeight() + count - 1);
    for (int i = 1; i < count; ++i) {
        const QRect divider = list->dividerRect(i);
        QCOMPARE(divider.height(), 1);
        QCOMPARE(divider.width(), list->width());
        // Right above its row, right below the previous one.
        QCOMPARE(divider.bottom() + 1, list->row(i)->geometry().top());
        // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1. If the
        // first row were 50 high, its bottom() would be 49, the divider would lie at 50 and the
        // next row would start at 51.
        QCOMPARE(list->row(i - 1)->geometry().bottom() + 1, divider.top());
    }
    // The first row has none above it: it starts at the top of the list.
    QCOMPARE(list->row(0)->geometry().top(), 0);
    // The row's first text starts where the dividers do.
    QCOMPARE(window.row(kind, 0)->titleLabel()->geometry().left(), 56);
}

void TestRules::missingBrowser_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("missing");
    QTest::newRow("app rule") << Kind::App << u"Opens links in"_s
                              << u"Browser not found, using default"_s;
    QTest::newRow("site rule") << Kind::Site << u"Always opens in"_s
                               << u"Browser not found, using other rules"_s;
}

void TestRules::missingBrowser()
{
    QFETCH(Kind, kind);
    QFETCH(QString, found);
    QFETCH(QString, missing);
    Window window;
    window.show();
    window.addRules(kind, 1);
    // This pointer is used through the whole test, so the row has to be updated in place when the
    // browser goes and when the rule is re-pointed. A rebuilt row would fail the comparison near
    // the end.
    RuleRowFrame* row = window.row(kind, 0);
    QCOMPARE(row->subtitleLabel()->text(), found);
    QCOMPARE(row->picker()->text(), u"Firefox"_s);

    // Firefox is uninstalled; the next scan shows the rule as it is, with its picker on "Choose…".
    window.workspace.handlers.removeAll(FakeWorkspace::locationFor(u"firefox"_s));
    // Taking the browser out of the fake's handlers changes nothing on screen by itself; the store
    // has to scan again.
    window.store->refresh();
    QCOMPARE(row->subtitleLabel()->text(), missing);
    QCOMPARE(row->picker()->text(), u"Choose…"_s);

    // Re-pointed through its picker: stored at once, and the same row turns back.
    MenuRows::tagged(row->picker()->rebuildMenu(), u"chromium"_s)->trigger();
    QCOMPARE(kind == Kind::App ? window.store->appRules().first().browserId()
                               : window.store->siteRules().first().browserId(),
             u"chromium"_s);
    QCOMPARE(window.row(kind, 0), row);
    QCOMPARE(row->subtitleLabel()->text(), found);
    QCOMPARE(row->picker()->text(), u"Chromium"_s);
}

void TestRules::rulesThatCannotApply_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QList<SiteRule>>("sites");
    QTest::addColumn<QList<AppRule>>("apps");
    QTest::addColumn<QStringList>("subtitles");
    const QString chat = u"com.example.chat"_s;
    // Data functions run without a Window, so the path is worked out from the identifier. It names
    // the same application that Window's constructor registers as Chat.
    const QString entry = FakeWorkspace::locationFor(chat).toLocalFile();
    QTest::newRow("site rule after one for the same domain")
        << Kind::Site
        << QList<SiteRule>{SiteRule(u"example.com"_s, u"firefox"_s),
                           SiteRule(u"example.com"_s, u"chromium"_s)}
        << QList<AppRule>{}
        << QStringList{u"Always opens in"_s, u"An earlier rule for this site wins"_s};
    QTest::newRow("app rule after one for the same app")
        << Kind::App << QList<SiteRule>{}
        << QList<AppRule>{AppRule(chat, u"Chat"_s, entry, u"firefox"_s),
                          AppRule(chat, u"Chat"_s, entry, u"chromium"_s)}
        << QStringList{u"Opens links in"_s, u"An earlier rule for this app wins"_s};
    // Added twice (through an import, or the settings file): the second is marked as check
    // lists it.
    QTest::newRow("two app rules alike in every field")
        << Kind::App << QList<SiteRule>{}
        << QList<AppRule>{AppRule(chat, u"Chat"_s, entry, u"firefox"_s),
                          AppRule(chat, u"Chat"_s, entry, u"firefox"_s)}
        << QStringList{u"Opens links in"_s, u"An earlier rule for this app wins"_s};
    // One object is put in the list twice, so both copies share even their id(). The rules of the
    // first data row are built separately and differ in their browser.
    const SiteRule site(u"example.com"_s, u"firefox"_s);
    QTest::newRow("two site rules alike in every field")
        << Kind::Site << QList<SiteRule>{site, site} << QList<AppRule>{}
        << QStringList{u"Always opens in"_s, u"An earlier rule for this site wins"_s};
    // Overruled, it never applies, whatever its browser.
    QTest::newRow("app rule after one for the same app, its browser gone")
        << Kind::App << QList<SiteRule>{}
        << QList<AppRule>{AppRule(chat, u"Chat"_s, entry, u"firefox"_s),
                          AppRule(chat, u"Chat"_s, entry, u"gone"_s)}
        << QStringList{u"Opens links in"_s, u"An earlier rule for this app wins"_s};
    QTest::newRow("app rule for an app not installed")
        << Kind::App << QList<SiteRule>{}
        << QList<AppRule>{AppRule(u"org.example.Gone"_s, u"Gone"_s, u"/nowhere/gone.desktop"_s,
                                  u"firefox"_s)}
        << QStringList{u"App not found, rule not used"_s};
    // The message says that the site still opens, only without the profile, yet the footer check
    // shared by these data rows counts this rule too.
    QTest::newRow("site rule for a profile gone")
        << Kind::Site << QList<SiteRule>{SiteRule(u"example.com"_s, u"firefox"_s, u"Old"_s)}
        << QList<AppRule>{} << QStringList{u"Profile not found, opening without it"_s};
}

// A rule that cannot do what it says is marked in its row, and the footer counts such rules.
void TestRules::rulesThatCannotApply()
{
    QFETCH(Kind, kind);
    QFETCH(QList<SiteRule>, sites);
    QFETCH(QList<AppRule>, apps);
    QFETCH(QStringList, subtitles);
    Window window;
    // The lists are written as stored settings, before show() opens the store, instead of being
    // added through it. Adding a site that already has a rule re-points that rule, as
    // existingDomainIsRePointed shows, so two rules for one domain have to come from storage.
    window.settings->setValue(u"siteRules"_s, SiteRule::encodeList(sites));
    window.settings->setValue(u"appRules"_s, AppRule::encodeList(apps));
    window.show();
    settle();
    for (int i = 0; i < subtitles.size(); ++i)
        QCOMPARE(window.row(kind, i)->subtitleLabel()->text(), subtitles.at(i));
    // The text is the same for every data row, so each row must hold exactly one rule that cannot
    // apply. A rule with two troubles, overruled and without its browser, still counts once.
    QCOMPARE(window.view->footer()->label()->text(),
             u"Waiting to become the default browser. 1 rule cannot apply; see its row."_s);
}

void TestRules::marksFollowTheRules()
{
    Window window;
    // Of three rules for one domain the first decides, so two are marked. Without the first, the
    // second decides and one stays marked. Without the last, none is left, and the footer drops
    // its sentence about rules altogether.
    window.settings->setValue(u"siteRules"_s,
                              SiteRule::encodeList({SiteRule(u"example.com"_s, u"firefox"_s),
                                                    SiteRule(u"example.com"_s, u"chromium"_s),
                                                    SiteRule(u"example.com"_s, u"chromium"_s)}));
    window.show();
    settle();
    QCOMPARE(window.view->footer()->label()->text(),
             u"Waiting to become the default browser. 2 rules cannot apply; see their rows."_s);
    // The first rule goes: the next one decides again, and is no longer marked.
    QVERIFY(window.store->remove(window.store->siteRules().first()));
    settle();
    QCOMPARE(window.row(Kind::Site, 0)->subtitleLabel()->text(), u"Always opens in"_s);
    QCOMPARE(window.row(Kind::Site, 1)->subtitleLabel()->text(),
             u"An earlier rule for this site wins"_s);
    QVERIFY(window.store->remove(window.store->siteRules().last()));
    settle();
    QCOMPARE(window.view->footer()->label()->text(), u"Waiting to become the default browser."_s);
}

void TestRules::rowsKeepTheirIdentity()
{
    Window window;
    window.show();
    // Far more rules than fit in view, so that the list has to leave most of its rows unbuilt.
    for (int i = 0; i < 200; ++i)
        window.store->addSiteRule(u"site%1.example"_s.arg(i), u"firefox"_s);
    settle();
    RowList* list = window.list(Kind::Site);
    // Row 120 is brought into view; the rows then built keep their widgets through an edit.
    auto* target = static_cast<SiteRuleRow*>(list->showRow(120));
    QVERIFY(target);
    // Keyed by index because row() gives null for the rows that were not built, which leaves gaps.
    // Row 0 must be among those found, since its rule is taken from this map further down.
    QMap<int, QWidget*> rows;
    for (int i = 0; i < list->count(); ++i) {
        if (QWidget* row = list->row(i))
            rows.insert(i, row);
    }
    QVERIFY(rows.size() < 40); // only those in and near view exist

    // Sent straight to the row, so its hover state does not depend on where the real pointer is.
    // The three points are the local, scene and global positions.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(target, &enter);
    window.store->setBrowser(u"chromium"_s, target->rule());
    QCOMPARE(list->count(), 200);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        QCOMPARE(list->row(it.key()), it.value());
    QCOMPARE(target->picker()->text(), u"Chromium"_s);
    QVERIFY(target->isHovering()); // the row, and its hover state, survive the edit

    // A rule before it goes: only its row does; the others move up one place.
    window.store->remove(static_cast<SiteRuleRow*>(rows.value(0))->rule());
    settle();
    QCOMPARE(list->count(), 199);
    // With the first of 200 rows gone, the widget from place 120 stands at 119 and has to be laid
    // out there too. Place 0 now belongs to site1.example.
    QCOMPARE(list->row(119), target);
    QCOMPARE(target->geometry(), list->rowRect(119));
    QCOMPARE(static_cast<SiteRuleRow*>(list->row(0))->rule().domain(), u"site1.example"_s);

    // Duplicates read back from storage get rows of their own.
    const SiteRule twin = window.store->siteRules().first();
    window.settings->setValue(u"siteRules"_s, SiteRule::encodeList({twin, twin}));
    // The view goes before open() so that it is not left standing on a store that is being
    // replaced. The settings were written just before, so that opening reads the two alike rules.
    window.view.reset();
    window.open();
    window.show();
    QCOMPARE(window.list(Kind::Site)->count(), 2);
}

void TestRules::removeButtonFollowsThePointer()
{
    Window window;
    window.show();
    window.addRules(Kind::App, 2);
    RuleRowFrame* first = window.row(Kind::App, 0);
    RuleRowFrame* second = window.row(Kind::App, 1);
    // 0.35 is the button's opacity at rest and 0.9 its opacity while the pointer is over its row.
    // The events below go to the row, not to the button, so the button has to take its state from
    // the row.
    QCOMPARE(first->removeButton()->symbolOpacity(), 0.35);
    QCOMPARE(first->removeButton()->toolTip(), u"Remove rule"_s);

    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(first, &enter);
    QCOMPARE(first->removeButton()->symbolOpacity(), 0.9);
    QCOMPARE(second->removeButton()->symbolOpacity(), 0.35);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(first, &leave);
    QCOMPARE(first->removeButton()->symbolOpacity(), 0.35);
}

void TestRules::hoverEndsWhenThePointerLeftDuringTheMenu()
{
    Window window;
    window.show();
    window.addRules(Kind::Site, 1);
    // The test sets the pointer in global coordinates and opens a menu, so the window has to be on
    // screen before positions are mapped.
    QVERIFY(QTest::qWaitForWindowExposed(window.view.get()));
    RuleRowFrame* row = window.row(Kind::Site, 0);
    // The row was pointed at when its menu opened; the pointer is at `global` when it closes,
    // and the row heard nothing of it meanwhile.
    const auto chooseWithPointerAt = [&](const QPoint& global) {
        // Moving the pointer can cause enter and leave events of its own. They are flushed first,
        // so that the enter event sent next reliably starts the hover, and only the closing of the
        // menu can end it.
        QCursor::setPos(global);
        settle();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(row, &enter);
        QMenu* menu = row->picker()->rebuildMenu();
        // popup() returns at once, unlike exec(), so the menu can be closed from here on the next
        // line.
        menu->popup(row->picker()->mapToGlobal(QPoint(0, row->picker()->height())));
        menu->hide();
        settle();
    };
    chooseWithPointerAt(row->mapToGlobal(row->rect().center()));
    QVERIFY(row->isHovering());
    // 200 pixels below the row's lower edge, so well outside it. The first call put the pointer at
    // the row's centre, where the hover has to last.
    chooseWithPointerAt(row->mapToGlobal(QPoint(row->width() / 2, row->height() + 200)));
    QVERIFY(!row->isHovering());
}

void TestRules::columnScrollsWithRules()
{
    Window window;
    ContentView& view = window.show();
    view.resize(ContentView::kMinimumSize);
    QCoreApplication::processEvents();
    // Even with both lists empty the column is taller than the smallest window.
    QTRY_VERIFY(view.scrollArea()->verticalScrollBar()->maximum() > 0);
    // The scroll bar's maximum is the part of the column that does not fit in view. The window's
    // size is fixed, so a larger maximum means a taller column. The last check makes sure that the
    // window did not grow instead.
    const int empty = view.scrollArea()->verticalScrollBar()->maximum();
    window.addRules(Kind::Site, 3);
    QTRY_VERIFY(view.scrollArea()->verticalScrollBar()->maximum() > empty);
    QCOMPARE(view.size(), ContentView::kMinimumSize);
}

void TestRules::addAppMenu_data()
{
    QTest::addColumn<bool>("withCandidates");
    QTest::newRow("running apps") << true;
    QTest::newRow("none running") << false;
}

void TestRules::addAppMenu()
{
    QFETCH(bool, withCandidates);
    Window window;
    if (withCandidates) {
        // Each entry tests one rule of the menu. Chat runs without a name and is listed as "App",
        // Mail is NoDisplay and is left out, and Notes comes first here but is expected below
        // "App".
        window.workspace.running = {
            {11, u"org.example.Notes"_s, window.notes, u"Notes"_s, EntryKind::Visible},
            {12, u"com.example.chat"_s, window.chat, std::nullopt, EntryKind::Visible},
            {13, u"org.example.Mail"_s, window.mail, u"Mail"_s, EntryKind::NoDisplay},
        };
    }
    window.show();
    AddAppMenu* menu = window.view->appRulesSection()->addAppMenu();
    QCOMPARE(menu->text(), u"Add App"_s);
    QMenu* built = menu->rebuildMenu();
    if (!withCandidates) {
        // Without candidates the heading and the divider go as well, and the chooser's entry
        // stands alone.
        QCOMPARE(MenuRows::texts(built), QStringList{u"Choose from Applications…"_s});
        return;
    }
    // The places used below follow this list: 0 is the heading, 1 is App, 2 is Notes, 3 is the
    // divider and 4 opens the chooser.
    QCOMPARE(MenuRows::texts(built), (QStringList{u"Running apps"_s, u"App"_s, u"Notes"_s, u"-"_s,
                                                  u"Choose from Applications…"_s}));
    QVERIFY(built->actions().first()->isSeparator()); // a section heading
    for (const int i : {1, 2}) {
        const QAction* item = built->actions().at(i);
        // The icon is drawn in device pixels: at a ratio of 2 it has to be twice kIconSize each
        // way. value(0) gives an invalid size for an icon without any, so the comparison fails
        // instead of reading past the end.
        QCOMPARE(item->icon().availableSizes().value(0),
                 QSize(AddAppMenu::kIconSize, AddAppMenu::kIconSize) * menu->devicePixelRatioF());
    }
    // The action carries the first field of its entry in `running`: 12 belongs to Chat, the one
    // shown as "App".
    QCOMPARE(built->actions().at(1)->data().toLongLong(), 12);

    built->actions().at(2)->trigger();
    QCOMPARE(window.store->appRules().size(), 1);
    QCOMPARE(window.store->appRules().last().applicationId(), u"org.example.Notes"_s);
    QCOMPARE(window.list(Kind::App)->count(), 1);
    // Offered no more once it has a rule.
    QCOMPARE(MenuRows::texts(menu->rebuildMenu()),
             (QStringList{u"Running apps"_s, u"App"_s, u"-"_s, u"Choose from Applications…"_s}));
}

void TestRules::chooserAddsEachNewApplication()
{
    Window window;
    window.workspace.installed = {window.notes, window.mail, window.chat};
    window.show();
    // Mail gets its rule before the chooser opens, so it is greyed there and stays first in the
    // stored order checked at the end.
    window.store->addAppRule(window.mail);

    whenShown<ApplicationChooser>([&window](ApplicationChooser* chooser) {
        QListWidget* list = chooser->list();
        QCOMPARE(list->count(), 3);
        // Sorted by name.
        QCOMPARE(list->item(0)->text(), u"Chat"_s);
        QCOMPARE(list->item(1)->text(), u"Mail"_s);
        QCOMPARE(list->item(2)->text(), u"Notes"_s);
        // Mail has its rule already: listed, greyed, and saying why, but it cannot be chosen.
        const QListWidgetItem* mail = list->item(1);
        QVERIFY(!(mail->flags() & Qt::ItemIsEnabled));
        QVERIFY(!(mail->flags() & Qt::ItemIsSelectable));
        QCOMPARE(mail->toolTip(), u"Already has an app rule"_s);
        QCOMPARE(mail->data(Qt::AccessibleDescriptionRole).toString(), mail->toolTip());
        QVERIFY(list->item(0)->flags() & Qt::ItemIsSelectable);
        QPushButton* add = nullptr;
        // Looked up by its text because the order of the buttons depends on the platform.
        for (QAbstractButton* button : chooser->buttons()->buttons()) {
            if (button->text() == u"Add"_s)
                add = static_cast<QPushButton*>(button);
        }
        QVERIFY(add && !add->isEnabled());
        // Selecting everything passes over Mail, whose item is not selectable, so two of the three
        // applications are chosen. That selection is also what enables Add.
        list->selectAll();
        QCOMPARE(chooser->chosenApplications(), (QList<QUrl>{window.chat, window.notes}));
        QVERIFY(add->isEnabled());
        add->click();
    });
    // The last action opens the chooser, and trigger() returns only when the dialog has closed.
    // The steps queued above have run by then, and the store can be checked.
    window.view->appRulesSection()->addAppMenu()->rebuildMenu()->actions().last()->trigger();

    QStringList ids;
    for (const AppRule& rule : window.store->appRules())
        ids.append(rule.applicationId());
    QCOMPARE(ids,
             (QStringList{u"org.example.Mail"_s, u"com.example.chat"_s, u"org.example.Notes"_s}));
    QCOMPARE(window.list(Kind::App)->count(), 3);
}

void TestRules::chooserCancelled()
{
    Window window;
    window.workspace.installed = {window.notes};
    window.show();
    whenShown<ApplicationChooser>([](ApplicationChooser* chooser) {
        // Something is selected before the dialog is rejected, so the empty store shows that a
        // cancelled choice is dropped, not that nothing was chosen.
        chooser->list()->selectAll();
        chooser->reject();
    });
    window.view->appRulesSection()->addAppMenu()->chooseApp();
    QVERIFY(window.store->appRules().isEmpty());
}

void TestRules::chooserSearchesAndLeavesCorvaneOut()
{
    Window window;
    // The workspace's own application is installed as well, but is expected in none of the lists
    // below.
    window.workspace.installed = {window.notes, window.workspace.ownURL, window.mail, window.chat};
    ApplicationChooser chooser(window.open());
    // The search hides items and does not remove them, so count() alone would not tell what the
    // user sees.
    const auto shown = [&] {
        QStringList names;
        for (int row = 0; row < chooser.list()->count(); ++row) {
            if (!chooser.list()->item(row)->isHidden())
                names.append(chooser.list()->item(row)->text());
        }
        return names;
    };
    QCOMPARE(shown(), (QStringList{u"Chat"_s, u"Mail"_s, u"Notes"_s}));

    // The search narrows the list, ignoring case; what it hides is no longer chosen.
    chooser.list()->selectAll();
    // The blank in front has to be ignored, as no name contains " a". What remains, "a", is found
    // in Chat and Mail but not in Notes.
    chooser.search()->setText(u" a"_s);
    QCOMPARE(shown(), (QStringList{u"Chat"_s, u"Mail"_s}));
    QCOMPARE(chooser.chosenApplications(), (QList<QUrl>{window.chat, window.mail}));
    chooser.search()->setText(u"NOT"_s);
    QCOMPARE(shown(), QStringList{u"Notes"_s});
    // Notes lost its selection when the first search hid it. Being shown again does not bring the
    // selection back, so nothing is chosen.
    QVERIFY(chooser.chosenApplications().isEmpty());
    chooser.search()->clear();
    QCOMPARE(shown().size(), 3);

    // Its buttons and the add-site sheet's stand in the same, the platform's, order.
    window.open();
    AddSiteSheet sheet(*window.store);
    // Sorts by position on screen, because buttons() does not promise the visual order. The
    // positions mean something only after both dialogs are shown and laid out, which is why events
    // are processed before the comparison.
    const auto order = [](const QDialogButtonBox* box) {
        QList<QAbstractButton*> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->pos().x() < b->pos().x();
        });
        QStringList texts;
        for (const QAbstractButton* button : buttons)
            texts.append(button->text());
        return texts;
    };
    chooser.show();
    sheet.show();
    QCoreApplication::processEvents();
    QCOMPARE(order(chooser.buttons()), order(sheet.buttons()));
    // Keeps the comparison above from passing on two empty lists.
    QCOMPARE(order(sheet.buttons()).size(), 2);
}

void TestRules::freshSheet_data()
{
    QTest::addColumn<QVariant>("storedDefault"); // invalid: none stored
    QTest::addColumn<bool>("withBrowsers");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("face");
    QTest::newRow("default browser")
        << QVariant(u"chromium"_s) << true << u"chromium"_s << u"Chromium"_s;
    QTest::newRow("default uninstalled")
        << QVariant(u"opera"_s) << true << u"opera"_s << u"Choose…"_s;
    QTest::newRow("no browser at all") << QVariant() << false << QString() << u"Choose…"_s;
}

void TestRules::freshSheet()
{
    QFETCH(QVariant, storedDefault);
    QFETCH(bool, withBrowsers);
    QFETCH(QString, selection);
    QFETCH(QString, face);
    // Not a Window, because Window's constructor adds two browsers and stores a default, which the
    // case without any browser must not have.
    StoreFixture fixture;
    if (withBrowsers) {
        fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
        fixture.workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
    }
    // An invalid variant means that the key is not written at all, which is different from storing
    // an empty default.
    if (storedDefault.isValid())
        fixture.settings->setValue(u"defaultBrowserID"_s, storedDefault);
    AddSiteSheet sheet(fixture.open());
    sheet.show();
    QCOMPARE(sheet.width(), AddSiteSheet::kWidth);
    QVERIFY(sheet.field()->text().isEmpty());
    QCOMPARE(sheet.field()->placeholderText(), u"github.com"_s);
    QVERIFY(!sheet.message()->isVisible());
    // The sheet keeps the stored default as its selection even when that browser is gone: for
    // "opera" browserId() is still "opera", while the picker shows "Choose…".
    QCOMPARE(sheet.browserId(), selection);
    QCOMPARE(sheet.picker()->text(), face);
    QVERIFY(!sheet.addButton()->isEnabled());
    // Typing a site enables Add only for an installed browser.
    sheet.field()->setText(u"github.com"_s);
    // The face stands for whether the browser is installed: only in the first data row is it a
    // browser's name, and only there does a typed site enable Add.
    QCOMPARE(sheet.addButton()->isEnabled(), face != u"Choose…"_s);
    QCOMPARE(sheet.message()->text(), u"Enter a site like github.com or docs.google.com."_s);
}

void TestRules::addButtonEnabling_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces") << u"   "_s << false;
    // A tab, a no-break space, an em space and an ideographic space all count as blank. The line
    // break in the next row does not, so it enables Add.
    QTest::newRow("tab and Unicode spaces") << u"\t\u00a0\u2003\u3000"_s << false;
    QTest::newRow("line break") << u"\n"_s << true;
    QTest::newRow("capitals, trailing space") << u"GitHub.COM "_s << true;
    QTest::newRow("not a site") << u"%%%"_s << true; // the Store decides on Add
}

void TestRules::addButtonEnabling()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    Window window;
    AddSiteSheet sheet(window.open());
    sheet.show();
    sheet.field()->setText(text);
    QCOMPARE(sheet.addButton()->isEnabled(), enabled);
    // Blanks go from both ends only: the space, tab and space in front and the thin space behind
    // are cut, and the one between a and b stays. In the next line both ends are line breaks, so
    // nothing is cut.
    QCOMPARE(AddSiteSheet::trimmedSpaces(u" \t a b\u2009"_s), u"a b"_s);
    QCOMPARE(AddSiteSheet::trimmedSpaces(u"\na\r\n"_s), u"\na\r\n"_s);
}

void TestRules::returnRunsAddEvenWhileDisabled()
{
    Window window;
    AddSiteSheet sheet(window.open());
    sheet.show();
    // The size and the field's height are taken before any error shows, to check at the end that
    // the message leaves no room behind.
    const QSize fresh = sheet.size();
    const int fieldHeight = sheet.field()->parentWidget()->height();
    QTest::keyClicks(sheet.field(), u"  "_s);
    QVERIFY(!sheet.addButton()->isEnabled());
    // Return submits even though the button is disabled. That is how the user gets to see the
    // message: the sheet stays open, the text stays as typed, and nothing is stored.
    QTest::keyClick(sheet.field(), Qt::Key_Return);
    QVERIFY(sheet.isInvalid());
    QVERIFY(sheet.message()->isVisible());
    QVERIFY(sheet.isVisible());
    QCOMPARE(sheet.field()->text(), u"  "_s);
    QVERIFY(window.store->siteRules().isEmpty());
    // The sheet grew to show the message, and stays 400 wide.
    QCOMPARE(sheet.width(), AddSiteSheet::kWidth);
    QVERIFY(sheet.height() >= sheet.message()->geometry().bottom());

    // The text becomes "  x". The edit alone clears the invalid state; Add need not be run again.
    QTest::keyClicks(sheet.field(), u"x"_s);
    QVERIFY(!sheet.isInvalid());
    QVERIFY(!sheet.message()->isVisible());
    // The message's room goes with it; the field keeps its height.
    QCoreApplication::processEvents();
    QCOMPARE(sheet.size(), fresh);
    QCOMPARE(sheet.field()->parentWidget()->height(), fieldHeight);
}

void TestRules::returnAfterChoosingWithTheMouse()
{
    Window window;
    AddSiteSheet sheet(window.open());
    sheet.show();
    // The focus checks below need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(sheet.field()->hasFocus());
    // The field's border shows that it has the keyboard.
    auto* frame = static_cast<FieldFrame*>(sheet.field()->parentWidget());
    // The outline is 2 wide while the field has the keyboard. Once the picker has taken the focus,
    // the outline's colour is expected to be the plain hairline.
    QCOMPARE(frame->dropShadow().outlineWidth, 2);
    QTest::keyClicks(sheet.field(), u"example.com"_s);

    // Chromium picked from the menu the mouse opened; the picker keeps the focus.
    BrowserPicker* picker = sheet.picker();
    // Queued before the click, because the menu runs its own loop and mouseClick() returns only
    // after it has closed. The callback chooses the item with the keyboard from inside that loop.
    QTimer::singleShot(0, picker, [picker] {
        QMenu* menu = picker->menu();
        QVERIFY(menu->isVisible());
        menu->setActiveAction(MenuRows::tagged(menu, u"chromium"_s));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(picker, Qt::LeftButton);
    QCOMPARE(sheet.browserId(), u"chromium"_s);
    // focusWidget() names the widget that holds the focus within the sheet, whether or not the
    // sheet is the active window.
    QCOMPARE(sheet.focusWidget(), picker);
    QCOMPARE(frame->dropShadow().outline, Palette::hairline());

    // Return now is the Add button's key, not the picker's.
    QTest::keyClick(picker, Qt::Key_Return);
    QVERIFY(!picker->menu()->isVisible());
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    QCOMPARE(window.store->siteRules().size(), 1);
    QCOMPARE(window.store->siteRules().first().browserId(), u"chromium"_s);
}

void TestRules::existingDomainIsRePointed()
{
    Window window;
    window.show();
    window.store->addSiteRule(u"github.com"_s, u"chromium"_s);
    // The id and the row widget are kept for comparison afterwards: adding a site that already has
    // a rule must change that rule and its row, not replace them.
    const QUuid id = window.store->siteRules().first().id();
    QWidget* row = window.list(Kind::Site)->row(0);

    AddSiteSheet sheet(*window.store, window.view.get());
    sheet.show();
    // The sheet starts with the default browser and takes no notice of the existing rule for
    // Chromium.
    QCOMPARE(sheet.browserId(), u"firefox"_s);
    // Capitals and a trailing blank, so the text matches the stored "github.com" only after it has
    // been normalized.
    QTest::keyClicks(sheet.field(), u"GitHub.com "_s);
    QVERIFY(sheet.addButton()->isEnabled());
    QTest::keyClick(sheet.field(), Qt::Key_Return);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    QVERIFY(!sheet.isVisible());
    QCOMPARE(window.store->siteRules().size(), 1);
    QCOMPARE(window.store->siteRules().first().id(), id);
    QCOMPARE(window.store->siteRules().first().browserId(), u"firefox"_s);
    QCOMPARE(window.list(Kind::Site)->count(), 1);
    QCOMPARE(window.list(Kind::Site)->row(0), row);
    QCOMPARE(static_cast<SiteRuleRow*>(row)->picker()->text(), u"Firefox"_s);
}

void TestRules::validSiteForMissingBrowser()
{
    Window window;
    // Replaces the default from Window's constructor with a browser that is not installed. It has
    // to be written before show() opens the store.
    window.settings->setValue(u"defaultBrowserID"_s, u"opera"_s);
    window.show();
    AddSiteSheet sheet(*window.store, window.view.get());
    sheet.show();
    QTest::keyClicks(sheet.field(), u"example.org"_s);
    // Add is disabled because of the browser, not the site. Return submits all the same, and as
    // the site is valid the rule is stored for "opera", with its row marked.
    QVERIFY(!sheet.addButton()->isEnabled());
    QTest::keyClick(sheet.field(), Qt::Key_Return);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    QCOMPARE(window.store->siteRules().first().browserId(), u"opera"_s);
    QCOMPARE(window.row(Kind::Site, 0)->subtitleLabel()->text(),
             u"Browser not found, using other rules"_s);
}

void TestRules::escapeStoresNothing()
{
    Window window;
    AddSiteSheet sheet(window.open());
    sheet.show();
    QTest::keyClicks(sheet.field(), u"example.org"_s);
    QTest::keyClick(sheet.field(), Qt::Key_Escape);
    QCOMPARE(sheet.result(), int(QDialog::Rejected));
    QVERIFY(!sheet.isVisible());
    QVERIFY(window.store->siteRules().isEmpty());
    // Checks the settings themselves: the key must be absent, not merely hold an empty list.
    QVERIFY(!window.stored(u"siteRules"_s).isValid());
}

void TestRules::addSiteButtonPresentsAFreshSheet()
{
    Window window;
    window.show();
    SiteRulesSection* section = window.view->siteRulesSection();
    QCOMPARE(section->addButton()->text(), u"Add Site"_s);
    QVERIFY(!section->isAdding());

    QTest::mouseClick(section->addButton(), Qt::LeftButton);
    QVERIFY(section->isAdding());
    AddSiteSheet* sheet = section->sheet();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->parentWidget(), window.view->window());
    // Typed only to be thrown away: the second sheet's field has to be empty, which shows that no
    // text is carried over.
    QTest::keyClicks(sheet->field(), u"example.org"_s);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QVERIFY(!section->isAdding());
    settle();
    QVERIFY(window.store->siteRules().isEmpty());

    // From here on the sheet is asked for anew each time. The pointer from the first round must
    // not be used again, since settle() carries out pending deletions.
    QTest::mouseClick(section->addButton(), Qt::LeftButton);
    QVERIFY(section->sheet()->field()->text().isEmpty());
    QTest::keyClicks(section->sheet()->field(), u"Example.org"_s);
    QTest::mouseClick(section->sheet()->addButton(), Qt::LeftButton);
    QVERIFY(!section->isAdding());
    // Typed as "Example.org" and stored in lower case.
    QCOMPARE(window.store->siteRules().first().domain(), u"example.org"_s);
    QCOMPARE(window.list(Kind::Site)->count(), 1);
}

// Supplies main() with the QApplication that the widgets need. The include after it is required
// because a class with Q_OBJECT is defined in this .cpp, so its generated code has to be compiled
// here too.
QTEST_MAIN(TestRules)
#include "tst_rules.moc"
