// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuRows.h"
#include "StoreFixture.h"

#include "ui/ActivityFooter.h"
#include "ui/AddAppMenu.h"
#include "ui/AddSiteSheet.h"
#include "ui/AppIcon.h"
#include "ui/AppRulesSection.h"
#include "ui/BrowserPicker.h"
#include "ui/Card.h"
#include "ui/ContentView.h"
#include "ui/DefaultBrowserSection.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/LightAppearance.h"
#include "ui/LinkHandlingSection.h"
#include "ui/Palette.h"
#include "ui/PillButtonStyle.h"
#include "ui/RemoveButton.h"
#include "ui/RowList.h"
#include "ui/RuleRowFrame.h"
#include "ui/SectionBlock.h"
#include "ui/SettingsWindow.h"
#include "ui/SetupBanner.h"
#include "ui/ShadowSurface.h"
#include "ui/SiteRuleRow.h"
#include "ui/SiteRulesSection.h"
#include "ui/StatusDot.h"
#include "ui/Symbol.h"
#include "ui/TextLabel.h"
#include "ui/Translations.h"

#include "model/LinkHandling.h"
#include "model/Routing.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

// A fixture with two browsers, Firefox as the stored default.
struct Window : StoreFixture {
    // The browsers and the stored default are put in place before a store is opened, so a test can
    // still change the workspace or the settings between building the fixture and calling show()
    // or open().
    Window()
    {
        firefox = workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
        chromium = workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
        settings->setValue(u"defaultBrowserID"_s, u"firefox"_s);
    }
    // The reference points into the `view` member, so it ends with view.reset() or the next
    // show(). A test that wants a second window over the same settings resets the view first, so
    // that the old one is gone before open() runs again.
    ContentView& show()
    {
        view = std::make_unique<ContentView>(open());
        view->resize(560, 660);
        view->show();
        return *view;
    }
    // The handler URLs that addBrowser() hands back; tests use them to name a browser as the
    // default handler or to take it out of the handler list.
    QUrl firefox;
    QUrl chromium;
    // Declared here rather than in the base so that it is destroyed before the fixture's own
    // members: the view is built over the store that the fixture holds.
    std::unique_ptr<ContentView> view;
};

} // namespace

// Qt Test runs the private slots in turn, and a slot with a `_data` partner once per row of that
// partner's table. Tests that need a store build a fixture of their own, so no rules or settings
// pass between them. The application palette, the default locale and installed translators belong
// to the whole process, and the tests that change them put them back at the end.
class TestWindow final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. Test mode points the writable standard locations at
    // directories meant for tests, so the user's own settings are not read or written through
    // them.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void bannerFollowsDefaultStatus();
    void makeDefaultAsksTheWorkspace();
    void footer_data();
    void footer();
    void footerElidesInTheMiddle();

    void pickerRows_data();
    void pickerRows();
    void placeholderHandsBackTheOldValue();
    void defaultRowStoresTheChoiceAtOnce();
    void pickerFollowsStoreRefresh();
    void pickerChecksTheCurrentRow();

    void darkDesktopPaletteChangesNothing();
    void columnScrollsAtMinimumSize();
    void wrappedTextLeavesNoWordAlone();
    void windowSpeaksTheUsersLanguage_data();
    void windowSpeaksTheUsersLanguage();
    void wrappedTextKeepsItsSide_data();
    void wrappedTextKeepsItsSide();
    void sectionBlock();
    void pillDimsWhilePressed();
    void symbolsAreTinted();
    void appIcon_data();
    void appIcon();

    void longNamesStayInside_data();
    void longNamesStayInside();
    void everyControlShowsFocus();
    void tabFollowsTheVisualOrder();
    void tabWalksALongListInOrder();
    void closedWindowHoldsNoContent();

    void movedCardsRepaintTheirEdges();
    void wrappedTextUsesItsWidth_data();
    void wrappedTextUsesItsWidth();
    void columnIsCappedAndCentred_data();
    void columnIsCappedAndCentred();
    void scrollBarThumbStandsOut();
    void shortenedNameKeepsItsProfile_data();
    void shortenedNameKeepsItsProfile();
    void askingRowsReadOn();
    void optionTextsToggleTheirBoxes_data();
    void optionTextsToggleTheirBoxes();
    void rightToLeftMirrorsTheTitleRow();
    void rightToLeftKeepsTheTextsOwnOrder();
    void rightToLeftMirrorsThePicker();
};

// Goes through the banner's two states in both directions: shown at first, hidden once the handler
// is the application's own URL, shown again when Firefox takes over. The workspace is changed
// silently, so the view can learn of it only through the activation signal.
void TestWindow::bannerFollowsDefaultStatus()
{
    Window window;
    ContentView& view = window.show();
    QVERIFY(view.banner()->isVisible());

    // Made default elsewhere, then the application becomes active again.
    window.workspace.defaultHandler = window.workspace.ownURL;
    // Created before the signal is sent, since a spy records only what is emitted after it is
    // attached.
    QSignalSpy refreshed(window.store.get(), &Store::isDefaultBrowserChanged);
    // The signal is emitted by hand in place of a real change of application state. The checks
    // below follow without running the event loop, so the refresh and the banner's update must
    // both happen before this emit returns.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(refreshed.size(), 1);
    QVERIFY(window.store->isDefaultBrowser());
    QVERIFY(!view.banner()->isVisible());

    // Other state changes do not refresh.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    // The count is the total since the spy was made, so still 1 means the inactive state added
    // nothing.
    QCOMPARE(refreshed.size(), 1);

    // Another browser as the handler, not merely an empty value, must count as "not the default"
    // too.
    window.workspace.defaultHandler = window.firefox;
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(view.banner()->isVisible());
}

