// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopEntry.h"
#include "platform/ExecLine.h"
#include "platform/FreedesktopWorkspace.h"
#include "XdgFixture.h"

#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <gio/gdesktopappinfo.h>

#include <atomic>
#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

// Opening a link in a browser profile: the profile's arguments go into the entry's Exec line
// before the link, as words of their own that GIO passes on unchanged.
class TestProfileLaunch final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests; when a check in it fails, Qt Test skips them all.
    void initTestCase();
    void execLine_data();
    void execLine();
    void launchWithArguments_data();
    void launchWithArguments();
    void workspaceOpens_data();
    void workspaceOpens();
    void signalsThisProcessIgnoresAreTheBrowsersAgain();

private:
    // One tree serves every test and row, so entries and recorded launches add up over the run.
    XdgFixture m_xdg;
    // Numbers the entries, so that each launch test gets a name of its own. The tests expect
    // exactly one launch under that name, which a name used twice would break.
    int m_entries = 0;
};

void TestProfileLaunch::initTestCase()
{
    // Test mode sends QStandardPaths to locations set apart for tests, away from the user's own
    // settings and data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_xdg.isValid());
    m_xdg.apply();
}

void TestProfileLaunch::execLine_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // null: refused

    const QStringList chromium{u"--profile-directory=Profile 1"_s};
    QTest::newRow("before %U")
        << u"/usr/bin/google-chrome-stable %U"_s << chromium
        << u"/usr/bin/google-chrome-stable '--profile-directory=Profile 1' %U"_s;
    // Each argument is quoted by itself and they keep their order; what follows the link's field
    // code stays behind it.
    QTest::newRow("before %u, options kept")
        << u"firefox --new-window %u --extra"_s << QStringList{u"-P"_s, u"Work"_s}
        << u"firefox --new-window '-P' 'Work' %u --extra"_s;
    // Flatpak takes the words between "@@u" and "@@" for addresses to forward, so the arguments
    // have to go before the opening marker, not merely before %U.
    QTest::newRow("Flatpak: before the forwarded list")
        << u"/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=chrome "
           "--file-forwarding com.google.Chrome @@u %U @@"_s
        << chromium
        << u"/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=chrome "
           "--file-forwarding com.google.Chrome '--profile-directory=Profile 1' @@u %U @@"_s;
    QTest::newRow("Flatpak file list")
        << u"flatpak run org.mozilla.firefox @@ %F @@"_s << QStringList{u"-P"_s, u"Work"_s}
        << u"flatpak run org.mozilla.firefox '-P' 'Work' @@ %F @@"_s;
    // With no link to stand before, the arguments end the line, and the two trailing blanks become
    // a single separator.
    QTest::newRow("no field code: at the end")
        << u"browser --flag  "_s << chromium << u"browser --flag '--profile-directory=Profile 1'"_s;
    // The %U in double quotes, the '%u' in single quotes and the U after an escaped percent sign
    // are all passed over; the bare %U at the end is the link's place.
    QTest::newRow("field codes inside quotes or escaped are not the link")
        << u"sh -c \"exec app %U\" x '%u' %%U %U"_s << QStringList{u"-P"_s, u"A"_s}
        << u"sh -c \"exec app %U\" x '%u' %%U '-P' 'A' %U"_s;
    QTest::newRow("quoted program with a blank")
        << u"\"/opt/my browser/run\" %U"_s << chromium
        << u"\"/opt/my browser/run\" '--profile-directory=Profile 1' %U"_s;
    // An apostrophe closes the quotes, is written escaped and opens them again, so "it's" becomes
    // 'it'\''s'. Each percent sign is doubled, or GIO would expand the argument's %U into the
    // link; the shell characters mean nothing inside single quotes.
    QTest::newRow("quotes, % and shell characters in an argument")
        << u"browser %U"_s << QStringList{u"-P"_s, u"it's 100% $(me); `x` %U"_s}
        << u"browser '-P' 'it'\\''s 100%% $(me); `x` %%U' %U"_s;
    // Without the closing quote it is not settled where a word ends, so the line is refused rather
    // than guessed at.
    QTest::newRow("an open quote") << u"browser \"%U"_s << chromium << QString();
    QTest::newRow("an empty line") << u"   "_s << chromium << QString();
}

void TestProfileLaunch::execLine()
{
    QFETCH(QString, exec);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    const std::optional<QString> line = ExecLine::withArgumentsBeforeLink(exec, arguments);
    QCOMPARE(line.value_or(QString()), expected);
    // QString compares a null and an empty string as equal, so the line above would take an empty
    // result for a refusal; this check tells them apart.
    QCOMPARE(line.has_value(), !expected.isNull());
}

