// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeWorkspace.h"
#include "model/SettingsFile.h"
#include "model/Store.h"
#include "XdgFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Settings that are never lost: the corvane program writing corvane.conf from several processes at
// once, into a folder that cannot take the write, over a damaged file, and killed mid-write.
// Each case runs in a fresh throw-away XDG tree with browsers "a" and "b" and no session bus.
class TestSettingsEndToEnd final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every test function and every data row, so no row
    // sees files left by another.
    void init();
    void cleanup() { m_xdg.reset(); }
    void parallelWritersKeepEveryRule();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
    void readingNeverWrites_data();
    void readingNeverWrites();
    void damagedFileIsKeptBeforeTheFirstWrite_data();
    void damagedFileIsKeptBeforeTheFirstWrite();
    void readableFileIsNotKept_data();
    void readableFileIsNotKept();
    void killedWriterLeavesAWholeFile();
    void ruleSharingAnIdIsTheOneNamed();
    void runningStoreTakesInWhatOthersWrote();

private:
    // What one finished run left behind. A status of -1 stands for a run that didn't start or
    // didn't end in time, and no output is kept for it.
    struct Outcome {
        int status;
        QString out;
        QString err;
    };
    Outcome corvane(const QStringList& arguments) const;
    // Returns without waiting, and the process has no parent: the caller owns it and has to put it
    // in a smart pointer.
    QProcess* start(const QStringList& arguments) const;
    QString settingsPath() const { return m_xdg->configHome() + u"/corvane/corvane.conf"_s; }
    QStringList storedDomains() const;

    std::unique_ptr<XdgFixture> m_xdg;
};

void TestSettingsEndToEnd::init()
{
    m_xdg = std::make_unique<XdgFixture>();
    QVERIFY(m_xdg->isValid());
    m_xdg->addBrowser(u"a"_s, u"Alpha"_s);
    m_xdg->addBrowser(u"b"_s, u"Beta"_s);
    // Comes after both browsers were added, so that the update covers them.
    m_xdg->updateDatabase();
}

QProcess* TestSettingsEndToEnd::start(const QStringList& arguments) const
{
    auto* process = new QProcess();
    // Set before start(), since a child takes its environment when it is launched. This is what
    // sends the program to the throw-away tree and not to the user's own settings.
    process->setProcessEnvironment(m_xdg->environment());
    process->start(QStringLiteral(CORVANE_PROGRAM), arguments);
    return process;
}

TestSettingsEndToEnd::Outcome TestSettingsEndToEnd::corvane(const QStringList& arguments) const
{
    // If the wait below gives up, leaving the function destroys the QProcess, which kills a
    // program that is still running.
    const std::unique_ptr<QProcess> process(start(arguments));
    if (!process->waitForFinished(60000))
        return {-1, {}, {}};
    return {process->exitCode(), QString::fromUtf8(process->readAllStandardOutput()),
            QString::fromUtf8(process->readAllStandardError())};
}

QStringList TestSettingsEndToEnd::storedDomains() const
{
    // Reads the file itself instead of asking the program, so the tests see what is on disk. A
    // missing rule list counts as an empty one.
    const StoredSettings stored = SettingsFile(settingsPath()).read();
    QStringList domains;
    for (const SiteRule& rule : stored.siteRules.value_or(QList<SiteRule>()))
        domains.append(rule.domain());
    // Writers running at once finish in no fixed order, so callers compare sorted lists.
    domains.sort();
    return domains;
}

