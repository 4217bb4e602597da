// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window from the keyboard and through a screen reader's eyes.

#include "StoreFixture.h"

#include "ui/ActivityFooter.h"
#include "ui/AddAppMenu.h"
#include "ui/AddSiteSheet.h"
#include "ui/ApplicationChooser.h"
#include "ui/AppRulesSection.h"
#include "ui/BrowserPicker.h"
#include "ui/ContentView.h"
#include "ui/DefaultBrowserSection.h"
#include "ui/ElidedLabel.h"
#include "ui/LightAppearance.h"
#include "ui/LinkHandlingSection.h"
#include "ui/Palette.h"
#include "ui/RemoveButton.h"
#include "ui/RowList.h"
#include "ui/RuleRowFrame.h"
#include "ui/SetupBanner.h"
#include "ui/SiteRulesSection.h"
#include "ui/TextLabel.h"

#include "model/Routing.h"
#include "model/Store.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

// Two browsers, Firefox the default; an app rule for Mail and a site rule for docs.example.com.
struct Window : StoreFixture {
    // Only the fake workspace and the settings are filled here. The store is opened later, by
    // show() or by a test calling open() itself, so it starts with the browsers and applications
    // already in place.
    Window()
    {
        workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
        workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
        settings->setValue(u"defaultBrowserID"_s, u"firefox"_s);
        mail = workspace.addApplication(u"org.example.Mail"_s, u"Mail"_s);
        notes = workspace.addApplication(u"org.example.Notes"_s, u"Notes"_s);
        const QUrl calendar = workspace.addApplication(u"org.example.Calendar"_s, u"Calendar"_s);
        // Calendar stands last here, yet applicationSearchKeys() expects it first in the chooser:
        // that test also pins the chooser's own order, not this one.
        workspace.installed = {mail, notes, calendar};
    }
    // The rules go into the store before the view is built on it. siteRow(), appRow() and
    // control() all read `view`, so a test must call this first.
    ContentView& show(bool withRules = true)
    {
        Store& store = open();
        if (withRules) {
            store.addAppRule(mail);
            store.addSiteRule(u"docs.example.com"_s, u"chromium"_s);
        }
        view = std::make_unique<ContentView>(store);
        view->resize(560, 1200);
        view->show();
        // Qt reports a focus widget only in the active window, and the tests ask for it.
        view->activateWindow();
        settle();
        return *view;
    }
    RuleRowFrame* siteRow() const
    {
        // An unchecked cast of the first row: it needs the site rule that show() adds. The row is
        // looked up anew on each call, so a test that changes a rule gets the row now in the list.
        return static_cast<RuleRowFrame*>(view->siteRulesSection()->list()->row(0));
    }
    RuleRowFrame* appRow() const
    {
        return static_cast<RuleRowFrame*>(view->appRulesSection()->list()->row(0));
    }
    // A control of the shown window, by the name the tests' tables give it.
    QWidget* control(const QString& name) const
    {
        // The table holds functions, not widgets, so only the control asked for is looked up.
        const QHash<QString, std::function<QWidget*()>> controls{
            {u"add app"_s, [this] { return view->appRulesSection()->addAppMenu(); }},
            {u"add site"_s, [this] { return view->siteRulesSection()->addButton(); }},
            {u"site row"_s, [this] { return siteRow(); }},
            {u"site remove"_s, [this] { return siteRow()->removeButton(); }},
            {u"site picker"_s, [this] { return siteRow()->picker(); }},
            {u"app row"_s, [this] { return appRow(); }},
            {u"app picker"_s, [this] { return appRow()->picker(); }},
            {u"app title"_s, [this] { return appRow()->titleLabel(); }},
            {u"default picker"_s, [this] { return view->defaultBrowserSection()->picker(); }},
            {u"footer"_s, [this] { return view->footer()->findChild<ElidedLabel*>(); }},
            {u"check box"_s, [this] { return view->linkHandlingSection()->dropTracking(); }},
        };
        const auto found = controls.constFind(name);
        // An unknown name gives null. controlsAreNamed() relies on it for "field", which belongs
        // to a sheet and not to this window.
        return found == controls.cend() ? nullptr : (*found)();
    }
    static void settle()
    {
        // Handling one event can post others, such as a layout request after a resize, hence
        // several rounds. Nothing is waited for: a timer not yet due stays pending.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    QUrl mail;
    QUrl notes;
    // Null until show(). As a member of the derived struct it is destroyed before the fixture's
    // store, to which the view was given a reference.
    std::unique_ptr<ContentView> view;
};

// Runs `check` on the pop-up menu that `open` brings up, then closes it: such menus run an event
// loop of their own until they close.
void onPopup(const std::function<void()>& open, const std::function<void(QMenu*)>& check)
{
    // Set by the timer while open() is still running. Should no menu come up, open() returns by
    // itself and this stays false.
    bool seen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No pop-up yet, or one that is not a menu: look again at the next tick, 20 ms later.
        if (!menu)
            return;
        // Stopped before `check` runs: a QTRY_ macro in there spins the event loop, and a timer
        // still ticking would enter this function a second time.
        timer.stop();
        seen = true;
        check(menu);
        // Closing ends the menu's own loop, which lets open() return. A failed QCOMPARE in `check`
        // leaves only that lambda, so the menu is closed in that case too.
        menu->close();
    });
    // Must start before open(), which does not return while the menu is up.
    timer.start();
    open();
    // A failure here is recorded against the running test but returns from this function only; the
    // caller goes on with its next line.
    QVERIFY2(seen, "no menu opened");
}

