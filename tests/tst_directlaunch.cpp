// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DirectLaunch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

using namespace Qt::StringLiterals;

// Starting a program without GIO, where it goes wrong before the program runs.
class TestDirectLaunch final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noProcessToBeHad_data();
    void noProcessToBeHad();
};

namespace {

// What a child of this test saw of a start made where it may not make a process.
enum Seen { kFailedClaimTaken = 10, kDeclined, kFailedClaimLeft, kStarted, kNoLimit };

} // namespace

void TestDirectLaunch::noProcessToBeHad_data()
{
    QTest::addColumn<bool>("claimGone"); // another took it
    QTest::addColumn<int>("seen");
    QTest::newRow("the claim ours") << false << int(kFailedClaimTaken);
    QTest::newRow("the claim taken already") << true << int(kDeclined);
}

// Where no process can be made (the user's process limit reached), the start fails as an exec
// that fails does: the claim is taken first, and a claim another took is no failure.
void TestDirectLaunch::noProcessToBeHad()
{
    QFETCH(bool, claimGone);
    QFETCH(int, seen);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Run as root, the limit binds only once the child is another user.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QByteArray claim = QFile::encodeName(dir.filePath(u"claim"_s));
    if (!claimGone) {
        QFile file(dir.filePath(u"claim"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const rlimit none{0, 0};
        if ((::getuid() == 0 && ::setuid(65534) != 0) || ::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(kNoLimit);
        const DirectLaunch::Command command{"/bin/true", {"true"}};
        const DirectLaunch::Started started = DirectLaunch::spawn(command, {}, claim.constData());
        if (started.pid > 0)
            ::_exit(kStarted);
        if (started.declined)
            ::_exit(kDeclined);
        ::_exit(::access(claim.constData(), F_OK) == 0 ? kFailedClaimLeft : kFailedClaimTaken);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoLimit)
        QSKIP("no process limit can be set here");
    QCOMPARE(WEXITSTATUS(status), seen);
    QVERIFY(!QFile::exists(dir.filePath(u"claim"_s)));
}

QTEST_GUILESS_MAIN(TestDirectLaunch)
#include "tst_directlaunch.moc"