void TestSettingsEndToEnd::parallelWritersKeepEveryRule()
{
    // Each writer reads the list when it starts; without the lock most edits were lost.
    constexpr int kWriters = 50;
    // All fifty are started before one of them is waited for, which makes them compete for the
    // file.
    std::vector<std::unique_ptr<QProcess>> writers;
    QStringList expected;
    for (int i = 0; i < kWriters; ++i) {
        // Pads the number to two digits, so 7 gives s07.example. Each writer adds a domain of its
        // own, and a lost edit shows up as a missing name.
        const QString domain = u"s%1.example"_s.arg(i, 2, 10, QChar(u'0'));
        expected.append(domain);
        writers.emplace_back(start({u"site"_s, u"add"_s, domain, i % 2 ? u"a"_s : u"b"_s}));
    }
    // The window's edits, in the instance's Store, while they run.
    FakeWorkspace workspace;
    workspace.completeOnOtherThread = false;
    workspace.addBrowser(u"a"_s, u"Alpha"_s);
    // Opens the very file the child processes write, so this Store is one more competitor, inside
    // the test process.
    QSettings settings(settingsPath(), QSettings::IniFormat);
    Store store(workspace, settings);
    store.followSettingsFile();
    for (int i = 0; i < 10; ++i) {
        const QString domain = u"window%1.example"_s.arg(i);
        expected.append(domain);
        QVERIFY(store.addSiteRule(domain, u"a"_s));
        // Waiting runs the event loop, which gives the Store a chance to notice changes to the
        // file between its own edits, and spreads those edits over the time the writers run.
        QTest::qWait(5);
    }
    expected.sort();
    for (const auto& writer : writers) {
        // waitForFinished() returns false for a process that has already ended, and some may have
        // ended during the waits above. The state is checked first so that those don't count as
        // failures.
        QVERIFY(writer->state() == QProcess::NotRunning || writer->waitForFinished(60000));
        QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
    }
    // Fifty domains from the writers and ten from the Store: each edit reported as done must be in
    // the file.
    QCOMPARE(storedDomains(), expected);
    const StoredSettings stored = SettingsFile(settingsPath()).read();
    QVERIFY(!stored.damaged);
}

void TestSettingsEndToEnd::failedSaveIsReported_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("folder is a plain file") << u"file"_s;
    QTest::newRow("folder cannot be written") << u"read-only"_s;
    QTest::newRow("disk full") << u"full"_s;
}