// A real click on the button has to reach the workspace as one request per scheme.
void TestWindow::makeDefaultAsksTheWorkspace()
{
    Window window;
    ContentView& view = window.show();
    QPushButton* button = view.banner()->makeDefaultButton();
    QCOMPARE(button->text(), u"Make Default"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    // Compares the whole list, so a missing scheme, a repeated request or the reverse order fails
    // as well.
    QCOMPARE(window.workspace.defaultRequests, (QStringList{u"http"_s, u"https"_s}));
    // The banner goes once the completion's refresh has run on the main thread.
    QTRY_VERIFY(!view.banner()->isVisible());
}

void TestWindow::footer_data()
{
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("dot");
    // The texts are compared in full, so a change of wording in the footer has to be made here
    // too. An alpha of 191 out of 255 is an opacity of about three quarters.
    QTest::newRow("default") << true << u"Ready. Links are routed as you click them."_s
                             << QColor(52, 199, 89, 191);
    QTest::newRow("not default") << false << u"Waiting to become the default browser."_s
                                 << Palette::withOpacity(Palette::muted(), 0.4);
}

void TestWindow::footer()
{
    QFETCH(bool, isDefault);
    QFETCH(QString, text);
    QFETCH(QColor, dot);
    Window window;
    // Has to come before show(): nothing in this test triggers a refresh afterwards, so the footer
    // shows what the store found when it was opened.
    if (isDefault)
        window.workspace.defaultHandler = window.workspace.ownURL;
    const ActivityFooter* footer = window.show().footer();
    QCOMPARE(footer->label()->text(), text);
    // text() is the full string and displayedText() what is painted; equal values mean nothing was
    // cut at the fixture's width of 560.
    QCOMPARE(footer->label()->displayedText(), text);
    QCOMPARE(footer->label()->colour(), Palette::muted());
    QCOMPARE(footer->label()->font().pixelSize(), 11);
    QCOMPARE(footer->dot()->colour(), dot);
    QCOMPARE(footer->dot()->size(), QSize(6, 6));
    // Centred in the column.
    const int left = footer->dot()->geometry().left();
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A label 100 wide
    // at x = 200 has right() = 299; in a footer 500 wide that leaves 500 - 299 - 1 = 200 on the
    // right.
    const int right = footer->width() - footer->label()->geometry().right() - 1;
    // One pixel of difference is allowed because an odd amount of free space cannot be split
    // evenly.
    QVERIFY2(qAbs(left - right) <= 1, qPrintable(u"%1 vs %2"_s.arg(left).arg(right)));
}

void TestWindow::footerElidesInTheMiddle()
{
    Window window;
    ActivityFooter* footer = window.show().footer();
    const QString full = footer->label()->text();
    // Takes the footer out of the window's layout, which would otherwise set its width again. It
    // also makes the test its owner, hence the delete at the end, and hides it, hence the show()
    // below.
    footer->setParent(nullptr);
    footer->resize(120, footer->sizeHint().height());
    footer->show();
    QCoreApplication::processEvents();
    const QString shown = footer->label()->displayedText();
    QVERIFY(shown.size() < full.size());
    QVERIFY(shown.contains(u'…'));
    // section(…, 0, 0) is the part before the ellipsis and section(…, 1) the part after it. For
    // "Waiting…browser." these are "Waiting" and "browser.", which have to be the two ends of the
    // full text.
    QVERIFY(full.startsWith(shown.section(u'…', 0, 0)));
    QVERIFY(full.endsWith(shown.section(u'…', 1)));
    QCOMPARE(footer->label()->height(), footer->label()->fontMetrics().height()); // one line
    delete footer;
}

void TestWindow::pickerRows_data()
{
    QTest::addColumn<bool>("withBrowsers");
    // The stored identifier, not the name shown to the user; `rows` lists the expected menu texts
    // with "-" for a separator, and `face` is the text on the closed button.
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("face");
    // pickerRows() adds Firefox before Chromium, so this order also shows that the menu does not
    // simply keep the order in which browsers were added.
    const QStringList both{u"Chromium"_s, u"Firefox"_s};
    // Asking comes last, after a separator, in every picker.
    const QStringList ask{u"-"_s, u"Ask each time"_s};
    QTest::newRow("installed") << true << u"firefox"_s << both + ask << u"Firefox"_s;
    QTest::newRow("empty") << true << QString() << QStringList{u"Choose…"_s} + both + ask
                           << u"Choose…"_s;
    QTest::newRow("not installed")
        << true << u"opera"_s << QStringList{u"Choose…"_s} + both + ask << u"Choose…"_s;
    // The identifier is "firefox" in lower case. Identifiers are matched exactly, so "Firefox"
    // counts as not installed and gets the placeholder.
    QTest::newRow("other letter case")
        << true << u"Firefox"_s << QStringList{u"Choose…"_s} + both + ask << u"Choose…"_s;
    // With no browser to offer, the menu still holds the placeholder, the separator and the asking
    // row.
    QTest::newRow("no browsers") << false << u"firefox"_s << QStringList{u"Choose…"_s} + ask
                                 << u"Choose…"_s;
    // "ask" is a choice in its own right, so no placeholder row is added for it.
    QTest::newRow("ask each time") << true << u"ask"_s << both + ask << u"Ask each time"_s;
}

void TestWindow::pickerRows()
{
    QFETCH(bool, withBrowsers);
    QFETCH(QString, selection);
    QFETCH(QStringList, rows);
    QFETCH(QString, face);
    // The plain fixture rather than Window, because Window adds its two browsers in every case and
    // one row here needs none.
    StoreFixture fixture;
    if (withBrowsers) {
        fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
        fixture.workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
    }
    BrowserPicker picker(fixture.open());
    picker.setSelection(selection);
    QCOMPARE(picker.text(), face);
    // The button has an icon exactly when its face names a browser.
    QCOMPARE(picker.icon().isNull(), face == u"Choose…"_s || face == u"Ask each time"_s);
    QMenu* menu = picker.rebuildMenu();
    QCOMPARE(MenuRows::texts(menu), rows);
    // The selected row is the one tagged with the selection: the placeholder when it is there.
    const QList<QAction*> actions = menu->actions();
    // Exactly one row is checked, in every case of the table; the next check says which one.
    QCOMPARE(std::count_if(actions.cbegin(), actions.cend(),
                           [](const QAction* a) { return a->isChecked(); }),
             1);
    // For a selection that is not installed, such as "opera", the placeholder row itself is tagged
    // with "opera". Finding it by that tag also proves the old value is kept on the row.
    QCOMPARE(MenuRows::tagged(menu, selection)->isChecked(), true);
    // Every row has an 18-px image in the icon column; the placeholder's and asking's are empty.
    for (const QAction* action : actions) {
        if (action->isSeparator())
            continue;
        // The available sizes are in device pixels, so the expected size is scaled: 18 becomes 36
        // at a ratio of 2. value(0) gives an invalid size when the icon has no image, which fails
        // the comparison instead of reading past the end.
        QCOMPARE(action->icon().availableSizes().value(0),
                 QSize(BrowserPicker::kIconSize, BrowserPicker::kIconSize) *
                     picker.devicePixelRatioF());
        const QImage image = action->icon().pixmap(BrowserPicker::kIconSize).toImage();
        bool blank = true;
        // Both loops stop at the first pixel that is not fully transparent, since one is enough to
        // call the image drawn.
        for (int y = 0; y < image.height() && blank; ++y) {
            for (int x = 0; x < image.width() && blank; ++x)
                blank = image.pixelColor(x, y).alpha() == 0;
        }
        QCOMPARE(blank, action->text() == u"Choose…"_s || action->text() == u"Ask each time"_s);
    }
    QCOMPARE(picker.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

// Picking "Choose…" must report the value that was there before, not an empty one, so that whoever
// stores the result writes back what was already stored.
void TestWindow::placeholderHandsBackTheOldValue()
{
    Window window;
    BrowserPicker picker(window.open());
    picker.setSelection(u"opera"_s);
    // Attached after setSelection(), so the count of 1 below belongs to the trigger alone.
    QSignalSpy chosen(&picker, &BrowserPicker::chosen);
    picker.rebuildMenu()->actions().first()->trigger();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toString(), u"opera"_s);
}

// Follows the stored default through three steps: showing a missing browser, picking the
// placeholder, and picking a real browser. Only the last may change what is stored.
void TestWindow::defaultRowStoresTheChoiceAtOnce()
{
    Window window;
    // Replaces the fixture's "firefox" before the store is opened, so the window starts with an
    // identifier that matches no browser.
    window.settings->setValue(u"defaultBrowserID"_s, u"gone"_s);
    ContentView& view = window.show();
    BrowserPicker* picker = view.defaultBrowserSection()->picker();
    QCOMPARE(picker->text(), u"Choose…"_s);
    QCOMPARE(window.store->defaultBrowserId(), u"gone"_s); // not replaced by showing it

    // "Choose…" keeps the stored value.
    picker->rebuildMenu()->actions().first()->trigger();
    QCOMPARE(window.store->defaultBrowserId(), u"gone"_s);

    MenuRows::tagged(picker->rebuildMenu(), u"chromium"_s)->trigger();
    // The store, the settings behind it and the button's text are checked one after another
    // without running the event loop, so a pick has to reach all three before trigger() returns.
    QCOMPARE(window.store->defaultBrowserId(), u"chromium"_s);
    QCOMPARE(window.stored(u"defaultBrowserID"_s).toString(), u"chromium"_s);
    QCOMPARE(picker->text(), u"Chromium"_s);

    // A fresh window over the same settings shows the same choice.
    window.view.reset();
    // The view was reset just above, so this text can come only from what was stored, not from
    // state left in the old picker.
    QCOMPARE(window.show().defaultBrowserSection()->picker()->text(), u"Chromium"_s);
}

void TestWindow::pickerFollowsStoreRefresh()
{
    Window window;
    ContentView& view = window.show();
    BrowserPicker* picker = view.defaultBrowserSection()->picker();
    QCOMPARE(picker->text(), u"Firefox"_s);

    // Stands for Firefox being uninstalled while another browser is installed. The picker may
    // notice neither until the store refreshes.
    window.workspace.handlers.removeAll(window.firefox);
    window.workspace.addBrowser(u"epiphany"_s, u"Web"_s);
    window.store->refresh();
    // No selection is set by the test here; the button falls back to the placeholder because the
    // refreshed list no longer holds "firefox".
    QCOMPARE(picker->text(), u"Choose…"_s);
    QCOMPARE(MenuRows::texts(picker->rebuildMenu()),
             (QStringList{u"Choose…"_s, u"Chromium"_s, u"Web"_s, u"-"_s, u"Ask each time"_s}));
    // The stored identifier outlives the browser: the refresh neither clears it nor picks one of
    // the browsers still there.
    QCOMPARE(window.store->defaultBrowserId(), u"firefox"_s);
}

void TestWindow::pickerChecksTheCurrentRow()
{
    // The current browser's row carries a check mark in a column of its own before the icon,
    // for the eye and for assistive technology; its icon is drawn as on any other row.
    Window window;
    BrowserPicker picker(window.open());
    picker.setSelection(u"firefox"_s);
    QMenu* menu = picker.rebuildMenu();
    // popup() returns at once, where exec() would block the test until the menu was closed.
    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QAction* current = MenuRows::tagged(menu, u"firefox"_s);
    QAction* other = MenuRows::tagged(menu, u"chromium"_s);
    const QImage image = menu->grab().toImage();
    // The rows within the menu's frame.
    const QMargins frame(2, 2, 2, 2);
    // Subtracting the margins shrinks the row by 2 pixels on each side, so the menu's own border
    // does not enter the comparison.
    const QImage checked = image.copy(menu->actionGeometry(current) - frame);
    const QImage unchecked = image.copy(menu->actionGeometry(other) - frame);
    menu->close();

    // The icon starts at the unchecked row's first ink (what is not its commonest colour); both
    // rows show the same one.
    QMap<QRgb, int> counts;
    for (int y = 0; y < unchecked.height(); ++y) {
        for (int x = 0; x < unchecked.width(); ++x)
            ++counts[unchecked.pixel(x, y)];
    }
    // The entry with the highest pixel count. The background covers far more of a row than its
    // icon and name, so its colour wins without the test having to know which colour the style
    // uses.
    const QRgb ground =
        std::max_element(counts.keyValueBegin(), counts.keyValueEnd(), [](auto a, auto b) {
            return a.second < b.second;
        })->first;
    const auto columnHasInk = [&](int x) {
        for (int y = 0; y < unchecked.height(); ++y) {
            if (unchecked.pixel(x, y) != ground)
                return true;
        }
        return false;
    };
    // Walks from the left to the first column with anything drawn in it. In the unchecked row that
    // is the icon, because its mark column is empty.
    int icon = 0;
    while (icon < unchecked.width() && !columnHasInk(icon))
        ++icon;
    // If nothing were drawn the walk would end at the row's width, and the column ranges compared
    // below would mean nothing.
    QVERIFY(icon < unchecked.width());
    // Compares the columns from `from` up to but not including `to`, over the height that both
    // images share, so no pixel outside either image is read.
    const auto differs = [&](int from, int to) {
        for (int x = from; x < to; ++x) {
            for (int y = 0; y < std::min(checked.height(), unchecked.height()); ++y) {
                if (checked.pixel(x, y) != unchecked.pixel(x, y))
                    return true;
            }
        }
        return false;
    };
    // The icon columns end before the names begin. The names differ between the two rows, so a
    // wider range would report a difference that has nothing to do with the mark.
    QVERIFY2(differs(0, icon), "no mark before the current row's icon");
    QVERIFY2(!differs(icon, icon + BrowserPicker::kIconSize), "the current row's icon is framed");

    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(menu);
    QVERIFY(rows);
    // The accessible children are looked up by the action's place in the menu's list, in which the
    // separator counts as an entry.
    const QAccessible::State state = rows->child(int(menu->actions().indexOf(current)))->state();
    QVERIFY(state.checkable && state.checked);
    QVERIFY(!rows->child(int(menu->actions().indexOf(other)))->state().checked);
}

void TestWindow::darkDesktopPaletteChangesNothing()
{
    // The application palette outlives this test, so it is saved here and set again on the last
    // line; later tests that compare colours would otherwise start from the dark one.
    const QPalette original = QApplication::palette();
    Window window;
    ContentView& view = window.show();
    // Palette and colour values are copied here, before the change, so the comparisons below are
    // against the old state and not against objects that may have changed with it.
    const QColor canvas = Palette::canvas();
    const QPalette before = view.palette();
    const QColor footnote = view.defaultBrowserSection()->block()->footnoteLabel()->colour();

    // This constructor takes the button and the window colour and derives the other roles from
    // them; the text and base roles are then set outright so that they differ clearly from a light
    // palette.
    QPalette dark(QColor(40, 40, 40), QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Base, Qt::black);
    QApplication::setPalette(dark);
    // Lets the widgets receive the palette change before they are looked at; checking earlier
    // could pass merely because the change had not arrived.
    QCoreApplication::processEvents();

    QCOMPARE(Palette::canvas(), canvas);
    // Compares addresses, not colours: two calls must return a reference to the same object.
    QCOMPARE(&Palette::canvas(), &Palette::canvas()); // built once
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
          QPalette::ButtonText, QPalette::Highlight}) {
        // Both the view and a control deep inside it are checked, because a palette set on a
        // parent could still be overridden further down.
        QCOMPARE(view.palette().color(role), before.color(role));
        QCOMPARE(view.defaultBrowserSection()->picker()->palette().color(role), before.color(role));
    }
    QCOMPARE(view.palette().color(QPalette::Window),
             LightAppearance::palette().color(QPalette::Window));
    QCOMPARE(view.defaultBrowserSection()->block()->footnoteLabel()->colour(), footnote);
    // This workspace has not made the application its default, so the waiting colour is the one
    // expected.
    QCOMPARE(view.footer()->dot()->colour(), ActivityFooter::waitingColour());
    QApplication::setPalette(original);
}