// The accessible object of `widget`, with its name.
QString accessibleName(QObject* object)
{
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(object);
    return item ? item->text(QAccessible::Name) : QString();
}

// Every object of the tree under `root` in reading order (depth first).
void readingOrder(QAccessibleInterface* root, QList<QAccessibleInterface*>& order)
{
    // The root itself is not added. A parent comes before its children, and an invisible object is
    // left out together with everything below it.
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child || child->state().invisible)
            continue;
        order.append(child);
        readingOrder(child, order);
    }
}

} // namespace

// Each test builds a Window of its own, so rules, choices and focus do not carry over from one
// test, or one row of a data table, to the next.
class TestWindowAccess final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the per-user locations of QStandardPaths to test folders, before any test opens a
        // store.
        QStandardPaths::setTestModeEnabled(true);
        // The window's look, as the program sets it up.
        LightAppearance::install(*qApp);
    }

    void pickerOpensFromTheKeyboard_data();
    void pickerOpensFromTheKeyboard();
    void accessoryButtonsOpenWithReturn_data();
    void accessoryButtonsOpenWithReturn();
    void tabCycleHasNoHiddenStop();
    void focusShowsTheRing_data();
    void focusShowsTheRing();
    void rejectedAddReturnsToTheField();
    void applicationSearchKeys();

    void controlsAreNamed_data();
    void controlsAreNamed();
    void readingOrderFollowsTheScreen();
};

void TestWindowAccess::pickerOpensFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    // The Enter key of the number pad arrives with the keypad modifier, unlike Return, so it is
    // sent the way a keyboard sends it.
    QTest::newRow("Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier);
}

void TestWindowAccess::pickerOpensFromTheKeyboard()
{
    // Like a combo box: the menu opens, at the row of the current browser.
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Window window;
    window.show();
    BrowserPicker* picker = window.siteRow()->picker();
    picker->setFocus(Qt::TabFocusReason);
    // The key click returns only once the menu has closed, so all the checks on the open menu are
    // made inside the second function.
    onPopup([&] { QTest::keyClick(picker, Qt::Key(key), modifiers); },
            [&](QMenu* menu) {
                QCOMPARE(menu, picker->menu());
                QTRY_VERIFY(menu->activeAction());
                // The site rule's browser differs from the default, Firefox, so a menu that opened
                // at the default's row would fail here.
                QCOMPARE(menu->activeAction()->data().toString(), u"chromium"_s);
                QVERIFY(menu->activeAction()->isChecked());
            });
}