void TestProfileLaunch::launchWithArguments_data()
{
    QTest::addColumn<QString>("exec"); // $P: the entry's fake program
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected"); // $L: the link

    const QStringList chromium{u"--profile-directory=Profile 1"_s};
    // The quotes are gone on arrival: "--profile-directory=Profile 1" is one word, blank included.
    QTest::newRow("%U") << u"$P --flag %U"_s << QString() << chromium
                        << QStringList{u"--flag"_s, chromium.first(), u"$L"_s};
    // The markers arrive as ordinary words, since the entry's program here is a fake one that only
    // records what it gets.
    QTest::newRow("a Flatpak's forwarded list")
        << u"$P run --file-forwarding com.google.Chrome @@u %U @@"_s << QString() << chromium
        << QStringList{u"run"_s,
                       u"--file-forwarding"_s,
                       u"com.google.Chrome"_s,
                       chromium.first(),
                       u"@@u"_s,
                       u"$L"_s,
                       u"@@"_s};
    // Has to survive two steps unchanged: the quoting into the Exec line, and GIO's expanding and
    // splitting of that line.
    const QString odd = u"it's 100% $(touch x); `x` %U \\ \"q\""_s;
    QTest::newRow("shell and field-code characters")
        << u"$P %u"_s << QString() << QStringList{u"-P"_s, odd}
        << QStringList{u"-P"_s, odd, u"$L"_s};
    // Activation over D-Bus hands the application the link without reading Exec, which would lose
    // the arguments, so the copy has to start the program instead.
    QTest::newRow("a D-Bus activatable entry is run")
        << u"$P %U"_s << u"DBusActivatable=true"_s << QStringList{u"-P"_s, u"Work"_s}
        << QStringList{u"-P"_s, u"Work"_s, u"$L"_s};
}

// What the program of an entry copied with arguments receives when GIO launches it.
void TestProfileLaunch::launchWithArguments()
{
    QFETCH(QString, exec);
    QFETCH(QString, extra);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    const QString name = u"browser-"_s + QString::number(++m_entries);
    const QString program = m_xdg.program(name);
    // The replacement changes the fetched copy of exec, which is not needed in its first form
    // again.
    const QString path =
        m_xdg.addEntry(name, u"Name=Browser\nExec="_s + exec.replace(u"$P"_s, program) +
                                 (extra.isEmpty() ? QString() : u'\n' + extra));
    const std::optional<DesktopEntry> entry = DesktopEntry::atPath(path);
    QVERIFY(entry);
    const std::optional<DesktopEntry> copy = entry->withArguments(arguments);
    QVERIFY(copy);

    // Holds percent pairs, an ampersand and apostrophes, none of which may be expanded or split
    // once the link stands in the line.
    const QByteArray link = "https://example.com/a%20b?q=%25U&x='1'";
    // A zeroed node with its data set is a complete list of one, so nothing has to be freed. It
    // only points into the link's bytes, which therefore have to outlive the launch.
    GList uris{};
    uris.data = const_cast<char*>(link.constData());
    GError* error = nullptr;
    QVERIFY(g_app_info_launch_uris(G_APP_INFO(copy->info()), &uris, nullptr, &error));
    expected.replaceInStrings(u"$L"_s, QString::fromUtf8(link));
    // The launch returns without waiting for the program, so its record is polled for. Comparing
    // the whole list also shows that the program ran only once.
    QTRY_COMPARE_WITH_TIMEOUT(m_xdg.argumentsOf(name), QList<QStringList>{expected}, 10000);
}

void TestProfileLaunch::workspaceOpens_data()
{
    QTest::addColumn<QString>("exec"); // after the program; $F is the entry's file
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected"); // $L is the link, $F the entry's file
    const QStringList flagAndLink{u"--flag"_s, u"$L"_s};
    QTest::newRow("in a profile") << u"--flag %U"_s
                                  << QStringList{u"--profile-directory=Profile 1"_s}
                                  << QStringList{u"--flag"_s, u"--profile-directory=Profile 1"_s,
                                                 u"$L"_s};
    QTest::newRow("without one") << u"--flag %U"_s << QStringList() << flagAndLink;
    // The field codes expand as GIO expands them, whoever starts the program.
    QTest::newRow("name, file and percent")
        << u"--class %c %k 100%% %u"_s << QStringList()
        << QStringList{u"--class"_s, u"Browser"_s, u"$F"_s, u"100%"_s, u"$L"_s};
    // %i becomes two words, "--icon" and the value of the entry's Icon key.
    QTest::newRow("icon") << u"%i %u"_s << QStringList()
                          << QStringList{u"--icon"_s, u"web-browser"_s, u"$L"_s};
    // The code is replaced where it stands, without splitting the word around it.
    QTest::newRow("link inside a word")
        << u"--url=%u"_s << QStringList() << QStringList{u"--url=$L"_s};
    // The first link code takes the link. The second one and the deprecated %m and %v leave
    // nothing behind, not even empty words, so three words arrive.
    QTest::newRow("quoted words, a second link code, deprecated codes")
        << u"\"a b\" 'c d' %U %u %m %v"_s << QStringList()
        << QStringList{u"a b"_s, u"c d"_s, u"$L"_s};
}