// Checks both ends of the scroll range: a window at its minimum size, where the column must
// overflow, and one tall enough to hold the whole of it.
void TestWindow::columnScrollsAtMinimumSize()
{
    Window window;
    ContentView& view = window.show();
    // It does not shrink below the minimum...
    view.resize(300, 300);
    QCoreApplication::processEvents();
    QCOMPARE(view.size(), ContentView::kMinimumSize);
    QCoreApplication::processEvents();
    QWidget* column = view.scrollArea()->widget();
    // The column keeps its height and scrolls instead.
    QTRY_VERIFY(view.scrollArea()->verticalScrollBar()->maximum() > 0);
    // The range is exactly the part that does not fit. A column 900 high in a viewport of 640
    // would scroll by 260.
    QCOMPARE(view.scrollArea()->verticalScrollBar()->maximum(),
             column->height() - view.scrollArea()->viewport()->height());
    QCOMPARE(view.size(), ContentView::kMinimumSize);
    // The column keeps its paddings: the header starts 44 from the top, 32 from the left.
    const QRect first = column->childrenRect();
    QCOMPARE(first.left(), ContentView::kSidePadding);
    QCOMPARE(first.top(), ContentView::kTopPadding);

    // Retried rather than checked at once, because the new scroll range is set while events are
    // being processed.
    view.resize(560, 2000);
    QTRY_COMPARE(view.scrollArea()->verticalScrollBar()->maximum(), 0);
}

void TestWindow::wrappedTextLeavesNoWordAlone()
{
    // At every width of the window, each wrapped text of the column (the banner's two lines, the
    // footnotes, the empty lists' hints) has a last line at least a third as wide as its widest:
    // never one word left on a line of its own.
    Window window;
    ContentView& view = window.show();
    QVERIFY(view.banner()->isVisible());
    // Counts the labels that were measured. Without the check on it at the end, the test would
    // pass even if every label had been skipped.
    int wrapped = 0;
    // Steps of 4 pixels cover the range closely, since one more pixel of width can move a word to
    // another line.
    for (int width = ContentView::kMinimumSize.width(); width <= 900; width += 4) {
        view.resize(width, 660);
        QCoreApplication::processEvents();
        for (TextLabel* label : view.findChildren<TextLabel*>()) {
            if (!label->wordWrap() || !label->isVisible())
                continue;
            const QFontMetrics metrics = label->fontMetrics();
            const QRect room = label->contentsRect();
            // Wraps the text at the full width of the label to learn how many lines it takes.
            // Labels with fewer than two lines are skipped, as they have no last line to compare.
            const QRect block =
                metrics.boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX),
                                     Qt::TextWordWrap | int(label->alignment()), label->text());
            // Rounded, not cut off: a block 29 high at a line spacing of 15 gives 1.93, which has
            // to count as 2 lines.
            const int lines = qRound(double(block.height()) / metrics.lineSpacing());
            if (lines < 2)
                continue;
            ++wrapped;
            // The ink of each line (what differs from the ground), in bands of one line spacing
            // from the text's top.
            const QImage image = label->grab().toImage();
            // The corner pixel is taken for the background, as the text does not reach into it.
            const QColor ground = image.pixelColor(0, 0);
            // Adds up the differences of the three colour channels, each from 0 to 1. Text 0.5
            // darker in every channel gives 1.5 and counts; an edge pixel a third covered by it
            // gives 0.5 and does not, so smoothing does not widen a line.
            const auto ink = [&](int x, int y) {
                const QColor c = image.pixelColor(x, y);
                return std::abs(c.redF() - ground.redF()) + std::abs(c.greenF() - ground.greenF()) +
                           std::abs(c.blueF() - ground.blueF()) >
                       0.6;
            };
            // The text is centred vertically in the label: with a room 40 high and a block of 30,
            // the first band starts 5 below the room's top.
            const int top = room.top() + (room.height() - block.height()) / 2;
            QList<int> inkWidths;
            for (int line = 0; line < lines; ++line) {
                // Start values for an empty line: with no ink, an image 200 wide gives -1 - 200 +
                // 1 = -200, which the max() below turns into a width of 0.
                int left = image.width();
                int right = -1;
                for (int y = top + line * metrics.lineSpacing();
                     y < top + (line + 1) * metrics.lineSpacing() && y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        if (ink(x, y)) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                    }
                }
                inkWidths.append(std::max(0, right - left + 1));
            }
            const int widest = *std::max_element(inkWidths.cbegin(), inkWidths.cend());
            // "At least a third" as a whole-number comparison: with a widest line of 300, a last
            // line of 100 passes and one of 99 fails.
            QVERIFY2(inkWidths.last() * 3 >= widest,
                     qPrintable(u"\"%1\" at a window width of %2: lines %3 px wide"_s.arg(
                         label->text(), QString::number(width),
                         QString::number(inkWidths.first()) + u" ... "_s +
                             QString::number(inkWidths.last()))));
        }
    }
    QVERIFY(wrapped > 0); // some text did wrap
}

