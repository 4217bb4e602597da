// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalHttpServer.h"
#include "TestSigningKey.h"

#include "ui/UpdateDialog.h"
#include "update/FeedDownload.h"
#include "update/UpdateController.h"
#include "update/UpdateFeed.h"
#include "update/Updater.h"
#include "update/UpdateService.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Exercises the update check from feed address to dialog, with a local HTTP server standing in for
// the update server. A test puts a feed document and a detached signature over its exact bytes on
// that server, starts a manual or background check, and runs an event loop until the controller
// reports an UpdateCheckResult, whose status, release and reason are then compared. Most
// controller tests share one signing key and a fixture that keeps every finished result apart from
// those meant to be shown. The remaining tests cover the Updater, which loads the service on the
// first check and asks for activation and presentation, and the dialog that displays a result.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Both values are pasted in without JSON escaping, so they must not contain quotes or backslashes.
// The notes and date are fixed, and newerReleaseAnnounced() compares against exactly these values.
QByteArray feedJSON(const QString& version, const QString& url = u"https://corvane.org/r/9"_s)
{
    return u"{\"version\": \"%1\", \"url\": \"%2\", \"notes\": \"Faster routing.\", "
           "\"date\": \"2025-03-01\"}"_s.arg(version, url)
               .toUtf8();
}

QString newerVersion()
{
    // Raises the minor number and drops everything after it: 0.1.0 gives 0.2, and 1.9.3 gives
    // 1.10, which is newer because segments compare as numbers. The result follows the build's
    // version, so the tests need no edit at a release.
    const QVersionNumber current = QVersionNumber::fromString(QStringLiteral(CORVANE_VERSION));
    return QVersionNumber(current.majorVersion(), current.minorVersion() + 1).toString();
}

// Runs one manual check of `controller` to its end; nothing when it did not end in ten seconds.
std::optional<UpdateCheckResult> runCheck(UpdateController& controller)
{
    std::optional<UpdateCheckResult> result;
    QEventLoop loop;
    QTimer::singleShot(10s, &loop, &QEventLoop::quit);
    // The loop is the context object, so this connection ends when the loop is destroyed on
    // return. A check that finishes later cannot write to the locals captured by reference.
    QObject::connect(&controller, &UpdateController::checkFinished, &loop,
                     [&](const UpdateCheckResult& finished) {
                         result = finished;
                         loop.quit();
                     });
    controller.checkForUpdates();
    // A check can end inside checkForUpdates() itself, for example when it is refused before any
    // request. The quit() would then come before exec() and have no effect, and the loop would run
    // on until the ten-second timer.
    if (!result)
        loop.exec();
    return result;
}

// The key of every ControllerFixture; made once, as key generation is the slow part.
const TestSigningKey& fixtureKey()
{
    // Built on first use and kept for the whole run. The data functions sign their rows before any
    // fixture exists, so they and the fixtures must get the same key for those signatures to
    // verify.
    static const TestSigningKey key;
    return key;
}

// One controller over a local feed server, recording what it presents and what it concludes.
struct ControllerFixture {
    // The controller takes its feed address and public key from `server` and `key`, so both must
    // already be initialised when it is constructed.
    ControllerFixture() : controller(server.url(u"/feed.json"_s), key.publicKeyBase64())
    {
        // Long enough for a loaded machine; the silent-server test shortens it.
        controller.setTransferTimeout(5s);
        // Connected here, before any waiting loop connects to the same signal. Qt calls slots in
        // connection order, so `finished` has already grown when the lambda in waitForChecks()
        // reads its size.
        QObject::connect(&controller, &UpdateController::checkFinished, &controller,
                         [this](const UpdateCheckResult& result, bool shouldPresent) {
                             // A silent background outcome lands in `finished` only; one that the
                             // user should see lands in both lists.
                             if (shouldPresent)
                                 presented.append(result);
                             finished.append(result);
                         });
    }

    // Serves `document` as the feed, signed with the fixture's key.
    void serveSigned(const QByteArray& document)
    {
        // Tests call this again in mid-test to replace an earlier answer for these two paths,
        // including a hanging or trickling one. Special behaviour for either path must therefore
        // be set after this call.
        server.setResponse(u"/feed.json"_s, LocalHttpServer::ok(document));
        server.setResponse(u"/feed.json.sig"_s, LocalHttpServer::ok(key.sign(document)));
    }

    // Runs one manual check to its end.
    bool check()
    {
        // Results accumulate over the life of a fixture, so the target is relative: a second check
        // starts with one result and waits for two. The size is read before the start because a
        // check may finish at once.
        const qsizetype before = finished.size();
        controller.checkForUpdates();
        return waitForChecks(before + 1);
    }

    // Runs the event loop until `count` checks have finished (or ten seconds have passed).
    bool waitForChecks(qsizetype count)
    {
        QEventLoop loop;
        QTimer::singleShot(10s, &loop, &QEventLoop::quit);
        // The recording lambda of the constructor has run by now, so the size includes the check
        // that has just finished.
        QObject::connect(&controller, &UpdateController::checkFinished, &loop, [&] {
            if (finished.size() >= count)
                loop.quit();
        });
        // Enough checks may be done already. Entering the loop then would wait for a further check
        // or for the timer.
        if (finished.size() < count)
            loop.exec();
        // Counted again because the loop also ends on the timer, in which case the caller gets
        // false.
        return finished.size() >= count;
    }

