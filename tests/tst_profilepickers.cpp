// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuRows.h"
#include "StoreFixture.h"

#include "ui/AddSiteSheet.h"
#include "ui/BrowserChooser.h"
#include "ui/BrowserPicker.h"
#include "ui/ChooserRow.h"
#include "ui/ContentView.h"
#include "ui/DefaultBrowserSection.h"
#include "ui/RowList.h"
#include "ui/RuleRowFrame.h"
#include "ui/SiteRulesSection.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks that the browser pickers in the settings view, the add-site sheet and the link chooser
// offer the profiles of a browser that has several, and store the one picked. Each test builds a
// Window, which fills the fake workspace and the settings before open() creates the store that the
// widgets read. A test then finds a row by its tag, such as chromium:Profile 1, triggers it, and
// compares the browser id and profile in the store with the text the picker shows.
const QString kWork = u"Chromium \u2014 Work"_s;
// Both texts join the browser's name to the profile's display name, so the profile id Default
// reads as Personal and Profile 1 as Work.
const QString kPersonal = u"Chromium \u2014 Personal"_s;

// Chromium with two profiles, Firefox with one (offered as the browser alone), Firefox the
// default.
struct Window : StoreFixture {
    Window()
    {
        using Launch = BrowserProfile::Launch;
        const QUrl firefox = workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
        const QUrl chromium = workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
        // The first argument of each profile is the id used in tags and in the store, the second
        // the name shown in the rows. Firefox's single profile must not get a row of its own.
        workspace.browserProfiles = {
            {chromium,
             {BrowserProfile(u"Default"_s, u"Personal"_s, Launch::ChromiumDirectory),
              BrowserProfile(u"Profile 1"_s, u"Work"_s, Launch::ChromiumDirectory)}},
            {firefox, {BrowserProfile(u"default-release"_s, u"default"_s, Launch::FirefoxName)}}};
        settings->setValue(u"defaultBrowserID"_s, u"firefox"_s);
    }
    // open() runs before the assignment destroys an earlier view, so reset the view before a
    // second call, as defaultBrowser() does.
    ContentView& show()
    {
        view = std::make_unique<ContentView>(open());
        view->resize(560, 660);
        view->show();
        return *view;
    }
    // As a member of the derived struct it is destroyed before the StoreFixture base, so the view
    // goes before the store it was built on.
    std::unique_ptr<ContentView> view;
};

} // namespace

// Every browser picker offers each profile of a browser that has several, under the browser.
class TestProfilePickers final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points Qt's standard paths at test locations instead of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void rowsAndFace_data();
    void rowsAndFace();
    void defaultBrowser();
    void siteRuleRowAndSheet();
    void chooserOffersProfiles();
    void chooserShortensTheBrowserNotTheProfile();
};

void TestProfilePickers::rowsAndFace_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("face");
    QTest::newRow("a profile") << u"chromium:Profile 1"_s << kWork;
    QTest::newRow("the browser alone") << u"chromium"_s << u"Chromium"_s;
    // The rule keeps the profile; the picker shows the browser it will open in.
    QTest::newRow("a profile that has gone") << u"chromium:Profile 9"_s << u"Chromium"_s;
    // With the browser itself missing there is nothing to fall back on, so the face is the prompt,
    // and rowsAndFace() then expects that prompt as an extra first row.
    QTest::newRow("a browser that has gone") << u"opera:Work"_s << u"Choose…"_s;
}

void TestProfilePickers::rowsAndFace()
{
    QFETCH(QString, selection);
    QFETCH(QString, face);
    Window window;
    BrowserPicker picker(window.open());
    picker.setSelection(selection);
    QCOMPARE(picker.text(), face);
    QMenu* menu = picker.rebuildMenu();
    QStringList rows{u"Chromium"_s, kPersonal, kWork, u"Firefox"_s, u"-"_s, u"Ask each time"_s};
    if (face == u"Choose…"_s)
        rows.prepend(face);
    QCOMPARE(MenuRows::texts(menu), rows);
    QCOMPARE(MenuRows::tagged(menu, u"chromium:Default"_s)->text(), kPersonal);
    QVERIFY(!MenuRows::tagged(menu, u"chromium:Default"_s)->icon().isNull());
    // A selection whose profile or browser has gone has no row, so the check mark is tested only
    // where a tagged action was found.
    if (QAction* selected = MenuRows::tagged(menu, selection))
        QVERIFY(selected->isChecked());
}