void TestWindow::wrappedTextKeepsItsSide_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<Qt::Alignment>("alignment");

    const QString english = u"Links open in the browser you pick from any app"_s;
    const QString hebrew =
        u"\u05e7\u05d9\u05e9\u05d5\u05e8\u05d9\u05dd \u05e0\u05e4\u05ea\u05d7\u05d9\u05dd "
        u"\u05d1\u05d3\u05e4\u05d3\u05e4\u05df \u05e9\u05d1\u05d7\u05e8\u05ea \u05de\u05db\u05dc "
        u"\u05d9\u05d9\u05e9\u05d5\u05dd \u05e9\u05d4\u05d5\u05d0"_s;
    // Spelled out as Qt::Alignment because a column's type must match exactly what is streamed
    // into it and fetched from it. With two texts, two directions and two sides, the table has
    // eight rows.
    for (const Qt::Alignment alignment :
         {Qt::Alignment(Qt::AlignLeft), Qt::Alignment(Qt::AlignRight)}) {
        // Named leading and trailing because, without Qt::AlignAbsolute, AlignLeft and AlignRight
        // are swapped in a right-to-left layout.
        const QByteArray side = alignment == Qt::AlignLeft ? "leading" : "trailing";
        QTest::addRow("English, left to right, %s", side.constData())
            << english << Qt::LeftToRight << alignment;
        QTest::addRow("English, right to left, %s", side.constData())
            << english << Qt::RightToLeft << alignment;
        QTest::addRow("Hebrew, left to right, %s", side.constData())
            << hebrew << Qt::LeftToRight << alignment;
        QTest::addRow("Hebrew, right to left, %s", side.constData())
            << hebrew << Qt::RightToLeft << alignment;
    }
}

void TestWindow::wrappedTextKeepsItsSide()
{
    // Balanced lines sit on the side QLabel puts them, which follows the direction of the text
    // itself, whatever the window's: a Hebrew site name in an English window is right-aligned,
    // in a wrapped label as in one that does not wrap.
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(Qt::Alignment, alignment);
    // Gives a label the same layout as its counterpart, paints it, and returns the first and last
    // columns that hold dark pixels. It also resizes the label, so the width used further down is
    // the one set here.
    const auto inkSpan = [&](QLabel& label) {
        label.setLayoutDirection(direction);
        label.setAlignment(alignment | Qt::AlignTop);
        label.setWordWrap(true);
        // Seven eighths of the length on one line, so the text has to wrap. A 320-pixel text gets
        // 280, and plain wrapping then leaves a long first line and a short second one.
        label.resize(label.fontMetrics().horizontalAdvance(label.text()) * 7 / 8, 100);
        // A plain image at a ratio of 1, so its columns can be compared directly with the label's
        // width on any screen.
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label.render(&image);
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Darker than middle grey. With black text on white this keeps the core of the
                // glyphs and drops their faint edges.
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return std::pair(left, right);
    };
    TextLabel balanced(text, Fonts::ui(13), Qt::black);
    // The reference: an ordinary QLabel with the same font, colour and text, so the expected side
    // comes from Qt itself and is not written into the table.
    QLabel plain(text);
    plain.setFont(balanced.font());
    // QLabel otherwise guesses from the text whether it is rich text; fixing the format keeps the
    // two labels alike.
    plain.setTextFormat(Qt::PlainText);
    QPalette ink = plain.palette();
    ink.setColor(QPalette::WindowText, Qt::black);
    plain.setPalette(ink);
    const auto [left, right] = inkSpan(balanced);
    const auto [plainLeft, plainRight] = inkSpan(plain);
    // A right end of -1 means that nothing dark was painted, and the positions compared below
    // would then be meaningless.
    QVERIFY(right >= 0 && plainRight >= 0);
    // QLabel's own lines fill one side; the balanced ones are narrower, on the same side.
    QVERIFY2(balanced.balancedWidth(balanced.width()) < balanced.width() - 20, "nothing balanced");
    // The side with the smaller margin is the one the text sits on. At a width of 280, ink from 0
    // to 270 has margins of 0 and 10 and counts as left; ink from 10 to 279 counts as right.
    const bool onLeft = plainLeft < balanced.width() - plainRight;
    if (onLeft)
        QVERIFY2(std::abs(left - plainLeft) <= 2, qPrintable(QString::number(left)));
    else
        QVERIFY2(std::abs(right - plainRight) <= 2, qPrintable(QString::number(right)));
}

void TestWindow::sectionBlock()
{
    // Not deleted by the test. mapTo() below needs the block to be an ancestor of the button, and
    // a parent deletes its children.
    auto* accessory = new QPushButton(u"Add"_s);
    SectionBlock block(u"Site rules"_s, std::nullopt, accessory, new QWidget);
    QCOMPARE(block.title(), u"Site rules"_s);
    // The capitals are for display only; title() still returns the text as it was given.
    QCOMPARE(block.displayedTitle(), u"SITE RULES"_s);
    // Without a footnote text no label is made, so callers have to expect a null pointer here.
    QCOMPARE(block.footnoteLabel(), nullptr);
    block.resize(400, block.sizeHint().height());
    block.show();
    QCoreApplication::processEvents();

    // findChild() can only mean the title, as there is no footnote, the accessory is a push button
    // and the body is an empty widget.
    const auto* title = block.findChild<TextLabel*>();
    QCOMPARE(title->text(), u"SITE RULES"_s);
    QCOMPARE(title->font().pixelSize(), 11);
    QCOMPARE(title->font().weight(), QFont::DemiBold);
    // 0.6 × 64 is 38.4, kept as 38, and 38/64 is 0.594; an exact comparison would fail.
    QVERIFY(qAbs(title->font().letterSpacing() - 0.6) < 0.02); // kept in 1/64 px
    QCOMPARE(title->colour(), Palette::muted());
    // Title and accessory text on one baseline; inset 4 on both sides.
    const QPoint titleTop = title->mapTo(&block, QPoint(0, 0));
    const QPoint accessoryTop = accessory->mapTo(&block, QPoint(0, 0));
    // For text centred in its widget, the baseline is the top, plus half the spare height, plus
    // the ascent. A 14-high title at y = 6 with an ascent of 11 gives 17, and so does a 26-high
    // button at y = 0 with the same font: 0 + 6 + 11.
    const int titleBaseline = titleTop.y() + (title->height() - title->fontMetrics().height()) / 2 +
                              title->fontMetrics().ascent();
    const int accessoryBaseline = accessoryTop.y() +
                                  (accessory->height() - accessory->fontMetrics().height()) / 2 +
                                  accessory->fontMetrics().ascent();
    QCOMPARE(titleBaseline, accessoryBaseline);
    QCOMPARE(titleTop.x(), 4);
    QCOMPARE(accessoryTop.x() + accessory->width(), block.width() - 4);
}

void TestWindow::pillDimsWhilePressed()
{
    QPushButton button(u"Make Default"_s);
    PillButtonStyle::apply(&button);
    button.show();
    QCOMPARE(button.font().pixelSize(), 12);
    QCOMPARE(button.font().weight(), QFont::DemiBold);
    const QFontMetrics metrics = button.fontMetrics();
    // The hint is the text plus fixed paddings: a label 60 wide in a font 15 high makes a button
    // of 84 by 27.
    QCOMPARE(button.sizeHint(),
             QSize(metrics.horizontalAdvance(button.text()) + 24, metrics.height() + 12));

    // Paints the button in its present state and reads one pixel, so no event loop is needed
    // between changing the state and sampling it.
    const auto fillAt = [&button] {
        return button.grab().toImage().pixelColor(4, button.height() / 2); // left of the label
    };
    const QColor released = fillAt();
    // setDown() changes only the look and sends no click, so the test can hold the button pressed
    // for as long as it needs.
    button.setDown(true);
    const QColor pressed = fillAt();
    button.setDown(false);
    QCOMPARE(fillAt(), released);
    QCOMPARE(released.rgb(), Palette::accent().rgb());
    // 80 % of the accent over what lies behind the button.
    const QColor behind = button.palette().color(QPalette::Window);
    // One colour channel of the blend: a fill of 0 over a background of 240 gives 0.2 × 240 = 48.
    // The checks allow a difference of 2 for rounding while painting.
    const auto mix = [](int fill, int back) { return qRound(0.8 * fill + 0.2 * back); };
    const QColor accent = Palette::accent();
    QVERIFY(qAbs(pressed.red() - mix(accent.red(), behind.red())) <= 2);
    QVERIFY(qAbs(pressed.green() - mix(accent.green(), behind.green())) <= 2);
    QVERIFY(qAbs(pressed.blue() - mix(accent.blue(), behind.blue())) <= 2);
}

