#include "app/AppDelegate.h"
#include "app/Router.h"
#include "StderrCapture.h"
#include "StoreFixture.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

// Installed: "a" (Alpha), "b" (Beta). Site rule example.com -> b; app rule com.example.chat -> b.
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
    void sourceNeedsAPositiveProcessID();

private:
    QTemporaryDir m_home;
    FakeWorkspace m_shared;
};

void TestRouter::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    m_shared.completeOnOtherThread = false;
    m_shared.addBrowser(u"a"_s, u"Alpha"_s);
    m_shared.addBrowser(u"b"_s, u"Beta"_s);
    m_shared.running = {RunningApplication{
        4242, u"com.example.chat"_s, FakeWorkspace::locationFor(u"com.example.chat"_s), u"Chat"_s,
        RunningApplication::ActivationPolicy::Regular}};
    Store::setSharedWorkspace(m_shared);
    Store& store = Store::shared();
    store.setDefaultBrowserID(u"a"_s);
    QVERIFY(store.addSiteRule(u"example.com"_s, u"b"_s));
    store.addRule(m_shared.addApplication(u"com.example.chat"_s, u"Chat"_s));
    store.setBrowser(u"b"_s, store.rules().first());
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
    store.setDefaultBrowserID(u"a"_s);
    QVERIFY(store.addSiteRule(u"example.com"_s, u"b"_s));
    store.addRule(fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s));
    store.setBrowser(u"b"_s, store.rules().first());

    std::optional<RunningApplication> from;
    if (!source.isEmpty())
        from = RunningApplication{1, source, std::nullopt, std::nullopt,
                                  RunningApplication::ActivationPolicy::Regular};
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
    AppDelegate delegate(m_shared);
    const auto before = m_shared.opened.size();
    delegate.openLinks(
        {u"https://one.org/"_s, u"https://www.example.com/"_s, u"https://two.org/"_s},
        std::nullopt);
    const QList<std::pair<QUrl, QUrl>> opened = m_shared.opened.mid(before);
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened.at(0).first, QUrl(u"https://one.org/"_s));
    QCOMPARE(opened.at(1).second, FakeWorkspace::locationFor(u"b"_s));
    QCOMPARE(opened.at(2).first, QUrl(u"https://two.org/"_s));
}

void TestRouter::unusableTextIsDroppedButCounts()
{
    AppDelegate delegate(m_shared);
    const auto before = m_shared.opened.size();
    StderrCapture log;
    delegate.openLinks({u"not a url"_s, u"example.com"_s, u"http://exa mple.com"_s, QString()},
                       std::nullopt);
    QCOMPARE(m_shared.opened.size(), before);
    QVERIFY(log.text().isEmpty()); // dropped silently
    QVERIFY(delegate.launchedForLink());
}

void TestRouter::sourceNeedsAPositiveProcessID()
{
    const AppDelegate delegate(m_shared);
    QCOMPARE(delegate.sourceApplication(4242)->bundleIdentifier, u"com.example.chat"_s);
    QCOMPARE(delegate.sourceApplication(0), std::nullopt);
    QCOMPARE(delegate.sourceApplication(-4242), std::nullopt);
    QCOMPARE(delegate.sourceApplication(999999), std::nullopt);
}

QTEST_MAIN(TestRouter)
#include "tst_router.moc"