void TestProfilePickers::defaultBrowser()
{
    Window window;
    BrowserPicker* picker = window.show().defaultBrowserSection()->picker();
    // The one tag is stored as two values: chromium:Profile 1 becomes the browser id chromium and
    // the profile Profile 1.
    MenuRows::tagged(picker->rebuildMenu(), u"chromium:Profile 1"_s)->trigger();
    QCOMPARE(window.store->defaultBrowserId(), u"chromium"_s);
    QCOMPARE(window.store->defaultBrowserProfile(), u"Profile 1"_s);
    QCOMPARE(picker->text(), kWork);

    // The view is built anew, so the face must come from the stored choice and not from what the
    // old picker remembered.
    window.view.reset();
    QCOMPARE(window.show().defaultBrowserSection()->picker()->text(), kWork);
    // Picking the browser's own row has to clear the profile, or Profile 1 from the first half of
    // the test would stay attached to it.
    MenuRows::tagged(window.view->defaultBrowserSection()->picker()->rebuildMenu(), u"chromium"_s)
        ->trigger();
    QCOMPARE(window.store->defaultBrowserProfile(), QString());
}

// The add-site sheet starts on the default browser's profile and stores the one chosen; a rule's
// row re-points it to another profile.
void TestProfilePickers::siteRuleRowAndSheet()
{
    Window window;
    // Written before show() opens the store, and in place of the firefox default that the
    // constructor set.
    window.settings->setValue(u"defaultBrowserProfile"_s, u"Default"_s);
    window.settings->setValue(u"defaultBrowserID"_s, u"chromium"_s);
    ContentView& view = window.show();

    AddSiteSheet sheet(*window.store);
    sheet.show();
    QCOMPARE(sheet.picker()->text(), kPersonal);
    MenuRows::tagged(sheet.picker()->rebuildMenu(), u"chromium:Profile 1"_s)->trigger();
    sheet.field()->setText(u"work.example.com"_s);
    // The rule takes its domain from the field and its browser from the picker, so both are set
    // before this call.
    sheet.add();
    QCOMPARE(window.store->siteRules().size(), 1);
    QCOMPARE(window.store->siteRules().first().profile(), u"Profile 1"_s);

    auto* row = static_cast<RuleRowFrame*>(view.siteRulesSection()->list()->row(0));
    QCOMPARE(row->picker()->text(), kWork);
    MenuRows::tagged(row->picker()->rebuildMenu(), u"chromium:Default"_s)->trigger();
    QCOMPARE(window.store->siteRules().first().profile(), u"Default"_s);
    QCOMPARE(window.store->siteRules().first().browserId(), u"chromium"_s);
    QCOMPARE(row->picker()->text(), kPersonal);
}

// The chooser of a link that asks lists the profiles as the pickers do, numbered with the rest.
void TestProfilePickers::chooserOffersProfiles()
{
    Window window;
    auto* chooser = new BrowserChooser(window.open(), u"docs.example.com"_s);
    QCOMPARE(chooser->choices(), (QStringList{u"chromium"_s, u"chromium:Default"_s,
                                              u"chromium:Profile 1"_s, u"firefox"_s}));
    // Rows are numbered from one, so index 2 carries the key 3, and pressing 3 must choose the
    // same profile.
    QCOMPARE(chooser->rows().at(2)->text(), kWork);
    QCOMPARE(chooser->rows().at(2)->key(), u"3"_s);
    QSignalSpy chosen(chooser, &BrowserChooser::chosen);
    chooser->present();
    QTest::keyClick(chooser, Qt::Key_3);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toString(), u"chromium:Profile 1"_s);
}

// A long browser name is shortened in the chooser as in the pickers: the profile's part stays.
void TestProfilePickers::chooserShortensTheBrowserNotTheProfile()
{
    Window window;
    // The phrase with its trailing space has 32 characters; eight of them, trimmed, make a name of
    // 255.
    const QString browser = u"Extraordinarily Verbose Browser "_s.repeated(8).trimmed();
    const QUrl entry = window.workspace.addBrowser(u"verbose"_s, browser);
    window.workspace.browserProfiles.insert(
        entry,
        {BrowserProfile(u"Default"_s, u"Personal"_s, BrowserProfile::Launch::ChromiumDirectory),
         BrowserProfile(u"Profile 1"_s, u"Work"_s, BrowserProfile::Launch::ChromiumDirectory)});
    BrowserChooser chooser(window.open(), u"docs.example.com"_s);
    const qsizetype index = chooser.choices().indexOf(u"verbose:Profile 1"_s);
    // indexOf() gives -1 when the choice is missing, and at() needs a valid index, so the test
    // must end here in that case.
    QVERIFY(index >= 0);
    const ChooserRow* row = chooser.rows().at(index);
    const QString whole = browser + u" \u2014 Work"_s;
    QCOMPARE(row->text(), whole);
    // The ellipsis has to fall between the start of the browser's name and the whole profile part,
    // while text() and the tooltip keep the full name.
    QVERIFY2(row->shownText().startsWith(u"Extraordinarily"_s) &&
                 row->shownText().endsWith(u"\u2026 \u2014 Work"_s),
             qPrintable(row->shownText()));
    QCOMPARE(row->toolTip(), whole);
}

QTEST_MAIN(TestProfilePickers)
#include "tst_profilepickers.moc"