void TestWindow::symbolsAreTinted()
{
    for (const QString& name :
         {u"arrow.triangle.branch"_s, u"globe"_s, u"xmark.circle.fill"_s,
          u"exclamationmark.circle.fill"_s, u"square.stack.3d.up"_s, u"plus"_s}) {
        QVERIFY2(Symbol::exists(name), qPrintable(name));
        const QImage image =
            Symbol::pixmap(name, 20, QFont::Medium, Palette::accent(), 2.0).toImage();
        // The size is given in logical pixels, so 20 at a ratio of 2.0 has to yield an image of 40
        // by 40.
        QCOMPARE(image.size(), QSize(40, 40));
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only fully opaque pixels are compared. At the smoothed edges the colour is
                // stored together with partial alpha, and rounding could shift it slightly.
                if (pixel.alpha() == 255) {
                    ++opaque;
                    QCOMPARE(pixel.rgb(), Palette::accent().rgb());
                }
            }
        }
        // Guards against an empty picture, for which the colour check above would never have run.
        QVERIFY2(opaque > 20, qPrintable(name));
    }
    QVERIFY(!Symbol::exists(u"no.such.symbol"_s));
    QVERIFY(!Symbol::icon(u"arrow.triangle.branch"_s, Palette::ink()).isNull());
}

void TestWindow::appIcon_data()
{
    QTest::addColumn<QString>("iconName"); // "FILE": an image file of the test's own
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("image file") << u"FILE"_s << true;
    QTest::newRow("no icon named") << QString() << false;
    QTest::newRow("missing file") << u"/no/such/icon.png"_s << false;
    QTest::newRow("unknown theme name") << u"corvane-test-no-such-icon"_s << false;
}

// Every application must get a picture of the requested size, whether its icon can be loaded or
// not. The file case also checks the content; the others check that something was drawn.
void TestWindow::appIcon()
{
    QFETCH(QString, iconName);
    QFETCH(bool, fromFile);
    StoreFixture fixture;
    const QUrl app = fixture.workspace.addApplication(u"org.example.App"_s, u"App"_s);
    // The table cannot hold the real path, because the fixture's directory exists only once this
    // function runs. The marker is replaced here by the path of a red square written into it.
    if (iconName == u"FILE"_s) {
        QImage square(64, 64, QImage::Format_ARGB32);
        square.fill(Qt::red);
        iconName = fixture.dir.filePath(u"icon.png"_s);
        QVERIFY(square.save(iconName));
    }
    fixture.workspace.icons.insert(app, iconName);
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap image = AppIcon::image(fixture.workspace, app, 30, ratio);
        // The logical size stays 30 by 30 at both ratios, while the pixels behind it double at 2.0
        // to 60 by 60.
        QCOMPARE(image.deviceIndependentSize(), QSizeF(30, 30));
        QCOMPARE(image.devicePixelRatio(), ratio);
        const QImage pixels = image.toImage();
        // The file's image fills the whole square; anything else still draws something.
        if (fromFile) {
            // Red in two opposite corners shows that the picture was scaled to fill the square,
            // without a margin on either side.
            QCOMPARE(pixels.pixelColor(0, 0), QColor(Qt::red));
            QCOMPARE(pixels.pixelColor(pixels.width() - 1, pixels.height() - 1), QColor(Qt::red));
        } else {
            QVERIFY(pixels.pixelColor(pixels.width() / 2, pixels.height() / 2).alpha() > 0);
        }
    }
}

namespace {

const QString kLongName = u"Extremely Long Browser Name Developer Edition Nightly Build (64-bit)"_s;

// The controls Tab stops at in `view`, as its widgets are now.
QList<QWidget*> tabStops(QWidget* view)
{
    QList<QWidget*> stops;
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        // Only visible buttons that accept Tab count, so containers that take focus are left out.
        // The list follows the object tree and not the Tab order, so callers use it as a
        // collection and not as a sequence.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() &&
            qobject_cast<QAbstractButton*>(widget))
            stops.append(widget);
    }
    return stops;
}

void settle()
{
    // Deletions asked for through deleteLater() are carried out first, as processEvents() does not
    // reliably do so outside a running event loop. The layouts and repaints they cause are then
    // handled by the call below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

void TestWindow::longNamesStayInside_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("where");
    // Each width is combined with each of the three places, so a run has six rows and the long
    // browser name is in one place at a time.
    for (const int width : {500, 560}) {
        for (const QString& where : {u"default"_s, u"app rule"_s, u"site rule"_s})
            QTest::addRow("%s at %d", qPrintable(where), width) << width << where;
    }
}

void TestWindow::longNamesStayInside()
{
    QFETCH(int, width);
    QFETCH(QString, where);
    Window window;
    window.workspace.addBrowser(u"nightly"_s, kLongName);
    if (where == u"default"_s)
        window.settings->setValue(u"defaultBrowserID"_s, u"nightly"_s);
    // Opens the store without the fixture's view, because the rules have to exist before the view
    // is built.
    Store& store = window.open();
    const QString longApp = u"An Application With A Name Far Longer Than Any Row"_s;
    const QString longSite = u"a-very-long-subdomain.of-an-intranet-host.department.example.org"_s;
    // The application and site names are long in every row of the table, so the titles are under
    // pressure even where the picker beside them is short.
    store.addAppRule(window.workspace.addApplication(u"org.example.Long"_s, longApp));
    store.addSiteRule(longSite, u"firefox"_s);
    if (where == u"app rule"_s)
        store.setBrowser(u"nightly"_s, store.appRules().first());
    if (where == u"site rule"_s)
        store.setBrowser(u"nightly"_s, store.siteRules().first());

    ContentView view(store);
    view.resize(width, 660);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    settle();
    // Long texts must not raise the window's minimum width; if they did, the window would have
    // grown beyond the requested size.
    QCOMPARE(view.width(), width);

    // The column is as wide as the viewport, and every control lies inside it.
    QWidget* viewport = view.scrollArea()->viewport();
    QCOMPARE(view.scrollArea()->widget()->width(), viewport->width());
    const QList<QWidget*> controls = tabStops(&view);
    // Makes sure that the loop below has the expected controls to check: four outside the rules
    // and two in each of the two rule rows.
    QVERIFY(controls.size() >= 8);
    for (QWidget* control : controls) {
        // The position is translated into the viewport, since each control's own coordinates are
        // relative to its row. Only left and right are checked, because the column may scroll
        // vertically.
        const QRect inViewport(control->mapTo(viewport, QPoint(0, 0)), control->size());
        QVERIFY2(inViewport.left() >= 0 && inViewport.right() < viewport->width(),
                 control->metaObject()->className());
    }

    // The long name is cut on its picker, whole in the tooltip.
    BrowserPicker* picker = nullptr;
    // The picker is found by its selection, so the same code serves all three places where the
    // long name can be.
    for (BrowserPicker* candidate : view.findChildren<BrowserPicker*>()) {
        if (candidate->selection() == u"nightly"_s)
            picker = candidate;
    }
    QVERIFY(picker);
    // text() stays whole while only the displayed text is shortened, so code that reads the
    // button's text still gets the full name.
    QCOMPARE(picker->text(), kLongName);
    QVERIFY(picker->displayedText().endsWith(u'…'));
    QCOMPARE(picker->toolTip(), kLongName);
    QVERIFY(picker->width() <= picker->sizeHint().width());

    // The rows keep their names and subtitles, cut where needed, whole in the tooltip.
    for (RowList* list : {view.appRulesSection()->list(), view.siteRulesSection()->list()}) {
        // Both lists hold rows built on RuleRowFrame, which is what allows the cast and the shared
        // checks for applications and sites.
        auto* row = static_cast<RuleRowFrame*>(list->row(0));
        QVERIFY(row->titleLabel()->width() >= 60);
        QVERIFY(!row->subtitleLabel()->displayedText().isEmpty());
        const ElidedLabel* title = row->titleLabel();
        // A tooltip is set only when something was cut; a title that fits has none.
        QCOMPARE(title->toolTip(),
                 title->displayedText() == title->text() ? QString() : title->text());
    }
    const ElidedLabel* domain =
        static_cast<RuleRowFrame*>(view.siteRulesSection()->list()->row(0))->titleLabel();
    // At 500 the domain has to be cut, while at 560 it may or may not fit, depending on the font.
    QVERIFY(domain->displayedText() != longSite || width == 560);
    if (domain->displayedText() != longSite)
        QCOMPARE(domain->toolTip(), longSite);
}

