// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkClaim.h"
#include "intake/LinkForwarder.h"
#include "intake/LinkJournal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// What an instance finds of the requests an earlier one journaled: the links of one that ended a
// moment ago, whose browsers had not all started, are its own to open; nothing else is.
class TestLinkJournal final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void adoptsOnlyWhatAnEndedInstanceLeft_data();
    void adoptsOnlyWhatAnEndedInstanceLeft();
    void finishedJournalGoes();
    void garbageIsPassedOver_data();
    void garbageIsPassedOver();

private:
    // Builds the path by hand, because the tests read and overwrite the file itself. It has to
    // match the place where LinkJournal keeps its journals under XDG_RUNTIME_DIR.
    QString journalFile(const std::string& name) const
    {
        return m_runtime.path() + u"/corvane-claims/"_s + QString::fromStdString(name) +
               u".journal"_s;
    }
    // Rewrites the journal's header: its process, that process's start time, when it was written.
    void setHeader(const std::string& name, qint64 pid, quint64 started, qint64 writtenAt) const;

    // Shared by all tests and data rows of the run, so init() has to empty the claims folder in
    // it.
    QTemporaryDir m_runtime;
};

// Qt Test runs this before each test function and again before each data row, so a row finds no
// journal or claim of the row before it.
void TestLinkJournal::init()
{
    QVERIFY(m_runtime.isValid());
    QVERIFY(QFile::setPermissions(m_runtime.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QDir(m_runtime.path() + u"/corvane-claims"_s).removeRecursively();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

// Keeps the format line and the links as LinkJournal::write() left them and replaces only the
// second line. A failed check returns from this helper alone, so callers have to ask whether the
// test has failed.
void TestLinkJournal::setHeader(const std::string& name, qint64 pid, quint64 started,
                                qint64 writtenAt) const
{
    QFile file(journalFile(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const qsizetype first = text.indexOf('\n');
    const qsizetype second = text.indexOf('\n', first + 1);
    const QByteArray header = QByteArray::number(pid) + ' ' + QByteArray::number(started) + ' ' +
                              QByteArray::number(writtenAt);
    // With "corvane-journal 1\n1 1 1\n", first is 17 and second is 23, so the 5 characters from 18
    // on are replaced. Later line breaks, such as the one inside a link, are not touched.
    text.replace(first + 1, second - first - 1, header);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

void TestLinkJournal::adoptsOnlyWhatAnEndedInstanceLeft_data()
{
    QTest::addColumn<QString>("owner"); // "ended", "reused" (its ID given to another), "live"
    QTest::addColumn<qint64>("ageMs");  // how long ago the links were accepted
    QTest::addColumn<int>("started");   // links whose browsers started before it ended
    QTest::addColumn<bool>("adopted");

    QTest::newRow("ended a moment ago") << u"ended"_s << qint64(100) << 1 << true;
    // The ID is this test's own, so a process with it does run; only the start time tells that it
    // is not the one that wrote the journal.
    QTest::newRow("ended, its ID now another process's") << u"reused"_s << qint64(100) << 0 << true;
    QTest::newRow("ended, older than the bound")
        << u"ended"_s << LinkJournal::kMaxAgeMs + 1000 << 1 << false;
    QTest::newRow("ended with every browser started") << u"ended"_s << qint64(100) << 3 << false;
    QTest::newRow("still running") << u"live"_s << qint64(100) << 0 << false;
}

void TestLinkJournal::adoptsOnlyWhatAnEndedInstanceLeft()
{
    QFETCH(QString, owner);
    QFETCH(qint64, ageMs);
    QFETCH(int, started);
    QFETCH(bool, adopted);

    // A line break and a non-ASCII letter inside links show that the journal gives texts back
    // exactly.
    const QStringList links{u"https://a.example/"_s, u"https://b.example/\n"_s,
                            u"https://c.example/ü"_s};
    const std::optional<std::string> name = LinkJournal::write(links);
    QVERIFY(name);
    // A taken claim stands for a link whose browser started: with started at 1, link 0 is taken
    // and links 1 and 2 stay open.
    for (int index = 0; index < started; ++index)
        QVERIFY(LinkClaim::take(*name, std::size_t(index)));

    QProcess ended;
    ended.start(u"/bin/true"_s, {});
    QVERIFY(ended.waitForStarted());
    // Read while the process is still known to QProcess, which reports 0 once it has finished.
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const qint64 writtenAt = LinkForwarder::now() - ageMs;
    if (owner == u"ended"_s)
        setHeader(*name, endedPid, 1, writtenAt);
    else if (owner == u"reused"_s)
        setHeader(*name, ::getpid(), 1, writtenAt);
    if (QTest::currentTestFailed())
        return;

    // Starts at -1 so that a count of 0 below can only have been written by adoptLeft(). The row
    // past the bound has one of three links started and expects 2.
    qsizetype expired = -1;
    const QList<LinkJournal::Left> left = LinkJournal::adoptLeft(&expired);
    if (adopted) {
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().name, *name);
        // All the links come back, the already started one too; the claims tell which are still to
        // open.
        QCOMPARE(left.first().links, links);
        // Made this instance's: no other instance adopts it while this one lives.
        QVERIFY(LinkJournal::adoptLeft().isEmpty());
        QVERIFY(QFile::exists(journalFile(*name)));
    } else {
        QVERIFY(left.isEmpty());
    }
    // A live owner's journal stays although it is not adopted. The other rows that adopt nothing
    // lose theirs.
    const bool dropped = !adopted && owner != u"live"_s;
    // An old journal's unstarted links are counted for the log, and it goes with its claims.
    QCOMPARE(expired, ageMs > LinkJournal::kMaxAgeMs ? qsizetype(links.size() - started) : 0);
    QCOMPARE(QFile::exists(journalFile(*name)), !dropped);
    if (dropped) {
        for (qsizetype index = 0; index < links.size(); ++index)
            QVERIFY(!LinkClaim::isOpen(*name, std::size_t(index)));
    }
}

// finish() may be called after any link: it removes the journal only once all the claims, here 2,
// are taken.
void TestLinkJournal::finishedJournalGoes()
{
    const std::optional<std::string> name =
        LinkJournal::write({u"https://a.example/"_s, u"https://b.example/"_s});
    QVERIFY(name);
    QVERIFY(LinkClaim::take(*name, 0));
    LinkJournal::finish(*name, 2);
    QVERIFY(QFile::exists(journalFile(*name))); // one link's browser has not started
    QVERIFY(LinkClaim::take(*name, 1));
    LinkJournal::finish(*name, 2);
    QVERIFY(!QFile::exists(journalFile(*name)));
}

void TestLinkJournal::garbageIsPassedOver_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another format") << QByteArray("corvane-journal 9\n1 1 1\nhttps://x/\0", 29);
    QTest::newRow("header cut short") << QByteArray("corvane-journal 1\n1 1");
    QTest::newRow("no process") << QByteArray("corvane-journal 1\n0 1 1\nhttps://x/\0", 34);
    QTest::newRow("last link cut short") << QByteArray("corvane-journal 1\n1 1 1\nhttps://x/");
}

void TestLinkJournal::garbageIsPassedOver()
{
    QFETCH(QByteArray, text);
    // A real write first, so that the name has an open claim to check after its journal is
    // overwritten.
    const std::optional<std::string> name = LinkJournal::write({u"https://a.example/"_s});
    QVERIFY(name);
    QFile file(journalFile(*name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    // Closing flushes the text, so adoptLeft() reads the garbage and not an empty file.
    file.close();
    QVERIFY(LinkJournal::adoptLeft().isEmpty());
    // A dropped journal would also give an empty list, but its claims would be gone. The open
    // claim shows that this one was left alone.
    QVERIFY(LinkClaim::isOpen(*name, 0));
}

QTEST_GUILESS_MAIN(TestLinkJournal)
#include "tst_linkjournal.moc"