    // Members are initialised in the order of declaration, so `server` and `key` have to stay
    // above `controller`.
    LocalHttpServer server;
    const TestSigningKey& key = fixtureKey();
    UpdateController controller;
    QList<UpdateCheckResult> presented;
    QList<UpdateCheckResult> finished;
};

} // namespace

// Qt Test runs each private slot as a test and finds its rows through the slot of the same name
// with `_data` appended, so the two must be renamed together. initTestCase() is run once, before
// the others.
class TestUpdater final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points the writable standard locations at separate test directories, which keeps
    // the user's own settings and data out of the run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Configuration.
    void isConfigured_data();
    void isConfigured();
    void defaultBuildIsNotConfigured();
    void startTwiceMakesOneService();
    void missingModuleFailsAManualCheck();
    void checkForUpdatesActivatesFirstAndPresents();

    // Feeds.
    void parseVersion_data();
    void parseVersion();
    void newerReleaseAnnounced();
    void feedSignedByTheDocumentedCommands();
    void notNewerIsUpToDate_data();
    void notNewerIsUpToDate();
    void badFeedRefused_data();
    void badFeedRefused();
    void feedAddressMustBeSecure_data();
    void feedAddressMustBeSecure();
    void malformedKeyRefused_data();
    void malformedKeyRefused();
    void loopbackRedirectFollowed();
    void silentServerGivesUp();
    void tricklingServerMeetsTheDeadline();
    void redirectLoopIsReported_data();
    void redirectLoopIsReported();
    void unreachableServer();
    void checksDoNotOverlap();

    // Background checks.
    void backgroundChecksAnnounceOnlyNewer_data();
    void backgroundChecksAnnounceOnlyNewer();

    // Dialog.
    void dialogForNewRelease();
    void dialogForOtherOutcomes_data();
    void dialogForOtherOutcomes();
};

void TestUpdater::isConfigured_data()
{
    // Optional columns keep a missing setting, std::optional<QString>(), apart from one that is
    // present but empty, std::optional(QString()). The last row depends on that difference.
    QTest::addColumn<std::optional<QString>>("feed");
    QTest::addColumn<std::optional<QString>>("key");
    QTest::addColumn<bool>("configured");

    const QString feed = u"https://updates.corvane.org/feed.json"_s;
    const QString key = u"w23FiW4F8Pu9mtDB7bTHWJIj9arV3P+exNnDrJnko3w="_s;
    QTest::newRow("real feed and key") << std::optional(feed) << std::optional(key) << true;
    // Two grounds for refusal at once: an .example feed and the placeholder key. The rows "feed
    // under .example" and "placeholder key" take them one at a time, each with the other value
    // valid.
    QTest::newRow("default build settings")
        << std::optional(u"https://updates.corvane.example/feed.json"_s)
        << std::optional(QString::fromLatin1(Updater::placeholderKey)) << false;
    QTest::newRow("feed missing") << std::optional<QString>() << std::optional(key) << false;
    QTest::newRow("key missing") << std::optional(feed) << std::optional<QString>() << false;
    QTest::newRow("feed under .example")
        << std::optional(u"https://updates.corvane.example/feed.json"_s) << std::optional(key)
        << false;
    // The host here is corvane.org and .example stands only in the query, so the match is made on
    // the text of the whole address.
    QTest::newRow(".example anywhere in the feed")
        << std::optional(u"https://corvane.org/feed.json?from=.example"_s) << std::optional(key)
        << false;
    QTest::newRow("empty key") << std::optional(feed) << std::optional(QString()) << false;
    QTest::newRow("placeholder key")
        << std::optional(feed) << std::optional(QString::fromLatin1(Updater::placeholderKey))
        << false;
    // Only the key is tested for emptiness.
    QTest::newRow("empty feed") << std::optional(QString()) << std::optional(key) << true;
}

void TestUpdater::isConfigured()
{
    QFETCH(std::optional<QString>, feed);
    QFETCH(std::optional<QString>, key);
    QFETCH(bool, configured);
    // Asked through the static function and then through an object, so that the values stored by
    // the constructor are covered as well.
    QCOMPARE(Updater::isConfigured(feed, key), configured);
    QCOMPARE(Updater(feed, key).isConfigured(), configured);
}

void TestUpdater::defaultBuildIsNotConfigured()
{
    // The expectations below hold only for the default feed and key, so a build with other
    // settings skips the test instead of failing it.
    if (QStringLiteral(CORVANE_UPDATE_FEED_URL) != u"https://updates.corvane.example/feed.json"_s ||
        QStringLiteral(CORVANE_UPDATE_PUBLIC_KEY) != QLatin1StringView(Updater::placeholderKey))
        QSKIP("built with an update configuration of its own");
    Updater& updater = Updater::shared();
    QVERIFY(!updater.isConfigured());
    // Attached before start(), so the count of one below covers both calls: start() asks for no
    // activation and checkForUpdates() asks for one.
    QSignalSpy activations(&updater, &Updater::activationRequested);
    // Without a configuration start() leaves the shared updater unstarted, and the later manual
    // check creates no service.
    updater.start();
    QVERIFY(!updater.isStarted());
    // Only brings Corvane to the front.
    updater.checkForUpdates();
    QCOMPARE(activations.size(), 1);
    QVERIFY(!updater.service());
}

