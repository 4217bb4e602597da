#include "intake/LinkService.h"
#include "intake/Router.h"
#include "model/StoreOwner.h"
#include "StderrCapture.h"
#include "StoreFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Installed: "a" (Alpha, the default), "b" (Beta). Site rule example.com -> b; app rule
// com.example.chat -> b; process 4242 is the chat app. Links arrive through a LinkService.
struct IntakeFixture {
    IntakeFixture()
    {
        base.workspace.addBrowser(u"a"_s, u"Alpha"_s);
        base.workspace.addBrowser(u"b"_s, u"Beta"_s);
        base.workspace.running = {RunningApplication{
            4242, u"com.example.chat"_s, FakeWorkspace::locationFor(u"com.example.chat"_s),
            u"Chat"_s, RunningApplication::EntryKind::Visible}};
        Store& store = owner.store();
        store.setDefaultBrowserId(u"a"_s);
        store.addSiteRule(u"example.com"_s, u"b"_s);
        store.addAppRule(base.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s));
        store.setBrowser(u"b"_s, store.appRules().first());
    }

    StoreFixture base;
    StoreOwner owner{base.workspace, base.dir.filePath(u"owned.conf"_s)};
    LinkService service{base.workspace, owner};
};

} // namespace

class TestRouter final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void routesToTheChosenBrowser_data();
    void routesToTheChosenBrowser();
    void noBrowserLogsOneLine();
    void openErrorIsLoggedLiterally();
    void linksAreRoutedInOrder();
    void unusableTextIsDroppedButCounts();
    void sourceNeedsAPositiveProcessID_data();
    void sourceNeedsAPositiveProcessID();

private:
    QTemporaryDir m_home;
};

void TestRouter::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
}

void TestRouter::routesToTheChosenBrowser_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QByteArray>("handedOn");

    QTest::newRow("site rule") << u"https://docs.example.com/a"_s << QString() << u"b"_s
                               << "https://docs.example.com/a"_ba;
    QTest::newRow("app rule") << u"https://other.org/"_s << u"com.example.chat"_s << u"b"_s
                              << "https://other.org/"_ba;
    QTest::newRow("default") << u"https://other.org/"_s << QString() << u"a"_s
                             << "https://other.org/"_ba;
    QTest::newRow("re-serialised")
        << u"https://other.org/a b?q=\"x\"&y=`$(id)`;"_s << QString() << u"a"_s
        << "https://other.org/a%20b?q=%22x%22&y=%60$(id)%60;"_ba;
}

void TestRouter::routesToTheChosenBrowser()
{
    QFETCH(QString, url);
    QFETCH(QString, source);
    QFETCH(QString, browser);
    QFETCH(QByteArray, handedOn);

    StoreFixture fixture;
    fixture.workspace.addBrowser(u"a"_s, u"Alpha"_s);
    fixture.workspace.addBrowser(u"b"_s, u"Beta"_s);
    Store& store = fixture.open();
    store.setDefaultBrowserId(u"a"_s);
    QVERIFY(store.addSiteRule(u"example.com"_s, u"b"_s));
    store.addAppRule(fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s));
    store.setBrowser(u"b"_s, store.appRules().first());

    std::optional<RunningApplication> from;
    if (!source.isEmpty())
        from = RunningApplication{1, source, std::nullopt, std::nullopt,
                                  RunningApplication::EntryKind::Visible};
    Router::open(store, QUrl(url), from, u"token-1"_s);

    QCOMPARE(fixture.workspace.opened.size(), 1);
    QCOMPARE(fixture.workspace.opened.first().first.toEncoded(), handedOn);
    QCOMPARE(fixture.workspace.opened.first().second, FakeWorkspace::locationFor(browser));
    QCOMPARE(fixture.workspace.activationTokens, QStringList{u"token-1"_s});
}

void TestRouter::noBrowserLogsOneLine()
{
    StoreFixture fixture;
    Store& store = fixture.open();
    StderrCapture log;
    Router::open(store, QUrl(u"https://example.com"_s), std::nullopt);
    Router::open(store, QUrl(u"https://example.org"_s), std::nullopt);
    QCOMPARE(log.text(), "Corvane: no browser available\nCorvane: no browser available\n"_ba);
    QVERIFY(fixture.workspace.opened.isEmpty());
}

void TestRouter::openErrorIsLoggedLiterally()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"b"_s, u"Beta %s"_s);
    fixture.workspace.openError = u"Failed: 100% %n done"_s;
    Store& store = fixture.open();
    StderrCapture log;
    Router::open(store, QUrl(u"https://example.com"_s), std::nullopt);
    QCOMPARE(log.text(), "Corvane: could not open link in Beta %s: Failed: 100% %n done\n"_ba);
}

void TestRouter::linksAreRoutedInOrder()
{
    IntakeFixture fixture;
    fixture.service.openLinks(
        {u"https://one.org/"_s, u"https://www.example.com/"_s, u"https://two.org/"_s}, 0, {});
    const QList<std::pair<QUrl, QUrl>>& opened = fixture.base.workspace.opened;
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened.at(0).first, QUrl(u"https://one.org/"_s));
    QCOMPARE(opened.at(1).second, FakeWorkspace::locationFor(u"b"_s));
    QCOMPARE(opened.at(2).first, QUrl(u"https://two.org/"_s));
}

void TestRouter::unusableTextIsDroppedButCounts()
{
    IntakeFixture fixture;
    QSignalSpy received(&fixture.service, &LinkService::linksReceived);
    StderrCapture log;
    fixture.service.openLinks(
        {u"not a url"_s, u"example.com"_s, u"http://exa mple.com"_s, QString()}, 0, {});
    QVERIFY(fixture.base.workspace.opened.isEmpty());
    QVERIFY(log.text().isEmpty()); // dropped silently
    QCOMPARE(received.size(), 1);
}

void TestRouter::sourceNeedsAPositiveProcessID_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("browser");

    QTest::newRow("the chat app") << qint64(4242) << u"b"_s;
    QTest::newRow("zero") << qint64(0) << u"a"_s;
    QTest::newRow("negative") << qint64(-4242) << u"a"_s;
    QTest::newRow("ended") << qint64(999999) << u"a"_s;
}

void TestRouter::sourceNeedsAPositiveProcessID()
{
    QFETCH(qint64, pid);
    QFETCH(QString, browser);
    IntakeFixture fixture;
    fixture.service.openLinks({u"https://other.org/"_s}, pid, {});
    QCOMPARE(fixture.base.workspace.opened.size(), 1);
    QCOMPARE(fixture.base.workspace.opened.first().second, FakeWorkspace::locationFor(browser));
}

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
