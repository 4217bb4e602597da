// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSizeLimit.h"
#include "platform/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

// What stands in the way of a write: nothing, a file where the folder must be, a full disk (a
// file size limit, which holds for root too).
enum class Fault { None, FolderIsAFile, DiskFull };
Q_DECLARE_METATYPE(Fault)

// The autostart entry, in a throw-away XDG config home.
class TestAutostart final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again before each data row, so no row sees
    // an entry that an earlier one left behind.
    void init();
    void path();
    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills the
    // table, then the test runs once per row.
    void writtenAndRemoved_data();
    void writtenAndRemoved();
    void enabledAsTheFileSays_data();
    void enabledAsTheFileSays();
    void failedWriteIsReported_data();
    void failedWriteIsReported();

private:
    void writeEntry(const QByteArray& text);

    // Owns the folder on disk: replacing or destroying the object deletes the folder and any entry
    // in it.
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestAutostart::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    // Must come before any use of AutostartEntry::path(), which is expected to follow the variable
    // as it is at each call; path() changes it halfway and relies on that.
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void TestAutostart::writeEntry(const QByteArray& text)
{
    // The temporary folder starts empty, and opening a file for writing does not create the
    // folders above it.
    QDir().mkpath(m_config->filePath(u"autostart"_s));
    QFile file(AutostartEntry::path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void TestAutostart::path()
{
    QCOMPARE(AutostartEntry::path(),
             m_config->path() + u"/autostart/org.corvane.Corvane.desktop"_s);
    // A relative XDG_CONFIG_HOME is ignored, as the base directory specification asks.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    // The relative value does not leak into other tests, since init() sets an absolute one again.
    QCOMPARE(AutostartEntry::path(),
             QDir::homePath() + u"/.config/autostart/org.corvane.Corvane.desktop"_s);
}

void TestAutostart::writtenAndRemoved_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("exec");
    QTest::newRow("installed") << u"/usr/libexec/corvane/corvane-app"_s
                               << QByteArray(
                                      "/usr/libexec/corvane/corvane-app --gapplication-service");
    QTest::newRow("path with a space")
        << u"/home/me/my builds/corvane-app"_s
        << QByteArray(R"("/home/me/my builds/corvane-app" --gapplication-service)");
    // In the raw string both backslashes are really in the file. Reading undoes two layers: the
    // key file's string escape turns \\$ into \$, then the Exec quoting turns that into $. The
    // doubled percent stands for a single one, as a lone % would start a field code.
    QTest::newRow("path with a dollar and a percent")
        << u"/opt/$x/100%/corvane-app"_s
        << QByteArray(R"("/opt/\\$x/100%%/corvane-app" --gapplication-service)");
}

void TestAutostart::writtenAndRemoved()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, exec);
    const AutostartEntry entry(program);
    QVERIFY(!entry.isEnabled());
    QVERIFY(entry.setEnabled(true));
    QVERIFY(entry.isEnabled());

    QFile file(AutostartEntry::path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QCOMPARE(text, AutostartEntry::text(program));
    // Whole lines are compared, because a plain search for "Exec=" would also match inside
    // "TryExec=".
    const QList<QByteArray> lines = text.split('\n');
    QVERIFY2(lines.contains("Exec=" + exec), text.constData());
    QVERIFY(lines.contains("Type=Application"));
    // TryExec holds the bare path, without quotes, escapes or doubled percent signs, so
    // /opt/$x/100%/corvane-app appears unchanged.
    QVERIFY(lines.contains("TryExec=" + program.toUtf8()));

    // The validator is optional: where it is not installed, this check is skipped and the test
    // goes on.
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {AutostartEntry::path()});
        QVERIFY(validate.waitForFinished());
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
    }

    // Written again over itself; then removed, twice.
    QVERIFY(entry.setEnabled(true));
    QVERIFY(entry.setEnabled(false));
    QVERIFY(!QFile::exists(AutostartEntry::path()));
    QVERIFY(!entry.isEnabled());
    // Removing an entry that is already gone counts as success.
    QVERIFY(entry.setEnabled(false));
}