void TestUpdater::startTwiceMakesOneService()
{
    LocalHttpServer server;
    Updater updater(server.url(u"/feed.json"_s).toString(), TestSigningKey().publicKeyBase64());
    // The module is loaded by the first check, so its path has to be set before that.
    updater.setModulePath(QStringLiteral(CORVANE_UPDATE_MODULE));
    updater.start();
    QVERIFY(updater.isStarted());
    // Nothing is loaded before the first check, which waits for the delay.
    QVERIFY(!updater.service());
    QCOMPARE(updater.firstCheckDelay(), 1min);
    // A manual check does not wait for the one-minute delay: the service exists and is checking as
    // soon as this call returns.
    updater.checkForUpdates();
    UpdateService* first = updater.service();
    QVERIFY(first);
    QVERIFY(first->isChecking());
    // Neither a second start() nor a second check may replace the service. The first check is
    // still running here, as the test does not return to the event loop in between.
    updater.start();
    updater.checkForUpdates();
    QCOMPARE(updater.service(), first);
}

void TestUpdater::missingModuleFailsAManualCheck()
{
    QTemporaryDir empty;
    Updater updater(u"https://updates.corvane.org/feed.json"_s, TestSigningKey().publicKeyBase64());
    // A path inside a fresh temporary directory names a file that certainly does not exist, so
    // loading has to fail.
    updater.setModulePath(empty.filePath(u"corvane-update.so"_s));
    updater.start();
    // The failure is presented during checkForUpdates() itself, as the list is compared without
    // running an event loop. The connection therefore has to be made before the call.
    QList<UpdateCheckResult> presented;
    QObject::connect(&updater, &Updater::presentationRequested, &updater,
                     [&](const UpdateCheckResult& result) { presented.append(result); });
    updater.checkForUpdates();
    QCOMPARE(presented.size(), 1);
    QCOMPARE(presented.first().status, UpdateCheckResult::Status::Failed);
    // Only the start is compared, which leaves the rest of the message free to vary.
    QVERIFY(presented.first().reason.startsWith(u"The update service could not be loaded"_s));
    QVERIFY(!updater.service());
}

void TestUpdater::checkForUpdatesActivatesFirstAndPresents()
{
    LocalHttpServer server;
    TestSigningKey key;
    const QByteArray document = feedJSON(newerVersion());
    server.setResponse(u"/feed.json"_s, LocalHttpServer::ok(document));
    server.setResponse(u"/feed.json.sig"_s, LocalHttpServer::ok(key.sign(document)));
    Updater updater(server.url(u"/feed.json"_s).toString(), key.publicKeyBase64());
    updater.setModulePath(QStringLiteral(CORVANE_UPDATE_MODULE));
    updater.start();

    QStringList events;
    // Records whether a check was already running at the moment of activation. Were the order
    // reversed, the entry would read "activate while checking" and the comparison below would
    // fail.
    QObject::connect(&updater, &Updater::activationRequested, &updater, [&] {
        const UpdateService* service = updater.service();
        events.append(service && service->isChecking() ? u"activate while checking"_s
                                                       : u"activate"_s);
    });
    // What the shell does with an outcome to show.
    QList<QUrl> opened;
    QObject::connect(&updater, &Updater::presentationRequested, &updater,
                     [&](const UpdateCheckResult& result) {
                         // The dialog has no parent and deletes itself on closing, so nothing else
                         // here owns it.
                         auto* shown = new UpdateDialog(result);
                         shown->setAttribute(Qt::WA_DeleteOnClose);
                         QObject::connect(shown, &UpdateDialog::releasePageRequested, &updater,
                                          [&](const QUrl& url) { opened.append(url); });
                         shown->show();
                     });
    updater.checkForUpdates();
    // The check is running by now, yet the recorded event is the plain "activate", which shows
    // that activation came first.
    QVERIFY(updater.service()->isChecking());
    QCOMPARE(events, QStringList{u"activate"_s});

    UpdateDialog* dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        // The dialog is made inside the lambda above, so it has to be looked up among the
        // top-level windows. The visibility test passes over a dialog that is closed but not yet
        // deleted.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<UpdateDialog*>(widget); found && found->isVisible())
                dialog = found;
        return dialog != nullptr;
    }));
    QCOMPARE(dialog->findChild<QLabel*>(u"title"_s)->text(),
             u"Corvane %1 is available"_s.arg(newerVersion()));
    // Clicking closes the dialog and leads to its deletion, so from then on only this guarded
    // pointer may be consulted, not `dialog`.
    QPointer<UpdateDialog> guard(dialog);
    dialog->findChild<QPushButton*>(u"openReleasePage"_s)->click();
    QCOMPARE(opened, QList<QUrl>{QUrl(u"https://corvane.org/r/9"_s)});
    // Deletion on close is deferred to the event loop, which qWaitFor() runs until the guard turns
    // null.
    QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }));
}