void TestWindowAccess::accessoryButtonsOpenWithReturn_data()
{
    QTest::addColumn<bool>("addSite");
    QTest::addColumn<int>("key");
    QTest::newRow("Add App, Return") << false << int(Qt::Key_Return);
    QTest::newRow("Add App, Enter") << false << int(Qt::Key_Enter);
    QTest::newRow("Add Site, Return") << true << int(Qt::Key_Return);
    QTest::newRow("Add Site, Enter") << true << int(Qt::Key_Enter);
}

void TestWindowAccess::accessoryButtonsOpenWithReturn()
{
    QFETCH(bool, addSite);
    QFETCH(int, key);
    Window window;
    ContentView& view = window.show();
    if (addSite) {
        SiteRulesSection* sites = view.siteRulesSection();
        sites->addButton()->setFocus(Qt::TabFocusReason);
        // The sheet, unlike the menu below, does not hold up the key click, so it can be examined
        // on the lines that follow.
        QTest::keyClick(sites->addButton(), Qt::Key(key));
        QVERIFY(sites->sheet());
        QTRY_VERIFY(sites->sheet()->isVisible());
        sites->sheet()->reject();
        return;
    }
    AddAppMenu* addApp = view.appRulesSection()->addAppMenu();
    addApp->setFocus(Qt::TabFocusReason);
    // There is nothing to check on the menu itself: onPopup() fails the test when none opens.
    onPopup([&] { QTest::keyClick(addApp, Qt::Key(key)); }, [](QMenu*) {});
}

void TestWindowAccess::tabCycleHasNoHiddenStop()
{
    // A whole round of Tab comes back where it began, through visible controls only: the scroll
    // area around them is no stop of its own.
    Window window;
    ContentView& view = window.show();
    // Without an active window there is no focus widget, and the loop below sends its keys to that
    // widget.
    QVERIFY(QTest::qWaitForWindowActive(&*window.view));
    QWidget* first = view.banner()->makeDefaultButton();
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited;
    // The bound ends a round that gets stuck or never returns to the first button; the comparison
    // after the loop then fails.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (focus == first)
            break;
        visited.append(focus);
        // Bars lists and text areas as stops too, since they derive from the same class.
        QVERIFY2(!qobject_cast<QAbstractScrollArea*>(focus), focus->metaObject()->className());
    }
    QCOMPARE(QApplication::focusWidget(), first);
    // Shows that the round really went through the window: a Tab that left the focus on the first
    // button would also end the loop, with nothing visited.
    QVERIFY(visited.contains(view.linkHandlingSection()->recentLinks()));
}

void TestWindowAccess::focusShowsTheRing_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("Add App") << u"add app"_s;
    QTest::newRow("Add Site") << u"add site"_s;
    QTest::newRow("remove button") << u"site remove"_s;
    QTest::newRow("picker") << u"site picker"_s;
    QTest::newRow("check box") << u"check box"_s;
}