void TestAutostart::enabledAsTheFileSays_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("enabled");
    // Ends in a newline and has a single group, so a line appended by a row becomes one more key
    // of [Desktop Entry].
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Corvane\nExec=corvane-app\n";
    QTest::newRow("an entry") << entry << true;
    QTest::newRow("hidden") << entry + "Hidden=true\n" << false;
    QTest::newRow("not hidden") << entry + "Hidden=false\n" << true;
    QTest::newRow("turned off in GNOME") << entry + "X-GNOME-Autostart-enabled=false\n" << false;
    QTest::newRow("turned on in GNOME") << entry + "X-GNOME-Autostart-enabled=true\n" << true;
    // The length is given because a nul would otherwise end the text: 17 bytes up to the newline,
    // then \0, \1 and the literal's own closing nul make 20.
    QTest::newRow("not a key file") << QByteArray("Exec=corvane-app\n\0\1", 20) << false;
    QTest::newRow("another group only") << QByteArray("[Other]\nExec=x\n") << false;
    // Apart from the 71680-byte comment this is the entry of the first row, so only its size can
    // make the answer false.
    QTest::newRow("too large") << entry + "Comment=" + QByteArray(70 * 1024, 'x') + '\n' << false;
}

void TestAutostart::enabledAsTheFileSays()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, enabled);
    writeEntry(text);
    // The program given here differs from the Exec value in the rows, yet an entry still counts as
    // enabled: the file decides, not a match of paths.
    QCOMPARE(AutostartEntry(u"/usr/libexec/corvane/corvane-app"_s).isEnabled(), enabled);
}

void TestAutostart::failedWriteIsReported_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("before");
    // Hidden=true makes this entry read as disabled, so isEnabled() at the end tells the outcomes
    // apart: true only if the new entry replaced it, false if it was kept.
    const QByteArray earlier =
        "[Desktop Entry]\nType=Application\nName=Corvane\nExec=corvane-app\nHidden=true\n";
    QTest::newRow("nothing in the way") << Fault::None << QByteArray();
    QTest::newRow("nothing in the way, over an entry") << Fault::None << earlier;
    QTest::newRow("folder taken by a file") << Fault::FolderIsAFile << QByteArray();
    QTest::newRow("disk full") << Fault::DiskFull << QByteArray();
    QTest::newRow("disk full, over an entry") << Fault::DiskFull << earlier;
}

void TestAutostart::failedWriteIsReported()
{
    QFETCH(Fault, fault);
    QFETCH(QByteArray, before);
    const QString folder = m_config->filePath(u"autostart"_s);
    if (!before.isEmpty())
        writeEntry(before);
    if (fault == Fault::FolderIsAFile) {
        // Opening for writing creates an empty file under the folder's name, so the folder cannot
        // be made.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString program = u"/usr/bin/corvane-app"_s;
    const AutostartEntry entry(program);
    // The lambda bounds the life of the limit: it is set after the earlier entry has been written
    // in full, and is gone before the checks below.
    const Result<> written = [&] {
        std::optional<FileSizeLimit> limit;
        if (fault == Fault::DiskFull)
            limit.emplace(16);
        return entry.setEnabled(true);
    }();

    const bool ok = fault == Fault::None;
    QCOMPARE(bool(written), ok);
    // The place that could not be written is named: the folder, or the entry.
    const QString place = fault == Fault::FolderIsAFile ? folder : AutostartEntry::path();
    QVERIFY2(ok || written.error().contains(place), qPrintable(written.error()));
    // The new entry whole, or the one before as it was, and nothing half-written beside it.
    const QByteArray expected = ok ? AutostartEntry::text(program) : before;
    QFile file(AutostartEntry::path());
    // A file that cannot be opened reads as empty, which matches the rows where no entry existed
    // before and the write failed.
    QCOMPARE(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), expected);
    // Hidden is included so that a leftover temporary file with a leading dot would show up. If
    // the folder is itself a file, the list is empty, as expected there.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             expected.isEmpty() ? QStringList() : QStringList{u"org.corvane.Corvane.desktop"_s});
    // What the tray menu's check mark shows.
    QCOMPARE(entry.isEnabled(), ok);
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