void TestUpdater::parseVersion_data()
{
    QTest::addColumn<QString>("text");
    // An empty expected version means that the text must be rejected.
    QTest::addColumn<QString>("version");

    QTest::newRow("one number") << u"2"_s << u"2"_s;
    QTest::newRow("three numbers") << u"0.2.0"_s << u"0.2.0"_s;
    QTest::newRow("many digits") << u"10.200.3000"_s << u"10.200.3000"_s;
    QTest::newRow("empty") << u""_s << QString();
    QTest::newRow("suffix") << u"1.2-beta"_s << QString();
    QTest::newRow("prefix") << u"v1.2"_s << QString();
    QTest::newRow("leading space") << u" 1.2"_s << QString();
    QTest::newRow("trailing dot") << u"1.2."_s << QString();
    QTest::newRow("leading dot") << u".1"_s << QString();
    QTest::newRow("double dot") << u"1..2"_s << QString();
    QTest::newRow("negative") << u"-1"_s << QString();
    // 99999999999 is above 2147483647, the largest value of the 32-bit int that holds a segment.
    // It must be rejected, not wrapped or cut down to 1.
    QTest::newRow("overflowing number") << u"1.99999999999"_s << QString();
    // Arabic-Indic digits for 1.2. A Unicode-aware digit test such as QChar::isDigit() would
    // accept them, so the parser has to ask for ASCII digits.
    QTest::newRow("non-ASCII digits") << u"\u0661.\u0662"_s << QString();
}

void TestUpdater::parseVersion()
{
    QFETCH(QString, text);
    QFETCH(QString, version);
    const std::optional<QVersionNumber> parsed = UpdateFeed::parseVersion(text);
    // A rejected text gives no value, which is mapped to an empty string to match the rows.
    QCOMPARE(parsed ? parsed->toString() : QString(), version);
}

void TestUpdater::newerReleaseAnnounced()
{
    ControllerFixture fixture;
    fixture.serveSigned(feedJSON(newerVersion()));
    QVERIFY(fixture.check());
    QCOMPARE(fixture.presented.size(), 1);
    const UpdateCheckResult& result = fixture.presented.first();
    QCOMPARE(result.status, UpdateCheckResult::Status::UpdateAvailable);
    QCOMPARE(result.release.version.toString(), newerVersion());
    QCOMPARE(result.release.pageURL, QUrl(u"https://corvane.org/r/9"_s));
    QCOMPARE(result.release.notes, u"Faster routing."_s);
    QCOMPARE(result.release.date, QDate(2025, 3, 1));
    // The fixture hands the controller no version, so the one reported is that of the build.
    QCOMPARE(result.currentVersion.toString(), QStringLiteral(CORVANE_VERSION));
}

void TestUpdater::feedSignedByTheDocumentedCommands()
{
    // The key pair and signature commands of docs/updates.md, run as written.
    if (QStandardPaths::findExecutable(u"openssl"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"base64"_s).isEmpty())
        QSKIP("needs the openssl and base64 tools");
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray document = feedJSON(newerVersion());
    QFile feed(dir.filePath(u"feed.json"_s));
    QVERIFY(feed.open(QIODevice::WriteOnly));
    feed.write(document);
    // Closing flushes the document to disk before the shell reads it for signing.
    feed.close();
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    // With -e the script stops at a failing command. The DER form of an Ed25519 public key ends in
    // the 32 raw key bytes, which tail cuts out. The 64-byte signature makes 88 base64 characters,
    // more than the 76 at which base64 wraps by default, hence -w0; the key makes only 44 and
    // stays on one line. -rawin signs the file's contents and not a digest prepared beforehand.
    shell.start(u"/bin/sh"_s,
                {u"-ec"_s,
                 u"openssl genpkey -algorithm ed25519 -out corvane-update-key.pem\n"
                 "openssl pkey -in corvane-update-key.pem -pubout -outform DER | tail -c 32 | "
                 "base64 > public-key\n"
                 "openssl pkeyutl -sign -rawin -inkey corvane-update-key.pem -in feed.json | "
                 "base64 -w0 > feed.json.sig\n"_s});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 0);
    QFile publicKey(dir.filePath(u"public-key"_s));
    QFile signature(dir.filePath(u"feed.json.sig"_s));
    QVERIFY(publicKey.open(QIODevice::ReadOnly) && signature.open(QIODevice::ReadOnly));

    LocalHttpServer server;
    // Must be the same bytes that were written to the file, since the signature covers those.
    server.setResponse(u"/feed.json"_s, LocalHttpServer::ok(document));
    server.setResponse(u"/feed.json.sig"_s, LocalHttpServer::ok(signature.readAll()));
    // trimmed() removes the newline that base64 puts after the key.
    UpdateController controller(server.url(u"/feed.json"_s),
                                QString::fromLatin1(publicKey.readAll().trimmed()), {});
    const std::optional<UpdateCheckResult> result = runCheck(controller);
    QVERIFY(result);
    // Compared before the status, so that a failure prints the reason and not just a status
    // mismatch.
    QCOMPARE(result->reason, QString());
    QCOMPARE(result->status, UpdateCheckResult::Status::UpdateAvailable);
}

void TestUpdater::notNewerIsUpToDate_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("same version") << QStringLiteral(CORVANE_VERSION);
    // normalized() drops trailing zero segments: 1.4.0 becomes 1.4, which must not count as
    // another release. For a version without trailing zeros this row equals the first.
    QTest::newRow("same version, shorter")
        << QVersionNumber::fromString(QStringLiteral(CORVANE_VERSION)).normalized().toString();
    QTest::newRow("older version") << u"0.0.1"_s;
}

void TestUpdater::notNewerIsUpToDate()
{
    QFETCH(QString, version);
    ControllerFixture fixture;
    fixture.serveSigned(feedJSON(version));
    QVERIFY(fixture.check());
    // A manual check presents its outcome even when there is nothing new; a background check would
    // stay silent here.
    QCOMPARE(fixture.presented.size(), 1);
    QCOMPARE(fixture.presented.first().status, UpdateCheckResult::Status::UpToDate);
}