void TestWindowAccess::focusShowsTheRing()
{
    // Every stop reached by the keyboard is ringed alike in the accent colour, the ring seen on
    // the control's left, right and top edges (an underline, say, reaches none of them).
    QFETCH(QString, control);
    Window window;
    ContentView& view = window.show();
    // Qt sets this on a window when Tab is pressed, and styles read it to tell keyboard focus from
    // a click. Setting the focus from code does not press the key, so it is set by hand.
    view.setAttribute(Qt::WA_KeyboardFocusChange);
    QWidget* widget = window.control(control);
    QVERIFY(widget);
    QRect bounds = widget->rect();
    // A check box is ringed around its indicator, not around its text, so the bounds shrink to the
    // indicator.
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        bounds = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    }
    widget->setFocus(Qt::TabFocusReason);
    Window::settle();
    const QImage image = widget->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The widget measures in logical units, the image in device pixels: at a ratio of 2, a 24 by
    // 24 control covers 48 by 48 pixels.
    const QRect pixels =
        QRectF(QPointF(bounds.topLeft()) * ratio, QSizeF(bounds.size()) * ratio).toRect();
    const auto isAccent = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        const QColor& accent = Palette::accent();
        // Each channel may be off by up to 16, which leaves room for edges blended with the
        // background.
        return std::abs(c.red() - accent.red()) <= 16 &&
               std::abs(c.green() - accent.green()) <= 16 &&
               std::abs(c.blue() - accent.blue()) <= 16;
    };
    const auto accentWhere = [&](const QRect& band) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                if (isAccent(x, y))
                    return true;
            }
        }
        return false;
    };
    // Two logical units in whole pixels, rounded up: 4 at a ratio of 2, 3 at 1.25.
    const int edge = qCeil(2 * ratio);
    // Only the middle half of the height, so that a line along the top or bottom cannot count as a
    // side. Of 48 pixels, 12 are cut at each end and 24 remain.
    const QRect middle = pixels.adjusted(0, pixels.height() / 4, 0, -pixels.height() / 4);
    const bool left = accentWhere(QRect(middle.left(), middle.top(), edge, middle.height()));
    const bool right =
        accentWhere(QRect(middle.right() - edge + 1, middle.top(), edge, middle.height()));
    // Likewise the middle half of the width, so that the sides of the ring cannot count as its
    // top.
    const QRect centre = pixels.adjusted(pixels.width() / 4, 0, -pixels.width() / 4, 0);
    const bool top = accentWhere(QRect(centre.left(), centre.top(), centre.width(), edge));
    QVERIFY2(left && right && top,
             qPrintable(u"left %1, right %2, top %3"_s.arg(left).arg(right).arg(top)));
}

void TestWindowAccess::rejectedAddReturnsToTheField()
{
    // Add pressed from the keyboard with a text that is no site: the message shows and the
    // focus is back in the field, to correct it.
    Window window;
    ContentView& view = window.show();
    SiteRulesSection* sites = view.siteRulesSection();
    sites->addButton()->click();
    AddSiteSheet* sheet = sites->sheet();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    sheet->field()->setText(u"not a site"_s);
    // Takes the focus away from the field first, so that finding it there afterwards is the work
    // of the rejection.
    sheet->addButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet->addButton(), Qt::Key_Space);
    QVERIFY(sheet->message()->isVisible());
    // Retried, as the focus may come back only after further events. The cast gives QCOMPARE two
    // values of the same type.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet->field()));
    sheet->reject();
}

void TestWindowAccess::applicationSearchKeys()
{
    Window window;
    // The chooser works on the store directly, so no settings window is shown and no rules are
    // added.
    Store& store = window.open();
    {
        // Down from the field goes into the list, on its first application.
        ApplicationChooser chooser(store);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowActive(&chooser));
        chooser.search()->setFocus();
        QTest::keyClick(chooser.search(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chooser.list()));
        QVERIFY(chooser.list()->currentItem());
        QCOMPARE(chooser.list()->currentItem()->text(), u"Calendar"_s);
    }
    {
        // Return with two matches adds nothing; with one, that one.
        ApplicationChooser chooser(store);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowActive(&chooser));
        chooser.search()->setFocus();
        // Matches Mail and Calendar, but not Notes.
        QTest::keyClicks(chooser.search(), u"a"_s);
        QTest::keyClick(chooser.search(), Qt::Key_Return);
        QVERIFY(chooser.isVisible());
        // Without this the next keys would be added to the "a", making "anot".
        chooser.search()->clear();
        // Matches Notes alone, and only if case is ignored. No row is selected before Return.
        QTest::keyClicks(chooser.search(), u"not"_s);
        QTest::keyClick(chooser.search(), Qt::Key_Return);
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.chosenApplications(), QList<QUrl>{window.notes});
    }
}