// Compares a picture of each control without the focus to one with it. One rule of each kind is
// added so that the pickers and remove buttons of rows are covered too.
void TestWindow::everyControlShowsFocus()
{
    Window window;
    Store& store = window.open();
    store.addAppRule(window.workspace.addApplication(u"org.example.Mail"_s, u"Mail"_s));
    store.addSiteRule(u"example.com"_s, u"firefox"_s);
    ContentView view(store);
    view.resize(560, 900);
    view.show();
    view.activateWindow();
    // Widgets receive the keyboard focus only in an active window, so the test cannot go on before
    // this holds.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    settle();

    // Each control looks different while it has the keyboard focus (reached by the keyboard, as
    // the style shows focus only then).
    view.setAttribute(Qt::WA_KeyboardFocusChange);
    const QList<QWidget*> controls = tabStops(&view);
    // Eight, and the three switches of the link handling.
    QCOMPARE(controls.size(), 11);
    for (QWidget* control : controls) {
        // Moves the focus off the control first, so that the picture taken next really shows it
        // without the focus.
        view.setFocus();
        settle();
        const QImage plain = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        settle();
        QVERIFY(control->hasFocus());
        QVERIFY2(control->grab().toImage() != plain, control->metaObject()->className());
    }
}

// Walks the window with real key presses and compares the widgets reached with the order on
// screen. Rows added to an open window are the difficult case, since a new widget goes to the end
// of Qt's Tab chain unless it is moved.
void TestWindow::tabFollowsTheVisualOrder()
{
    Window window;
    Store& store = window.open();
    const QUrl mail = window.workspace.addApplication(u"org.example.Mail"_s, u"Mail"_s);
    const QUrl notes = window.workspace.addApplication(u"org.example.Notes"_s, u"Notes"_s);
    store.addAppRule(mail);
    store.addSiteRule(u"one.example"_s, u"firefox"_s);
    ContentView view(store);
    view.resize(560, 1200);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Rules made while the window is open: a site rule first, then an app rule.
    store.addSiteRule(u"two.example"_s, u"firefox"_s);
    // Added after the site rule although its row stands above it, so the order of creation and the
    // order on screen differ.
    store.addAppRule(notes);
    settle();

    // A row contributes two stops, its picker and then its remove button.
    const auto rowStops = [](RowList* list, int index) {
        auto* row = static_cast<RuleRowFrame*>(list->row(index));
        return QList<QWidget*>{row->picker(), row->removeButton()};
    };
    RowList* apps = view.appRulesSection()->list();
    RowList* sites = view.siteRulesSection()->list();
    // The stops from the top of the window down to the last site row. The link handling's switches
    // are not among them, so they must not come in between either.
    QList<QWidget*> expected{view.banner()->makeDefaultButton(),
                             view.defaultBrowserSection()->picker(),
                             view.appRulesSection()->addAppMenu()};
    expected << rowStops(apps, 0) << rowStops(apps, 1);
    expected << view.siteRulesSection()->addButton();
    expected << rowStops(sites, 0) << rowStops(sites, 1);

    expected.first()->setFocus(Qt::TabFocusReason);
    // The first stop gets the focus directly, so the loop starts at 1: twelve stops take eleven
    // presses of Tab.
    QList<QWidget*> visited{QApplication::focusWidget()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    // Comparing the lists as a whole, after the walk, checks every step at once.
    QCOMPARE(visited, expected);
    // And back the same way.
    for (qsizetype i = expected.size() - 2; i >= 0; --i) {
        // The focus is on the last stop when this loop starts, so the first stop expected is the
        // one before it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), expected.at(i));
    }
}

// The list does not build widgets for all its rows at once, so Tab has to lead to rows that do not
// exist yet. The test presses Tab twice for each of 60 rules and checks where the focus lands each
// time.
void TestWindow::tabWalksALongListInOrder()
{
    Window window;
    Store& store = window.open();
    constexpr int kRules = 60;
    for (int i = 0; i < kRules; ++i)
        store.addSiteRule(u"site%1.example"_s.arg(i), u"firefox"_s);
    ContentView view(store);
    view.resize(560, 660);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    settle();
    RowList* list = view.siteRulesSection()->list();
    // A precondition: were all rows built from the start, the walk below would not exercise the
    // building of rows.
    QVERIFY(list->builtCount() < kRules);

    // From "Add Site" through every row, built as the focus reaches it and scrolled into view.
    view.siteRulesSection()->addButton()->setFocus(Qt::TabFocusReason);
    QWidget* viewport = view.scrollArea()->viewport();
    for (int i = 0; i < kRules; ++i) {
        for (const bool remove : {false, true}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Gives the list and the scroll area the chance to build the next row and to scroll
            // before the position is checked.
            settle();
            QWidget* focus = QApplication::focusWidget();
            // Both controls are direct children of their row. The cast gives null if the focus has
            // left the list, which ends the test before the row is used.
            auto* row = qobject_cast<SiteRuleRow*>(focus->parentWidget());
            QVERIFY(row);
            QCOMPARE(row->rule().domain(), u"site%1.example"_s.arg(i));
            // The two controls have different pointer types, so one is cast to QWidget* to give
            // the conditional expression a common type.
            QCOMPARE(focus, remove ? static_cast<QWidget*>(row->removeButton()) : row->picker());
            const QRect shown(focus->mapTo(viewport, QPoint(0, 0)), focus->size());
            // The whole control has to be in view, not just a part of it.
            QVERIFY(viewport->rect().contains(shown));
        }
    }
    // Even after a visit to every row the list holds fewer than 60, so rows already passed do not
    // all stay built.
    QVERIFY(list->builtCount() < kRules);
    // Back from the footer's side: Shift+Tab from "Add Site" ends on the last app row, and from
    // the first site row on "Add Site".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // The walk ended on the last row's remove button, so one step back is the picker of that same
    // row.
    QCOMPARE(QApplication::focusWidget(),
             static_cast<RuleRowFrame*>(list->row(kRules - 1))->picker());
}

// The content exists only while the window is open: none before the first show(), gone after
// close(), and built anew at the next show().
void TestWindow::closedWindowHoldsNoContent()
{
    Window window;
    SettingsWindow settings(window.open());
    QVERIFY(!settings.content());
    settings.show();
    // A QPointer turns null when its object is deleted, so it can prove the deletion, where a
    // plain pointer would be left dangling.
    QPointer<ContentView> first = settings.content();
    QVERIFY(first && first->isVisible());
    settings.close();
    // Carries out deletions that close() may have left to the event loop, before the pointers are
    // checked.
    settle();
    QVERIFY(!first);
    QVERIFY(!settings.content());
    QVERIFY(!settings.windowHandle()); // its platform window and backing store went too
    settings.show();
    QVERIFY(settings.content());
    QVERIFY(settings.content()->isVisible());
}

namespace {

// Collects the region a widget repaints.
class PaintSpy final : public QObject {
public:
    // As an event filter the spy sees the widget's paint events before the widget does. It records
    // from this moment on, so earlier painting does not count.
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The region is in the watched widget's own coordinates. Regions are added up, because one
        // change on screen may arrive as several paint events.
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Passes the event on, so the widget still paints itself as usual.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TestWindow::movedCardsRepaintTheirEdges()
{
    // The banner goes and the sections below move up: the surface paints each card's shadow and
    // outer border afresh where it now is, including the part beside the card, outside its
    // section, which nothing else repaints.
    Window window;
    ContentView& view = window.show();
    // Tall enough to show the column without scrolling, because parts outside the viewport receive
    // no paint events.
    view.resize(560, 1500);
    settle();
    QVERIFY(view.banner()->isVisible());
    QWidget* surface = view.scrollArea()->widget();
    QVERIFY(qobject_cast<ShadowSurface*>(surface));
    // Attached once the window has settled, so that the first full paint cannot hide a missing
    // repaint later.
    PaintSpy spy(surface);
    window.workspace.defaultHandler = window.workspace.ownURL;
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!view.banner()->isVisible());
    QTRY_VERIFY(!spy.painted.isEmpty());
    // Moves and repaints may be spread over several rounds of the event loop; the wait collects
    // those that follow the first one.
    QTest::qWait(100);
    const QList<Card*> cards = surface->findChildren<Card*>();
    QVERIFY(!cards.isEmpty());
    for (const Card* card : cards) {
        // Hidden cards have no edges on the surface that would need painting.
        if (!card->isVisibleTo(surface))
            continue;
        // The shadow's bounds are relative to the card and are moved into the surface's
        // coordinates, the same as the spy's. toAlignedRect() rounds outwards, so an extent from
        // 10.5 to 20.2 is checked from 10 to 21.
        const QRect shadow = card->dropShadow()
                                 .bounds()
                                 .translated(card->mapTo(surface, QPoint(0, 0)))
                                 .toAlignedRect();
        // Takes the repainted area away from the shadow; whatever is left was not painted afresh.
        QVERIFY2(QRegion(shadow).subtracted(spy.painted).isEmpty(),
                 qPrintable(u"a card at %1 kept part of its old edges"_s.arg(shadow.top())));
    }
}

void TestWindow::wrappedTextUsesItsWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("width");
    // The add-site sheet's subtitle in the sheet's 352, the banner's lines at the default width.
    QTest::newRow("sheet subtitle")
        << u"Links to this site open in the browser you pick, from any app."_s << 12 << 352;
    QTest::newRow("banner title") << u"Corvane isn't your default browser yet"_s << 13 << 230;
    QTest::newRow("banner detail")
        << u"Links only get routed once your desktop sends them here."_s << 12 << 250;
    QTest::newRow("footnote") << u"Links clicked in these apps skip the default and open in the "
                                 u"browser you pick."_s
                              << 11 << 420;
}

// The counterpart of wrappedTextLeavesNoWordAlone(): there the last line must not be too short,
// here the balancing must not make the whole block too narrow.
void TestWindow::wrappedTextUsesItsWidth()
{
    // Balanced lines still fill the room: the widest is as wide as room allows but for the
    // words the last line needs to hold half as much, never about half the room.
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(int, width);
    TextLabel label(text, Fonts::ui(size), Qt::black);
    label.setWordWrap(true);
    const int balanced = label.balancedWidth(width);
    const QFontMetrics metrics = label.fontMetrics();
    // The number of lines at the full width, against which the balanced text is compared.
    const int lines =
        metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, text).height() /
        metrics.lineSpacing();
    // A text that fits on one line has nothing to balance, so such a row in the table would prove
    // nothing.
    QVERIFY2(lines >= 2, "fits on one line");
    // At least seven tenths of the room in whole numbers: for a width of 352 the balanced width
    // has to be 247 or more.
    QVERIFY2(balanced * 10 >= width * 7,
             qPrintable(u"%1 of %2 px"_s.arg(QString::number(balanced), QString::number(width))));
    // Wrapping at the narrower width must not cost an extra line.
    QCOMPARE(metrics.boundingRect(QRect(0, 0, balanced, QWIDGETSIZE_MAX), Qt::TextWordWrap, text)
                     .height() /
                 metrics.lineSpacing(),
             lines);
}