void TestUpdater::badFeedRefused_data()
{
    // Feed and signature are complete HTTP answers, status line and headers included, so a row can
    // also describe error statuses, redirects and wrong lengths.
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QString>("reason");

    const auto ok = &LocalHttpServer::ok;
    const auto signatureOf = [](const QByteArray& body) {
        return LocalHttpServer::ok(fixtureKey().sign(body));
    };
    // A row whose document is served intact with a valid signature: refused for its content.
    const auto signedRow = [&](const char* name, const QByteArray& document, const QString& why) {
        QTest::newRow(name) << ok(document) << signatureOf(document) << why;
    };
    const TestSigningKey otherKey;
    const QByteArray good = feedJSON(newerVersion());
    // One byte over the limit, all spaces. Cut by one byte it fits exactly and serves the row that
    // passes the size limit but is still no JSON object.
    const QByteArray big(UpdateFeed::maximumSize + 1, ' ');
    const QString notSigned = u"The update feed is not signed."_s;
    const QString mismatch = u"The update feed's signature does not match Corvane's update key."_s;
    const QString notJSON = u"The update feed is not a JSON object."_s;
    const QString badVersion = u"The update feed's version is not a dotted version number."_s;
    const QString badPage = u"The update feed's release page is not an https address."_s;
    const QString tooLarge = u"The update feed is larger than 1 MiB."_s;
    const QString insecureRedirect =
        u"The update server redirected to an address that is not https."_s;

    // Signature.
    QTest::newRow("no signature file") << ok(good) << LocalHttpServer::status(404) << notSigned;
    // An answer with nothing but a newline counts as no signature, while undecodable text in the
    // next row counts as one that does not match.
    QTest::newRow("empty signature") << ok(good) << ok("\n") << notSigned;
    QTest::newRow("signature not base64") << ok(good) << ok("not*base64!") << mismatch;
    QTest::newRow("signature of another key") << ok(good) << ok(otherKey.sign(good)) << mismatch;
    // ok() announces the length of the shortened body, so the transfer itself is complete and only
    // the signature can reveal the missing ten bytes.
    QTest::newRow("document truncated after signing")
        << ok(good.left(good.size() - 10)) << signatureOf(good) << mismatch;
    QTest::newRow("document changed after signing")
        << ok(feedJSON(u"99.0"_s)) << signatureOf(good) << mismatch;

    // Transfer.
    QByteArray cutShort = ok(good);
    // Announces one byte more than is sent, so the connection ends while the client still expects
    // data. This relies on ok() writing the header exactly as "Content-Length: " and the number;
    // otherwise nothing is replaced and an intact feed is served.
    cutShort.replace(QByteArray("Content-Length: " + QByteArray::number(good.size())),
                     QByteArray("Content-Length: " + QByteArray::number(good.size() + 1)));
    QTest::newRow("transfer cut short")
        << cutShort << signatureOf(good)
        << u"The update server closed the connection before the whole answer arrived."_s;
    QTest::newRow("oversized, announced by its length") << ok(big) << signatureOf(big) << tooLarge;
    // Without a length the end of the body is the end of the connection, so the limit can only be
    // applied while bytes arrive. The signature matches the whole body, which leaves size as the
    // only ground for refusal.
    QTest::newRow("oversized, without a length")
        << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big + big)
        << signatureOf(big + big) << tooLarge;
    QTest::newRow("oversized signature")
        << ok(good) << ok(big) << u"The update feed's signature is larger than 1 MiB."_s;
    signedRow("exactly 1 MiB is read, then refused as JSON", big.left(UpdateFeed::maximumSize),
              notJSON);
    // A missing feed is reported with its HTTP status, whereas a missing signature file, in the
    // first row, is reported as an unsigned feed.
    QTest::newRow("feed missing") << LocalHttpServer::status(404) << signatureOf(good)
                                  << u"The update server answered with HTTP status 404."_s;
    QTest::newRow("redirect to plain http")
        << LocalHttpServer::redirect("http://updates.corvane.org/feed.json") << signatureOf(good)
        << insecureRedirect;
    QTest::newRow("redirect to another scheme")
        << LocalHttpServer::redirect("ftp://updates.corvane.org/feed.json") << signatureOf(good)
        << insecureRedirect;

    // Content, signed.
    signedRow("not JSON", "version=9", notJSON);
    signedRow("JSON array", "[\"9.0\"]", notJSON);
    signedRow("version with suffix", feedJSON(u"9.0-beta"_s), badVersion);
    signedRow("version empty", feedJSON(u""_s), badVersion);
    // A JSON number is not converted to text, even where its digits would make a valid version.
    signedRow("version a number", "{\"version\": 9, \"url\": \"https://corvane.org/\"}",
              badVersion);
    signedRow("version missing", "{\"url\": \"https://corvane.org/\"}", badVersion);
    signedRow("release page http", feedJSON(newerVersion(), u"http://corvane.org/r/9"_s), badPage);
    signedRow("release page javascript", feedJSON(newerVersion(), u"javascript:alert(1)"_s),
              badPage);
    // The scheme is right but the host is empty, so testing the scheme alone would not be enough.
    signedRow("release page without host", feedJSON(newerVersion(), u"https:///r/9"_s), badPage);
    signedRow("release page missing", "{\"version\": \"9.0\"}", badPage);
    // This row and the next have a valid version and release page and spoil a single other member,
    // so the reason must name that member.
    signedRow("notes not text",
              "{\"version\": \"9.0\", \"url\": \"https://corvane.org/\", \"notes\": [1]}",
              u"The update feed's release notes are not text."_s);
    signedRow("date not a date",
              "{\"version\": \"9.0\", \"url\": \"https://corvane.org/\", \"date\": \"March\"}",
              u"The update feed's date is not a date of the form YYYY-MM-DD."_s);
}