void TestSettingsEndToEnd::failedSaveIsReported()
{
    QFETCH(QString, obstacle);
    // Stores one rule before the obstacle goes up, so there is an earlier file that the failed
    // save could spoil.
    QVERIFY(corvane({u"site"_s, u"add"_s, u"kept.example"_s, u"a"_s}).status == 0);
    const QString folder = m_xdg->configHome() + u"/corvane"_s;
    const QByteArray before = m_xdg->configFile(u"corvane/corvane.conf"_s);
    // The script copies the settings into a 64 KiB tmpfs, and dd asks for 256 KiB to be sure of
    // filling it, hence the "|| true". It then binds that tmpfs over the settings folder. "set +e"
    // lets the program fail and its status be noted. The file is copied out at the end because the
    // mount is visible only inside the namespace.
    if (obstacle == u"full"_s) {
        // A small file system of its own, filled up, in a mount namespace of the writer's own.
        const QString script =
            uR"(set -e; d="$1/full"; mkdir "$d"; mount -t tmpfs -o size=64k tmpfs "$d"
cp "$2/corvane.conf" "$d/"; dd if=/dev/zero of="$d/filler" bs=1k count=256 2>/dev/null || true
mount --bind "$d" "$2"; set +e; "$3" site add lost.example b >"$1/out" 2>"$1/err"
echo $? >"$1/status"; cp "$2/corvane.conf" "$1/after.conf")"_s;
        QProcess shell;
        shell.setProcessEnvironment(m_xdg->environment());
        // The second "sh" becomes $0 of the script. The root of the tree, the settings folder and
        // the program follow as $1, $2 and $3.
        shell.start(u"unshare"_s, {u"-m"_s, u"sh"_s, u"-c"_s, script, u"sh"_s, m_xdg->root(),
                                   folder, QStringLiteral(CORVANE_PROGRAM)});
        // Until the program runs, "set -e" ends the script at the first step that fails, so a
        // machine that doesn't allow such mounts gives a non-zero exit and the row is skipped.
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0)
            QSKIP("needs a mount namespace of its own (unshare -m, mount)");
        // A file that can't be opened reads as empty, so a missing status fails the comparison
        // with "3" below.
        const auto read = [&](const QString& name) {
            QFile file(m_xdg->root() + u'/' + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QCOMPARE(read(u"status"_s).trimmed(), "3"_ba);
        QCOMPARE(read(u"out"_s), QByteArray());
        QVERIFY2(read(u"err"_s).startsWith("corvane: "), read(u"err"_s).constData());
        QCOMPARE(read(u"after.conf"_s), before); // the old file, whole
        return;
    }
    if (obstacle == u"file"_s) {
        // Puts a plain file where the settings folder belongs, so no path below it can be created.
        QVERIFY(QDir(folder).removeRecursively());
        QFile plain(folder);
        QVERIFY(plain.open(QIODevice::WriteOnly));
    } else {
        // Permission bits don't hold root back, so the save would succeed and the row would test
        // nothing.
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    const Outcome outcome = corvane({u"site"_s, u"add"_s, u"lost.example"_s, u"b"_s});
    // Permissions are given back before the first check. A failing check returns at once, and the
    // folder would then stay read-only when the tree is to be removed.
    if (obstacle != u"file"_s)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(outcome.status, 3);
    QCOMPARE(outcome.out, QString()); // no domain printed: nothing was stored
    QVERIFY2(outcome.err.startsWith(u"corvane: "_s), qPrintable(outcome.err));
    // Exactly one message: the failure must not be reported once by the code that saves and again
    // by the command.
    QCOMPARE(outcome.err.count(u"corvane: "_s), 1);
    // In the plain file row the old settings were deleted to make room for the obstacle, so there
    // is nothing to compare.
    if (obstacle != u"file"_s)
        QCOMPARE(m_xdg->configFile(u"corvane/corvane.conf"_s), before);
}

void TestSettingsEndToEnd::readingNeverWrites_data()
{
    QTest::addColumn<QByteArray>("text");
    // The quotes within the JSON are escaped and so don't close the one before b. The default
    // browser's value runs on through the siteRules line, and that key is lost.
    QTest::newRow("unclosed quote swallows the next line")
        << "[General]\ndefaultBrowserID=\"b\nsiteRules=@ByteArray([{\\\"browserID\\\":\\\"a\\\","
           "\\\"domain\\\":\\\"x.example\\\",\\\"id\\\":\\\"8E3A1F4C-2B7D-4E9A-9C1B-1D2E3F4A5B6C\\\"}])\n"_ba;
    QTest::newRow("key twice")
        << "[General]\nsiteRules=@ByteArray([])\nsiteRules=@ByteArray(not json)\n"_ba;
    // A file with nothing wrong in it must be left alone just the same, for instance without being
    // rewritten in the library's own layout.
    QTest::newRow("readable") << "[General]\ndefaultBrowserID=b\n"_ba;
}

void TestSettingsEndToEnd::readingNeverWrites()
{
    QFETCH(QByteArray, text);
    m_xdg->setConfigFile(u"corvane/corvane.conf"_s, text);
    // These commands only read, and each has to succeed on a damaged file too, making do with what
    // can be read from it.
    for (const QStringList& command :
         {QStringList{u"site"_s, u"list"_s}, QStringList{u"app"_s, u"list"_s},
          QStringList{u"default"_s}, QStringList{u"route"_s, u"https://x.example/"_s},
          QStringList{u"browsers"_s}})
        QCOMPARE(corvane(command).status, 0);
    // Corvane is not the default browser here.
    QCOMPARE(corvane({u"status"_s, u"--verbose"_s}).status, 1);
    // Compared byte for byte after all the commands, so even a rewrite that means the same would
    // fail.
    QCOMPARE(m_xdg->configFile(u"corvane/corvane.conf"_s), text);
}

void TestSettingsEndToEnd::damagedFileIsKeptBeforeTheFirstWrite_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QString>("defaultBrowser"); // after the first edit
    // The default the quote swallows the next line into is no browser ID: the edit writes the
    // one chosen in its place.
    QTest::newRow("an unclosed quote")
        << "[General]\ndefaultBrowserID=\"b\nappRules=@ByteArray([])\n"_ba << u"a"_s;
    // The file holds a backslash and a t, which the settings library reads as a tab. An ID can't
    // contain a control character, so the default falls back to "a".
    QTest::newRow("a default with a tab")
        << "[General]\ndefaultBrowserID=fire\\tfox\n"_ba << u"a"_s;
    // Unreadable as a whole: the edit makes a fresh file of what could be read.
    QTest::newRow("4 KiB of zeros") << QByteArray(4096, '\0') << u"a"_s;
    // The heading lacks its closing bracket and the rules aren't JSON, yet the default "b" is
    // still legible and has to survive the edit.
    QTest::newRow("a broken heading")
        << "[General\ndefaultBrowserID=b\nsiteRules=@ByteArray(not json)\n"_ba << u"b"_s;
}