void TestWindow::columnIsCappedAndCentred_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("default width") << 560;
    // 64 stands for the two side paddings of 32, so the room left for the column comes out at the
    // cap at most.
    QTest::newRow("just within the widest") << ContentView::kMaxColumnWidth + 64;
    QTest::newRow("wide") << 1400;
    QTest::newRow("very wide") << 2600;
}

void TestWindow::columnIsCappedAndCentred()
{
    QFETCH(int, width);
    Window window;
    ContentView& view = window.show();
    view.resize(width, 660);
    settle();
    QWidget* surface = view.scrollArea()->widget();
    const QWidget* section = view.defaultBrowserSection();
    // The default browser section stands for the column here; its rectangle is translated into the
    // surface's coordinates to compare the margins on both sides.
    const QRect column(section->mapTo(surface, QPoint(0, 0)), section->size());
    const int room = surface->width() - 2 * ContentView::kSidePadding;
    // Below the cap the column takes all the room between the paddings: a surface 560 wide leaves
    // 560 - 64 = 496.
    QCOMPARE(column.width(), std::min(room, ContentView::kMaxColumnWidth));
    QVERIFY(std::abs(column.left() - (surface->width() - column.right() - 1)) <= 1);
    QVERIFY(column.left() >= ContentView::kSidePadding);
}

void TestWindow::scrollBarThumbStandsOut()
{
    // The thumb is seen against the canvas; the track beside it is the canvas's own colour.
    Window window;
    Store& store = window.open();
    // Enough rules to make the column higher than the window, as the bar would not be visible
    // otherwise.
    for (int i = 0; i < 30; ++i)
        store.addSiteRule(u"site%1.example"_s.arg(i), u"firefox"_s);
    ContentView view(store);
    view.resize(560, 660);
    view.show();
    settle();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    QVERIFY(bar->isVisible());
    // Filled in by hand, because the scroll bar's own function for this is protected. The style
    // works out the thumb's place and length from the range, the page step and the position, so
    // all of them are needed.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, bar);
    QVERIFY(thumb.isValid());
    const QImage image = bar->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // Turns a logical position into a pixel of the grabbed image: at a ratio of 2, the point (5,
    // 30) is read at (10, 60).
    const auto at = [&](QPoint p) { return QColor(image.pixel((QPointF(p) * ratio).toPoint())); };
    const QColor thumbColour = at(thumb.center());
    // The bar has not been scrolled, so the thumb is at the top and 20 pixels below its end lies
    // bare track.
    const QColor trackColour = at(QPoint(thumb.center().x(), thumb.bottom() + 20));
    const auto lightness = [](const QColor& c) { return c.lightness(); };
    // Lightness runs from 0 to 255. On a canvas of 245 the thumb may be at most 205, which keeps
    // it clearly darker than its surroundings.
    QVERIFY2(lightness(Palette::canvas()) - lightness(thumbColour) >= 40,
             qPrintable(thumbColour.name()));
    QVERIFY2(std::abs(lightness(trackColour) - lightness(Palette::canvas())) <= 4,
             qPrintable(trackColour.name()));
}

void TestWindow::shortenedNameKeepsItsProfile_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("profile");
    // The end that the displayed text must have, not the whole of it, since where the browser's
    // part is cut depends on the font.
    QTest::addColumn<QString>("shown");
    QTest::newRow("short enough") << u"Chromium"_s << u"Work"_s << u"Chromium \u2014 Work"_s;
    QTest::newRow("long browser name")
        << u"Chromium Web Browser Developer Edition"_s << u"Work"_s << u"\u2014 Work"_s;
    // Here the profile's name is too long by itself, so the text can only be expected to end in an
    // ellipsis.
    QTest::newRow("long profile name")
        << u"Chromium"_s << u"A Profile Named At Great Length For Work"_s << u"\u2026"_s;
}

void TestWindow::shortenedNameKeepsItsProfile()
{
    // On the button and in the menu, a name too long loses the end of the browser's part: the
    // profile's stays, unless it is itself too long for the room.
    QFETCH(QString, browser);
    QFETCH(QString, profile);
    QFETCH(QString, shown);
    Window window;
    const QUrl chromium = window.workspace.addBrowser(u"chromium-web"_s, browser);
    // Two profiles, with the one under test second, so the name shown has to come from the
    // selection and not from the first entry.
    window.workspace.browserProfiles.insert(
        chromium,
        {BrowserProfile(u"Default"_s, u"Personal"_s, BrowserProfile::Launch::ChromiumDirectory),
         BrowserProfile(u"Profile 1"_s, profile, BrowserProfile::Launch::ChromiumDirectory)});
    BrowserPicker picker(window.open());
    // A browser with a profile is selected by the browser's identifier, a colon and the profile's
    // identifier, not by the name the user sees.
    picker.setSelection(u"chromium-web:Profile 1"_s);
    picker.resize(picker.sizeHint());
    picker.show();
    settle();
    const QString text = picker.displayedText();
    QVERIFY2(text.endsWith(shown), qPrintable(text));
    // Something of the browser must remain too: its first four letters, "Chro" in every row of the
    // table.
    QVERIFY2(text.startsWith(browser.first(4)), qPrintable(text));
    // The hint is bounded however long the names are; the 100 allows for what surrounds the text
    // on the button.
    QVERIFY(picker.sizeHint().width() <= BrowserPicker::kMaxTextWidth + 100);
    // Once anything has been cut, the tooltip gives the full name of both browser and profile.
    if (text != browser + u" \u2014 "_s + profile)
        QCOMPARE(picker.toolTip(), browser + u" \u2014 "_s + profile);

    QMenu* menu = picker.rebuildMenu();
    QAction* row = MenuRows::tagged(menu, u"chromium-web:Profile 1"_s);
    QVERIFY(row);
    // The menu is held to the same rule only where the button had room for the whole profile name.
    if (text.endsWith(u"\u2014 "_s + profile))
        QVERIFY2(row->text().endsWith(u"\u2014 "_s + profile), qPrintable(row->text()));
}

void TestWindow::askingRowsReadOn()
{
    // A rule that asks: its subtitle reads on into "Ask each time", as "Always opens in" does
    // into a browser's name.
    Window window;
    Store& store = window.open();
    store.addAppRule(window.workspace.addApplication(u"org.example.Mail"_s, u"Mail"_s));
    // The site rule asks from its creation and the application rule is changed to asking
    // afterwards, so both ways of getting there are covered.
    store.addSiteRule(u"example.com"_s, Routing::askId());
    store.setBrowser(Routing::askId(), store.appRules().first());
    ContentView view(store);
    view.show();
    settle();
    auto* site = static_cast<RuleRowFrame*>(view.siteRulesSection()->list()->row(0));
    auto* app = static_cast<RuleRowFrame*>(view.appRulesSection()->list()->row(0));
    QCOMPARE(site->subtitleLabel()->text(), u"Before opening,"_s);
    QCOMPARE(app->subtitleLabel()->text(), u"Before opening its links,"_s);
    // And back to the browser's phrase once a browser is chosen.
    store.setBrowser(u"firefox"_s, store.siteRules().first());
    settle();
    // The row is fetched from the list again, because a change to the rule may have replaced the
    // widget.
    site = static_cast<RuleRowFrame*>(view.siteRulesSection()->list()->row(0));
    QCOMPARE(site->subtitleLabel()->text(), u"Always opens in"_s);
}