void TestUpdater::badFeedRefused()
{
    QFETCH(QByteArray, feed);
    QFETCH(QByteArray, signature);
    QFETCH(QString, reason);

    // Each row runs twice: a manual check has to show the failure, a background check has to keep
    // it to itself and still report it as finished.
    for (const bool manual : {true, false}) {
        // A new fixture for each pass, so that the lists start empty and first() is the result of
        // this pass.
        ControllerFixture fixture;
        fixture.server.setResponse(u"/feed.json"_s, feed);
        fixture.server.setResponse(u"/feed.json.sig"_s, signature);
        if (manual) {
            QVERIFY(fixture.check());
            QCOMPARE(fixture.presented.size(), 1);
        } else {
            fixture.controller.setFirstCheckDelay(0ms);
            fixture.controller.startBackgroundChecks();
            QVERIFY(fixture.waitForChecks(1));
            QVERIFY(fixture.presented.isEmpty());
        }
        const UpdateCheckResult& result = fixture.finished.first();
        QCOMPARE(result.status, UpdateCheckResult::Status::Failed);
        // Nothing from a refused feed may reach the result, not even a version that was valid in
        // itself, as in the rows with a bad release page.
        QCOMPARE(result.release.version, QVersionNumber());
        QCOMPARE(result.reason, reason);
    }
}

void TestUpdater::feedAddressMustBeSecure_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("https") << u"https://updates.corvane.org/feed.json"_s << true;
    QTest::newRow("http to 127.0.0.1") << u"http://127.0.0.1:1/feed.json"_s << true;
    QTest::newRow("http to another loopback address") << u"http://127.3.4.5/feed.json"_s << true;
    QTest::newRow("http to ::1") << u"http://[::1]/feed.json"_s << true;
    QTest::newRow("http to a host") << u"http://updates.corvane.org/feed.json"_s << false;
    // Plain http is accepted for literal loopback addresses only. A name is refused, even one that
    // usually resolves to loopback.
    QTest::newRow("http to localhost by name") << u"http://localhost/feed.json"_s << false;
    QTest::newRow("http to a LAN address") << u"http://192.168.1.1/feed.json"_s << false;
    QTest::newRow("file") << u"file:///tmp/feed.json"_s << false;
    QTest::newRow("empty") << u""_s << false;
}

void TestUpdater::feedAddressMustBeSecure()
{
    QFETCH(QString, feed);
    QFETCH(bool, allowed);
    QCOMPARE(FeedDownload::isAllowedAddress(QUrl(feed)), allowed);
    // The allowed rows stop at the rule itself, since a check would send real requests to the
    // addresses they name.
    if (allowed)
        return;
    // Refused before any request is made.
    UpdateController controller(QUrl(feed), TestSigningKey().publicKeyBase64(), {});
    const std::optional<UpdateCheckResult> result = runCheck(controller);
    QVERIFY(result);
    QCOMPARE(result->reason, u"The update feed's address is not an https address."_s);
}

void TestUpdater::malformedKeyRefused_data()
{
    QTest::addColumn<QString>("key");
    // Decoded to the raw bytes so that the length can be changed and the result encoded again. The
    // 31 and 33 byte rows are thus valid base64 and wrong only in length, as an Ed25519 public key
    // has 32 bytes.
    const QByteArray rawKey = QByteArray::fromBase64(fixtureKey().publicKeyBase64().toLatin1());
    QTest::newRow("not base64") << u"CORVANE*KEY"_s;
    QTest::newRow("31 bytes") << QString::fromLatin1(rawKey.left(31).toBase64());
    QTest::newRow("33 bytes") << QString::fromLatin1(QByteArray(rawKey + 'x').toBase64());
    // QByteArray::fromBase64() skips foreign characters by default and would still yield the right
    // key here, so this row requires strict decoding.
    QTest::newRow("space inside") << fixtureKey().publicKeyBase64().insert(8, u' ');
}

void TestUpdater::malformedKeyRefused()
{
    QFETCH(QString, key);
    LocalHttpServer server;
    UpdateController controller(server.url(u"/feed.json"_s), key, {});
    const std::optional<UpdateCheckResult> result = runCheck(controller);
    QVERIFY(result);
    QCOMPARE(result->reason, u"Corvane's update key is not a base64 Ed25519 public key."_s);
    // The key is examined before anything is sent, so a malformed one costs no request.
    QCOMPARE(server.requestCount(u"/feed.json"_s), 0);
}

void TestUpdater::loopbackRedirectFollowed()
{
    ControllerFixture fixture;
    const QByteArray document = feedJSON(newerVersion());
    // The target is plain http, which passes because the local server has a loopback address. The
    // redirect rows of badFeedRefused() show http to another host being refused.
    fixture.server.setResponse(
        u"/feed.json"_s,
        LocalHttpServer::redirect(fixture.server.url(u"/moved.json"_s).toEncoded()));
    fixture.server.setResponse(u"/moved.json"_s, LocalHttpServer::ok(document));
    // Served only beside the original address; /moved.json.sig has no answer. The signature's
    // address therefore comes from the configured feed address and not from the redirect target.
    fixture.server.setResponse(u"/feed.json.sig"_s,
                               LocalHttpServer::ok(fixture.key.sign(document)));
    QVERIFY(fixture.check());
    QCOMPARE(fixture.finished.first().status, UpdateCheckResult::Status::UpdateAvailable);
}