// The workspace launches the entry's copy as it launches the entry: the arguments before the
// link, with the entry's file and the started process named to the process, the activation token
// passed on, no descriptor of Corvane's and no signal blocked.
void TestProfileLaunch::workspaceOpens()
{
    QFETCH(QString, exec);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    const QString name = u"browser-"_s + QString::number(++m_entries);
    const QString path =
        m_xdg.addEntry(name, u"Name=Browser\nIcon=web-browser\nStartupNotify=true\nExec="_s +
                                 m_xdg.program(name) + u' ' + exec);
    FreedesktopWorkspace workspace;
    // Shared with the callback, so that one arriving after a timed-out wait still writes to live
    // memory. Atomic, so that the test does not depend on which thread calls it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto failed = std::make_shared<std::atomic<bool>>(false);
    const QString link = u"https://example.com/?q=a%20b&c='d'"_s;
    workspace.open(link, QUrl::fromLocalFile(path), arguments, u"token-7"_s,
                   [done, failed](const Result<>& outcome) {
                       // Stored before done, so that whoever sees done set also reads the final
                       // outcome.
                       failed->store(!outcome);
                       done->store(true);
                   });
    QTRY_VERIFY_WITH_TIMEOUT(done->load(), 10000);
    QVERIFY(!failed->load());
    // The callback reports the start, which can come before the program has written its record,
    // hence a second wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_xdg.argumentsOf(name).size(), 1, 10000);
    // Replaces inside words as well, which the "--url=$L" row needs.
    expected.replaceInStrings(u"$L"_s, link);
    expected.replaceInStrings(u"$F"_s, path);
    QCOMPARE(m_xdg.argumentsOf(name).first(), expected);
    // Rows run one after another and this one's launch has been waited for, so the last record is
    // its own.
    const QJsonObject record = m_xdg.launches().last();
    QCOMPARE(record.value(u"GIO_LAUNCHED_DESKTOP_FILE"_s).toString(), path);
    // The program reports its own process id, so the variable has to name that very process and
    // not a helper that started it.
    QCOMPARE(record.value(u"GIO_LAUNCHED_DESKTOP_FILE_PID"_s).toString(),
             QString::number(record.value(u"pid"_s).toInteger()));
    QCOMPARE(record.value(u"XDG_ACTIVATION_TOKEN"_s).toString(), u"token-7"_s);
    QCOMPARE(record.value(u"DESKTOP_STARTUP_ID"_s).toString(), u"token-7"_s);
    // A record without this field reads as -1 and fails, rather than passing as zero descriptors.
    QCOMPARE(record.value(u"descriptors"_s).toInt(-1), 0);
    // The mask has one bit for each of 64 signals, in sixteen hexadecimal digits; all zeros means
    // that none is blocked.
    QCOMPARE(record.value(u"blocked"_s).toString(), u"0000000000000000"_s);
}

// The signals GLib sets back to their defaults for every program it starts are the browser's
// own again, even where this process ignores them (as under nohup); others stay as they are.
void TestProfileLaunch::signalsThisProcessIgnoresAreTheBrowsersAgain()
{
    const QList<int> reset{SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGCHLD};
    QList<std::pair<int, struct sigaction>> before;
    // SIGUSR1 is the counter-check: it is not in the list to be reset, and an ignored signal stays
    // ignored across exec, so the program should still ignore it.
    for (const int signal : reset + QList<int>{SIGUSR1}) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous {};
        QCOMPARE(::sigaction(signal, &ignore, &previous), 0);
        before.append(std::pair(signal, previous));
    }
    // Puts the earlier actions back on every way out from here, failed checks included, as they
    // hold for the whole test process.
    const auto restore = qScopeGuard([&] {
        for (const auto& [signal, action] : before)
            ::sigaction(signal, &action, nullptr);
    });
    const QString name = u"browser-"_s + QString::number(++m_entries);
    const QString path =
        m_xdg.addEntry(name, u"Name=Browser\nExec="_s + m_xdg.program(name) + u" %u"_s);
    FreedesktopWorkspace workspace;
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The outcome is not looked at here; the record the program leaves shows whether it started.
    workspace.open(u"https://example.com/"_s, QUrl::fromLocalFile(path), {}, QString(),
                   [done](const Result<>&) { done->store(true); });
    QTRY_VERIFY_WITH_TIMEOUT(done->load(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_xdg.argumentsOf(name).size(), 1, 10000);
    bool read = false;
    const qulonglong ignored =
        m_xdg.launches().last().value(u"ignored"_s).toString().toULongLong(&read, 16);
    // Text that is missing or not hexadecimal converts to 0, which would pass every check in the
    // loop below.
    QVERIFY(read);
    for (const int signal : reset)
        QVERIFY2(!(ignored & (1ULL << (signal - 1))), qPrintable(QString::number(signal)));
    QVERIFY(ignored & (1ULL << (SIGUSR1 - 1)));
}

// A core application is enough: it brings the event loop the timed waits run, and needs no
// display.
QTEST_GUILESS_MAIN(TestProfileLaunch)
#include "tst_profilelaunch.moc"