void TestWindowAccess::controlsAreNamed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    // A role of -1 means that the role is not checked.
    QTest::newRow("site row") << u"site row"_s << u"docs.example.com"_s << -1;
    QTest::newRow("site remove button")
        << u"site remove"_s << u"Remove rule for docs.example.com"_s << int(QAccessible::Button);
    QTest::newRow("site picker") << u"site picker"_s << u"Browser for docs.example.com: Chromium"_s
                                 << int(QAccessible::ButtonMenu);
    QTest::newRow("app row") << u"app row"_s << u"Mail"_s << -1;
    // The rule for Mail was added without naming a browser, and its picker is expected to read as
    // the default one.
    QTest::newRow("app picker") << u"app picker"_s << u"Browser for Mail: Firefox"_s
                                << int(QAccessible::ButtonMenu);
    QTest::newRow("app title") << u"app title"_s << u"Mail"_s << int(QAccessible::StaticText);
    QTest::newRow("default picker")
        << u"default picker"_s << u"Default browser: Firefox"_s << int(QAccessible::ButtonMenu);
    QTest::newRow("footer status") << u"footer"_s << u"Waiting to become the default browser."_s
                                   << int(QAccessible::StaticText);
    QTest::newRow("add-site field") << u"field"_s << u"Site"_s << int(QAccessible::EditableText);
}

void TestWindowAccess::controlsAreNamed()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    Window window;
    window.show();
    // Declared out here because `object` points into the sheet until the end of the test.
    std::unique_ptr<AddSiteSheet> sheet;
    QObject* object = window.control(control);
    if (control == u"field"_s) {
        sheet = std::make_unique<AddSiteSheet>(*window.store);
        object = sheet->field();
    }
    QVERIFY(object);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(object);
    QVERIFY(item);
    QCOMPARE(item->text(QAccessible::Name), name);
    if (role >= 0)
        QCOMPARE(int(item->role()), role);

    // A picker's name follows its choice.
    if (control == u"site picker"_s) {
        // The change is made in the store, not through the picker, so the new name shows that the
        // row follows the store.
        window.store->setBrowser(Routing::askId(), window.store->siteRules().first());
        Window::settle();
        QCOMPARE(accessibleName(window.siteRow()->picker()),
                 u"Browser for docs.example.com: Ask each time"_s);
    }
}

void TestWindowAccess::readingOrderFollowsTheScreen()
{
    // Read top to bottom, as the window shows it: the header first, and in each rule row the
    // name, its subtitle, the picker and the remove button.
    Window window;
    ContentView& view = window.show();
    QList<QAccessibleInterface*> order;
    readingOrder(QAccessible::queryAccessibleInterface(&view), order);
    QStringList names;
    for (QAccessibleInterface* item : std::as_const(order)) {
        // Leaves only: a rule row carries the name of its site itself, so counting containers
        // would list "docs.example.com" twice and break the run of four compared below.
        if (item->childCount() == 0 && !item->text(QAccessible::Name).isEmpty())
            names.append(item->text(QAccessible::Name));
    }
    QVERIFY(!names.isEmpty());
    QCOMPARE(names.first(), u"Corvane"_s);
    // The place of the first leaf with that name, or -1 if there is none.
    const auto at = [&](const QString& name) { return names.indexOf(name); };
    // Greater than 0 means both present and after the header.
    QVERIFY(at(u"Corvane isn't your default browser yet"_s) > 0);
    QVERIFY(at(u"Corvane isn't your default browser yet"_s) < at(u"Default browser: Firefox"_s));
    const QStringList siteRow{u"docs.example.com"_s, u"Always opens in"_s,
                              u"Browser for docs.example.com: Chromium"_s,
                              u"Remove rule for docs.example.com"_s};
    const qsizetype start = at(siteRow.first());
    // A missing site row gives -1, which is greater than no place and fails here.
    QVERIFY(start > at(u"Browser for Mail: Firefox"_s));
    // The four must follow one another directly, with no other named leaf in between.
    QCOMPARE(names.mid(start, siteRow.size()), siteRow);
    QCOMPARE(names.last(), u"Waiting to become the default browser."_s);
}

// Creates the QApplication before the tests run, so initTestCase() can already use qApp.
QTEST_MAIN(TestWindowAccess)
#include "tst_windowaccess.moc"