void TestUpdater::silentServerGivesUp()
{
    ControllerFixture fixture;
    fixture.controller.setTransferTimeout(300ms);
    fixture.server.setHanging(u"/feed.json"_s);
    QVERIFY(fixture.check());
    QCOMPARE(fixture.finished.first().reason, u"The update server did not answer in time."_s);

    // Also when the feed came and the signature does not.
    fixture.serveSigned(feedJSON(newerVersion()));
    // Set after serveSigned(), which would otherwise put a normal answer on this path.
    fixture.server.setHanging(u"/feed.json.sig"_s);
    QVERIFY(fixture.check());
    // The fixture now holds two results, so the one of the second check is last().
    QCOMPARE(fixture.finished.last().reason, u"The update server did not answer in time."_s);
}

void TestUpdater::tricklingServerMeetsTheDeadline()
{
    ControllerFixture fixture;
    QCOMPARE(fixture.controller.checkDeadline(), 60s);
    // One byte every 2 s never leaves the request idle for the transfer timeout (5 s).
    fixture.controller.setCheckDeadline(3s);
    fixture.server.setTrickling(u"/feed.json"_s, 1000, 2s);
    QVERIFY(fixture.check());
    QCOMPARE(fixture.finished.first().status, UpdateCheckResult::Status::Failed);
    QCOMPARE(fixture.finished.first().reason, u"The update check did not finish in time."_s);
    // The controller has to be idle again after the deadline, or the next request would join the
    // stuck check instead of starting its own.
    QVERIFY(!fixture.controller.isChecking());

    // The next check is not held by the stuck one; the deadline also counts the signature.
    fixture.serveSigned(feedJSON(newerVersion()));
    fixture.server.setTrickling(u"/feed.json.sig"_s, 1000, 2s);
    QVERIFY(fixture.check());
    QCOMPARE(fixture.finished.last().reason, u"The update check did not finish in time."_s);
    // Replaces the trickling signature with a prompt one, to show that a check succeeds after two
    // that ran out of time.
    fixture.serveSigned(feedJSON(newerVersion()));
    QVERIFY(fixture.check());
    QCOMPARE(fixture.finished.last().status, UpdateCheckResult::Status::UpdateAvailable);
}

void TestUpdater::redirectLoopIsReported_data()
{
    // Each path redirects to the next; the last one serves the feed.
    QTest::addColumn<QStringList>("chain");
    // Two equal entries make a path that redirects to itself.
    QTest::newRow("feed to itself") << QStringList{u"/feed.json"_s, u"/feed.json"_s};
    QTest::newRow("signature to itself") << QStringList{u"/feed.json.sig"_s, u"/feed.json.sig"_s};
    QTest::newRow("back and forth") << QStringList{u"/feed.json"_s, u"/b"_s, u"/feed.json"_s};
    // Seven paths make six redirects, one more than the five that are followed. No path repeats,
    // so this row tests the count and not the loop.
    QTest::newRow("six hops") << QStringList{u"/feed.json"_s, u"/1"_s, u"/2"_s, u"/3"_s,
                                             u"/4"_s,         u"/5"_s, u"/6"_s};
}

void TestUpdater::redirectLoopIsReported()
{
    QFETCH(QStringList, chain);
    ControllerFixture fixture;
    const QByteArray document = feedJSON(newerVersion());
    fixture.serveSigned(document);
    // The order matters: the last path first gets the document, then the redirects are laid over
    // it. In a loop the last path is also an earlier one, so its redirect wins. With six hops /6
    // keeps the document, and the check would succeed if there were no limit.
    fixture.server.setResponse(chain.last(), LocalHttpServer::ok(document));
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        fixture.server.setResponse(
            chain.at(i),
            LocalHttpServer::redirect(fixture.server.url(chain.at(i + 1)).toEncoded()));
    QVERIFY(fixture.check());
    QCOMPARE(fixture.finished.first().status, UpdateCheckResult::Status::Failed);
    QCOMPARE(fixture.finished.first().reason,
             u"The update server redirected in a loop (or more than five times)."_s);
}

void TestUpdater::unreachableServer()
{
    QTcpServer closed;
    // Listening without a port number makes the system pick a free one. Once the socket is closed
    // nothing listens there, so the connection is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QUrl url(u"http://127.0.0.1:%1/feed.json"_s.arg(closed.serverPort()));
    closed.close();
    UpdateController controller(url, TestSigningKey().publicKeyBase64(), {});
    const std::optional<UpdateCheckResult> result = runCheck(controller);
    QVERIFY(result);
    QCOMPARE(result->status, UpdateCheckResult::Status::Failed);
    // The text in the parentheses is left open, since it can differ between platforms. On failure
    // the whole reason is printed.
    QVERIFY2(result->reason.startsWith(u"The update server could not be reached ("_s),
             qPrintable(result->reason));
}