void TestWindow::optionTextsToggleTheirBoxes_data()
{
    // The position in the two lists of optionTextsToggleTheirBoxes(), one of boxes and one of
    // stored values. Those lists and these rows must keep the same order.
    QTest::addColumn<int>("index");
    QTest::newRow("open the unwrapped link") << 0;
    QTest::newRow("drop tracking parameters") << 1;
    QTest::newRow("recent links") << 2;
}

void TestWindow::optionTextsToggleTheirBoxes()
{
    // A click on an option's text toggles its box and so the stored option; text and box have
    // the same tooltip, and the tick is drawn in the accent colour.
    QFETCH(int, index);
    Window window;
    Store& store = window.open();
    LinkHandlingSection section(store);
    section.show();
    settle();
    QCheckBox* box =
        QList<QCheckBox*>{section.openUnwrapped(), section.dropTracking(), section.recentLinks()}
            .at(index);
    // The text is found through the parent that it shares with its box, so a click on it has to
    // reach that box and no other.
    auto* label = box->parentWidget()->findChild<TextLabel*>();
    QVERIFY(label);
    // The state is read, not assumed, so the test holds whatever the option's initial value is.
    const bool before = box->isChecked();
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(box->isChecked(), !before);
    // Read from the store after the click, which proves that the change went further than the box
    // on screen.
    const LinkOptions options = store.linkHandling().options();
    QCOMPARE(
        QList<bool>({options.openUnwrapped, options.dropTracking, options.recentLinks}).at(index),
        !before);
    QVERIFY(!box->toolTip().isEmpty());
    QCOMPARE(label->toolTip(), box->toolTip());
    QCOMPARE(box->palette().color(QPalette::Text), Palette::accent());
}

void TestWindow::rightToLeftMirrorsTheTitleRow()
{
    // In a right-to-left window a section's title is at the right and its button at the left,
    // as the rows below them are mirrored.
    Window window;
    ContentView& view = window.show();
    // Set on the view alone; the children take the direction over from their parent, since none is
    // set on them here.
    view.setLayoutDirection(Qt::RightToLeft);
    settle();
    AddAppMenu* addApp = view.appRulesSection()->addAppMenu();
    // Button and title have this parent in common, so their geometries can be compared without
    // translating them.
    QWidget* row = addApp->parentWidget();
    const auto* title = row->findChild<TextLabel*>();
    QVERIFY(title);
    QVERIFY2(addApp->geometry().right() < title->geometry().left(),
             qPrintable(u"button at %1, title at %2"_s.arg(addApp->x()).arg(title->x())));
    // Being to the right of the button is not enough: the title has to reach within 10 pixels of
    // the row's right edge.
    QVERIFY(title->geometry().right() > row->width() - 10);
    // Switching back on the same window shows that the mirroring follows later changes in both
    // directions.
    view.setLayoutDirection(Qt::LeftToRight);
    settle();
    QVERIFY(addApp->geometry().left() > title->geometry().right());
}

void TestWindow::rightToLeftKeepsTheTextsOwnOrder()
{
    // An English text in a right-to-left window sits at the right, its full stop still at its
    // end: the first glyph from the left is the capital O, not the stop.
    ElidedLabel label(Fonts::ui(20), Qt::black);
    label.setText(u"Opens links in."_s);
    label.setLayoutDirection(Qt::RightToLeft);
    // The 40 spare pixels tell the two sides apart: text at the right starts about 40 from the
    // left edge, text at the left near 0.
    label.resize(label.sizeHint().width() + 40, label.sizeHint().height());
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image);
    // Counts the dark pixels in one column, which tells a tall glyph from a full stop.
    const auto inkRows = [&](int x) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
        return rows;
    };
    int first = 0;
    while (first < image.width() && inkRows(first) == 0)
        ++first;
    // 36 rather than 40, to allow for small differences between the measured width of the text and
    // its ink.
    QVERIFY2(first >= 36, qPrintable(QString::number(first)));
    // The stop is a few pixels high; the O's side as high as a capital.
    const int tallest = [&] {
        int most = 0;
        // Looks at four columns and keeps the tallest, because the very edge of a round O is
        // shorter than the letter itself.
        for (int x = first; x < first + 4 && x < image.width(); ++x)
            most = std::max(most, inkRows(x));
        return most;
    }();
    // With capitals 14 high the threshold is 7, far above the few pixels of a full stop.
    QVERIFY2(tallest >= label.fontMetrics().capHeight() / 2, qPrintable(QString::number(tallest)));
}

void TestWindow::rightToLeftMirrorsThePicker()
{
    // The browser's icon leads the name: at the left of a left-to-right picker, at the right of
    // a right-to-left one (and the arrow at the other end).
    Window window;
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString icon = window.dir.filePath(u"firefox.png"_s);
    QVERIFY(red.save(icon));
    // The icon is registered before the store is opened, so the picker finds it from the start. A
    // strong red makes it easy to tell from the rest of the button.
    window.workspace.icons.insert(window.firefox, icon);
    Store& store = window.open();
    // Builds a new picker for each direction and counts the strongly coloured pixels in either
    // half, so no state passes from one layout to the other.
    const auto colourAt = [&](Qt::LayoutDirection direction) {
        BrowserPicker picker(store);
        picker.setLayoutDirection(direction);
        picker.setSelection(u"firefox"_s);
        picker.resize(picker.sizeHint());
        const QImage image = picker.grab().toImage();
        // How much colour (the icon; the text and the frame are grey) each half holds.
        int left = 0;
        int right = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Saturation is 0 for greys and 255 for pure red, so 80 keeps the icon and drops
                // the text, the frame and the arrow.
                if (image.pixelColor(x, y).hsvSaturation() > 80)
                    (x < image.width() / 2 ? left : right) += 1;
            }
        }
        return std::pair(left, right);
    };
    const auto [ltrLeft, ltrRight] = colourAt(Qt::LeftToRight);
    // Also makes sure that there is an icon at all: without one both counts would be 0 and this
    // check would fail.
    QVERIFY2(ltrLeft > ltrRight, "no icon in the picker");
    const auto [rtlLeft, rtlRight] = colourAt(Qt::RightToLeft);
    QVERIFY2(rtlRight > rtlLeft, qPrintable(u"%1 left, %2 right"_s.arg(rtlLeft).arg(rtlRight)));
}

// Supplies main(), which creates the application object and runs the slots of the class. The
// generated file is included below because a class with Q_OBJECT in a source file needs its
// meta-object code there. Test functions may still be defined after it, as they are declared in
// the class.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"

void TestWindow::windowSpeaksTheUsersLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("addApp");
    // The same in every row, German included: this is the menu title that must stay as written.
    QTest::addColumn<QString>("quit");
    QTest::newRow("German") << u"de_DE"_s << u"App hinzufügen"_s << u"Quit Corvane"_s;
    // There is a row for Austria as well, so a table for the language has to serve its other
    // countries too.
    QTest::newRow("Austrian German") << u"de_AT"_s << u"App hinzufügen"_s << u"Quit Corvane"_s;
    QTest::newRow("English") << u"en_GB"_s << u"Add App"_s << u"Quit Corvane"_s;
    // With no table to load, the text in the source code is what the user sees.
    QTest::newRow("a language without a table") << u"fr_FR"_s << u"Add App"_s << u"Quit Corvane"_s;
}

// The window's texts come from the table of the user's language, English where there is none;
// menu titles are used as written in every language.
void TestWindow::windowSpeaksTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, addApp);
    QFETCH(QString, quit);
    // A QLocale built without arguments is the current default, kept here to be set again at the
    // end.
    const QLocale before;
    // Has to come before install(), which is given no locale and only the application object.
    QLocale::setDefault(QLocale(locale));
    const bool installed = Translations::install(*qApp);
    // English is the source text: its table translates nothing.
    QCOMPARE(installed, locale.startsWith(u"de"_s));
    // The first argument is the context under which the text is filed in the table; the right text
    // under another context would not be found.
    QCOMPARE(QCoreApplication::translate("AddAppMenu", "Add App"), addApp);
    QCOMPARE(QCoreApplication::translate("SettingsWindow", "Quit Corvane"), quit);
    // An installed translator would go on translating the texts that later tests compare, so each
    // one is taken out and deleted. findChildren() returns a list of its own, which the deletions
    // do not disturb.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QLocale::setDefault(before);
}