void TestSettingsEndToEnd::damagedFileIsKeptBeforeTheFirstWrite()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QString, defaultBrowser);
    m_xdg->setConfigFile(u"corvane/corvane.conf"_s, damaged);
    const Outcome outcome = corvane({u"site"_s, u"add"_s, u"new.example"_s, u"a"_s});
    QCOMPARE(outcome.status, 0);
    const QDir folder(m_xdg->configHome() + u"/corvane"_s);
    // The copy's name has a varying end, so it is found by pattern. Exactly one match is expected
    // after one edit.
    const QStringList kept = folder.entryList({u"corvane.conf.unreadable-*"_s}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QFile copy(folder.filePath(kept.first()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy must hold the damaged bytes unchanged, since it is all the user has left to recover
    // rules from.
    QCOMPARE(copy.readAll(), damaged);
    QVERIFY2(outcome.err.contains(kept.first()), qPrintable(outcome.err)); // and logged
    QCOMPARE(storedDomains(), QStringList{u"new.example"_s});
    // A file without a default counts as "a" here. The row that expects "b" can pass only if that
    // value was really saved.
    QCOMPARE(SettingsFile(settingsPath()).read().defaultBrowserId.value_or(u"a"_s), defaultBrowser);
    // The next edit finds a readable file and keeps no further copy.
    QCOMPARE(corvane({u"site"_s, u"add"_s, u"two.example"_s, u"a"_s}).status, 0);
    QCOMPARE(folder.entryList({u"corvane.conf.unreadable-*"_s}, QDir::Files).size(), 1);
    QCOMPARE(storedDomains(), (QStringList{u"new.example"_s, u"two.example"_s}));
}

void TestSettingsEndToEnd::readableFileIsNotKept_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("Corvane's own keys") << "[General]\ndefaultBrowserID=b\n"_ba;
    // QSettings writes the space in this key as a percent escape, so after the first edit the file
    // spells the key differently from the text given here.
    QTest::newRow("a key the settings library writes escaped")
        << "[General]\ndefaultBrowserID=b\nmy note=kept\n"_ba;
    // Here the key has letters outside ASCII, which the library also writes as percent escapes,
    // and it sits outside the General group.
    QTest::newRow("a key in a group of its own") << "[General]\ndefaultBrowserID=b\n[Notes]\n"
                                                    "\u00e9t\u00e9=kept\n"_ba;
}

// A file with nothing unreadable in it is not copied, before the first edit or after it, however
// the settings library spells its keys when it writes them.
void TestSettingsEndToEnd::readableFileIsNotKept()
{
    QFETCH(QByteArray, text);
    m_xdg->setConfigFile(u"corvane/corvane.conf"_s, text);
    QVERIFY(!SettingsFile(settingsPath()).read().damaged);
    // Two edits are needed: the first finds the text as a person typed it, the second finds it as
    // the library wrote it back.
    for (const QString& domain : {u"one.example"_s, u"two.example"_s}) {
        const Outcome outcome = corvane({u"site"_s, u"add"_s, domain, u"a"_s});
        QCOMPARE(outcome.status, 0);
        QVERIFY2(!outcome.err.contains(u"unreadable"_s), qPrintable(outcome.err));
        QVERIFY(!SettingsFile(settingsPath()).read().damaged);
    }
    const QDir folder(m_xdg->configHome() + u"/corvane"_s);
    QCOMPARE(folder.entryList({u"corvane.conf.unreadable-*"_s}, QDir::Files), QStringList());
    QCOMPARE(storedDomains(), (QStringList{u"one.example"_s, u"two.example"_s}));
}

void TestSettingsEndToEnd::killedWriterLeavesAWholeFile()
{
    QCOMPARE(corvane({u"site"_s, u"add"_s, u"first.example"_s, u"a"_s}).status, 0);
    QRandomGenerator random(20261231);
    for (int i = 0; i < 40; ++i) {
        const std::unique_ptr<QProcess> writer(
            start({u"site"_s, u"add"_s, u"w%1.example"_s.arg(i), u"b"_s}));
        // Without this wait the kill could come before the program runs at all, and the round
        // would test nothing.
        QVERIFY(writer->waitForStarted());
        // Waits 0 to 59 ms, so over the forty rounds the kill can land before, during or after the
        // write. The seed is fixed, but the timing of the processes still varies.
        QTest::qWait(int(random.bounded(60)));
        writer->kill();
        // Waits for the process to be gone before the file is read. The result isn't checked,
        // since the writer may have finished before the kill.
        writer->waitForFinished();
        const StoredSettings stored = SettingsFile(settingsPath()).read();
        QVERIFY2(!stored.damaged, qPrintable(u"after kill %1"_s.arg(i)));
        QVERIFY(stored.siteRules);
        // Whether the killed writer's own rule got in is left open. What must hold is that the
        // rule stored before the first kill is still there.
        QVERIFY(storedDomains().contains(u"first.example"_s));
    }
}

void TestSettingsEndToEnd::ruleSharingAnIdIsTheOneNamed()
{
    // A hand edit or a merge can leave two rules with one id.
    const QByteArray rules =
        R"([{"browserID":"a","domain":"one.example","id":"8E3A1F4C-2B7D-4E9A-9C1B-1D2E3F4A5B6C"},)"
        R"({"browserID":"a","domain":"two.example","id":"8E3A1F4C-2B7D-4E9A-9C1B-1D2E3F4A5B6C"}])"_ba;
    QSettings seed(settingsPath(), QSettings::IniFormat);
    seed.setValue(u"siteRules"_s, rules);
    // QSettings may hold a change back and write it later. The program started next reads the
    // file, so the rules must be on disk by then.
    seed.sync();
    QCOMPARE(corvane({u"site"_s, u"set"_s, u"two.example"_s, u"b"_s}).status, 0);
    // Only two.example moved to "b". Had the rule been looked up by the shared id, one.example
    // could have been changed in its place.
    QCOMPARE(corvane({u"site"_s, u"list"_s}).out, u"one.example\ta\ntwo.example\tb\n"_s);
    // Removing is the same test for deletion: taking out every rule with that id would leave the
    // list empty.
    QCOMPARE(corvane({u"site"_s, u"remove"_s, u"one.example"_s}).status, 0);
    QCOMPARE(corvane({u"site"_s, u"list"_s}).out, u"two.example\tb\n"_s);
}

void TestSettingsEndToEnd::runningStoreTakesInWhatOthersWrote()
{
    // The instance's Store, and a command line that cannot reach it (another bus, ssh, cron).
    FakeWorkspace workspace;
    workspace.completeOnOtherThread = false;
    workspace.addBrowser(u"a"_s, u"Alpha"_s);
    workspace.addBrowser(u"b"_s, u"Beta"_s);
    QSettings settings(settingsPath(), QSettings::IniFormat);
    Store store(workspace, settings);
    // From here on the Store watches its file. Without this call it would have no cause to publish
    // a change another process made.
    store.followSettingsFile();
    QVERIFY(store.addSiteRule(u"own.example"_s, u"a"_s));

    QCOMPARE(corvane({u"site"_s, u"add"_s, u"other.example"_s, u"b"_s}).status, 0);
    // Asks the Store anew at each call, which the repeated comparison below relies on. The order
    // is that of the Store, not sorted as in storedDomains().
    const auto domains = [&] {
        QStringList list;
        for (const SiteRule& rule : store.siteRules())
            list.append(rule.domain());
        return list;
    };
    // Published as it happens, before any edit of its own.
    QTRY_COMPARE_WITH_TIMEOUT(domains(), (QStringList{u"own.example"_s, u"other.example"_s}),
                              10000);

    QCOMPARE(corvane({u"site"_s, u"add"_s, u"third.example"_s, u"b"_s}).status, 0);
    // No event loop runs between the command above and this edit, so the Store may not have been
    // told of third.example yet. It has to read the file again before saving, or that rule would
    // be overwritten.
    QVERIFY(store.addSiteRule(u"fourth.example"_s, u"a"_s)); // made on top of the file as it is
    QCOMPARE(storedDomains(), (QStringList{u"fourth.example"_s, u"other.example"_s,
                                           u"own.example"_s, u"third.example"_s}));
}

// Runs without a display, but with the event loop of a QCoreApplication, which the waits and the
// file watching above depend on.
QTEST_GUILESS_MAIN(TestSettingsEndToEnd)
#include "tst_settings_e2e.moc"