void TestUpdater::checksDoNotOverlap()
{
    ControllerFixture fixture;
    // With the version of the build a background check alone would present nothing. The one
    // presentation counted below can therefore come only from the manual requests that joined it.
    fixture.serveSigned(feedJSON(QStringLiteral(CORVANE_VERSION)));
    fixture.controller.setFirstCheckDelay(0ms);
    fixture.controller.startBackgroundChecks();
    // The check starts from the event loop even with a delay of zero, so the manual requests have
    // to wait until it is really running.
    QVERIFY(QTest::qWaitFor([&] { return fixture.controller.isChecking(); }));
    // A manual ask joins the running background check and makes it present its outcome.
    fixture.controller.checkForUpdates();
    fixture.controller.checkForUpdates();
    QVERIFY(fixture.waitForChecks(1));
    // Leaves time for a second check to show itself, had one been queued behind the first.
    QTest::qWait(50);
    QCOMPARE(fixture.finished.size(), 1);
    QCOMPARE(fixture.presented.size(), 1);
    QCOMPARE(fixture.presented.first().status, UpdateCheckResult::Status::UpToDate);
    QCOMPARE(fixture.server.requestCount(u"/feed.json"_s), 1);
}

void TestUpdater::backgroundChecksAnnounceOnlyNewer_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("announced");
    QTest::newRow("newer") << newerVersion() << true;
    QTest::newRow("same") << QStringLiteral(CORVANE_VERSION) << false;
}

void TestUpdater::backgroundChecksAnnounceOnlyNewer()
{
    QFETCH(QString, version);
    QFETCH(bool, announced);
    ControllerFixture fixture;
    fixture.serveSigned(feedJSON(version));
    fixture.controller.setFirstCheckDelay(0ms);
    // Short enough for repeats within the test. The first check follows the first delay and the
    // later ones this interval.
    fixture.controller.setCheckInterval(20ms);
    fixture.controller.startBackgroundChecks();
    // The schedule repeats.
    QVERIFY(fixture.waitForChecks(3));
    // For a newer release this asks for at least one presentation and leaves open how often it is
    // repeated; otherwise there must be none.
    QCOMPARE(fixture.presented.isEmpty(), !announced);
    // std::as_const keeps the range loop from detaching the list.
    for (const UpdateCheckResult& result : std::as_const(fixture.presented))
        QCOMPARE(result.status, UpdateCheckResult::Status::UpdateAvailable);
}

void TestUpdater::dialogForNewRelease()
{
    UpdateCheckResult result;
    result.status = UpdateCheckResult::Status::UpdateAvailable;
    result.currentVersion = QVersionNumber(0, 1, 0);
    // The values go by position: version, release page, notes, date.
    result.release = {QVersionNumber(0, 2), QUrl(u"https://corvane.org/r/2"_s),
                      u"<b>Bold</b> claims"_s, QDate(2025, 3, 1)};
    QList<QUrl> opened;
    UpdateDialog dialog(result);
    QObject::connect(&dialog, &UpdateDialog::releasePageRequested, &dialog,
                     [&](const QUrl& url) { opened.append(url); });
    QCOMPARE(dialog.findChild<QLabel*>(u"title"_s)->text(), u"Corvane 0.2 is available"_s);
    QCOMPARE(dialog.findChild<QLabel*>(u"message"_s)->text(),
             u"It was released on 2025-03-01. You have Corvane 0.1.0."_s);
    // The message has to be plain text, so that markup in a value would be shown and not
    // interpreted. The notes below are held to the same rule: the <b> tags stay visible.
    QCOMPARE(dialog.findChild<QLabel*>(u"message"_s)->textFormat(), Qt::PlainText);
    QCOMPARE(dialog.findChild<QPlainTextEdit*>(u"notes"_s)->toPlainText(), u"<b>Bold</b> claims"_s);
    dialog.show();
    dialog.findChild<QPushButton*>(u"openReleasePage"_s)->click();
    QCOMPARE(opened, QList<QUrl>{QUrl(u"https://corvane.org/r/2"_s)});
    // The button does two things: it emits the address to open, which the dialog does not open
    // itself here, and it closes the dialog as accepted.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestUpdater::dialogForOtherOutcomes_data()
{
    // The status travels as an int and is cast back to the enumeration in the test.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("up to date") << int(UpdateCheckResult::Status::UpToDate)
                                << u"Corvane is up to date"_s
                                << u"Corvane 0.1.0 is the newest version."_s;
    QTest::newRow("failed") << int(UpdateCheckResult::Status::Failed)
                            << u"Could not check for updates"_s
                            << u"The update feed is not signed."_s;
}

void TestUpdater::dialogForOtherOutcomes()
{
    QFETCH(int, status);
    QFETCH(QString, title);
    QFETCH(QString, message);
    UpdateCheckResult result;
    result.status = UpdateCheckResult::Status(status);
    result.currentVersion = QVersionNumber(0, 1, 0);
    // Set for both rows, so the "up to date" row also shows that a reason is ignored unless the
    // check failed.
    result.reason = u"The update feed is not signed."_s;
    const UpdateDialog dialog(result, {});
    QCOMPARE(dialog.findChild<QLabel*>(u"title"_s)->text(), title);
    QCOMPARE(dialog.findChild<QLabel*>(u"message"_s)->text(), message);
    // Without a release there is no page to open and there are no notes, so these widgets must not
    // exist at all, not merely be hidden.
    QVERIFY(!dialog.findChild<QPushButton*>(u"openReleasePage"_s));
    QVERIFY(!dialog.findChild<QPlainTextEdit*>(u"notes"_s));
}

// Supplies main() with the application object that the dialogs need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
