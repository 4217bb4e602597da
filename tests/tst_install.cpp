// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramRun.h"
#include "SessionBus.h"
#include "XdgFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

// This build installed with `cmake --install --prefix` into a throw-away folder and run from
// there: the desktop finds it through XDG_DATA_DIRS and PATH, the session bus starts it from the
// activation file it installed.
class TestInstall final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void installedFiles();
    void stagedInstall();
    void linkThroughActivation();
    void runsWhereverTheTreeLies();

private:
    // `cmake --install` of this build with `arguments`, and DESTDIR when not empty.
    static ProgramRun install(const QStringList& arguments, const QString& destination = QString());
    // Every file under `root`, relative to it, sorted.
    static QStringList filesUnder(const QString& root);
    static QByteArray serviceExec(const QString& dataFolder);
    QString prefix() const { return m_dir.filePath(u"prefix"_s); }
    // The tree's environment with the installed data folder and programs first.
    QProcessEnvironment environment() const;

    QTemporaryDir m_dir;
    XdgFixture m_xdg;
    std::unique_ptr<SessionBus> m_bus;
};

ProgramRun TestInstall::install(const QStringList& arguments, const QString& destination)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DESTDIR"_s);
    if (!destination.isEmpty())
        environment.insert(u"DESTDIR"_s, destination);
    return ProgramRun::of(
        QStringLiteral(CORVANE_CMAKE),
        QStringList{u"--install"_s, QStringLiteral(CORVANE_BUILD_DIR)} + arguments, environment);
}

QStringList TestInstall::filesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QByteArray TestInstall::serviceExec(const QString& dataFolder)
{
    QFile file(dataFolder + u"/dbus-1/services/org.corvane.Corvane.service"_s);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return line.mid(5);
    }
    return QByteArray();
}

QProcessEnvironment TestInstall::environment() const
{
    QProcessEnvironment environment = m_bus ? m_bus->environment() : m_xdg.environment();
    environment.insert(u"XDG_DATA_DIRS"_s,
                       prefix() + u"/share:"_s + environment.value(u"XDG_DATA_DIRS"_s));
    environment.insert(u"PATH"_s, prefix() + u"/bin:"_s + environment.value(u"PATH"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // xdg-open asks the desktop's handler only inside a graphical session.
    environment.insert(u"DISPLAY"_s, u":99"_s);
    environment.remove(u"XDG_CURRENT_DESKTOP"_s);
    environment.remove(u"BROWSER"_s);
    return environment;
}

void TestInstall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_xdg.isValid());
    const ProgramRun installed = install({u"--prefix"_s, prefix()});
    QVERIFY2(installed.status == 0, qPrintable(installed.err));
}

void TestInstall::cleanupTestCase()
{
    if (!m_bus)
        return;
    if (const qint64 pid = m_bus->ownerOf(u"org.corvane.Corvane"_s)) {
        ::kill(pid_t(pid), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(m_bus->ownerOf(u"org.corvane.Corvane"_s), 0, 10000);
    }
}

void TestInstall::installedFiles()
{
    const QStringList files = filesUnder(prefix());
    for (const QString& file :
         {u"bin/corvane"_s, u"libexec/corvane/corvane-app"_s,
          u"share/applications/org.corvane.Corvane.desktop"_s,
          u"share/dbus-1/services/org.corvane.Corvane.service"_s,
          u"share/icons/hicolor/scalable/apps/org.corvane.Corvane.svg"_s,
          u"share/man/man1/corvane.1.gz"_s, u"share/bash-completion/completions/corvane"_s,
          u"share/metainfo/org.corvane.Corvane.metainfo.xml"_s,
          // A live install refreshes the MIME cache of the folder it installed into.
          u"share/applications/mimeinfo.cache"_s})
        QVERIFY2(files.contains(file), qPrintable(file));
    // Debian's own documents are the package's, not the plain install's.
    QVERIFY(!files.contains(u"share/doc/corvane/changelog.Debian.gz"_s));
    // The activation file names the program where this install put it.
    QCOMPARE(serviceExec(prefix() + u"/share"_s),
             QFile::encodeName(prefix()) + "/libexec/corvane/corvane-app --gapplication-service");
}

void TestInstall::stagedInstall()
{
    const QString stage = m_dir.filePath(u"stage"_s);
    const ProgramRun installed = install({u"--prefix"_s, u"/usr"_s}, stage);
    QVERIFY2(installed.status == 0, qPrintable(installed.err));
    const QStringList files = filesUnder(stage);
    QVERIFY(files.contains(u"usr/bin/corvane"_s));
    // The system it lands on makes its MIME cache (a package's trigger).
    QVERIFY(!files.contains(u"usr/share/applications/mimeinfo.cache"_s));
    QCOMPARE(serviceExec(stage + u"/usr/share"_s),
             "/usr/libexec/corvane/corvane-app --gapplication-service"_ba);
}

void TestInstall::linkThroughActivation()
{
    m_xdg.addBrowser(u"firefox"_s, u"Firefox"_s);
    m_xdg.addBrowser(u"chromium"_s, u"Chromium"_s);
    m_xdg.updateDatabase();
    m_xdg.setMimeApps("[Default Applications]\nx-scheme-handler/http=firefox.desktop\n"
                      "x-scheme-handler/https=firefox.desktop\n");
    m_bus = std::make_unique<SessionBus>(environment());
    QVERIFY(m_bus->isRunning());
    // The bus starts what the installed activation file names.
    m_bus->addService(u"org.corvane.Corvane"_s,
                      QFile::decodeName(serviceExec(prefix() + u"/share"_s)));

    const QString corvane = prefix() + u"/bin/corvane"_s;
    QCOMPARE(ProgramRun::of(corvane, {u"default"_s, u"firefox"_s}, environment()).status, 0);
    QCOMPARE(ProgramRun::of(corvane, {u"site"_s, u"add"_s, u"example.com"_s, u"chromium"_s},
                            environment())
                 .status,
             0);
    // The installed entry is used as it is: make-default writes no user-level one.
    QCOMPARE(ProgramRun::of(corvane, {u"make-default"_s}, environment()).out,
             u"default browser: yes\n"_s);
    QVERIFY(!QFileInfo::exists(m_xdg.dataHome() + u"/applications/org.corvane.Corvane.desktop"_s));
    QCOMPARE(m_bus->ownerOf(u"org.corvane.Corvane"_s), 0);

    // xdg-open runs the installed entry's `corvane -- %U`, which hands the link over the bus.
    const QString url = u"https://docs.example.com/installed"_s;
    QCOMPARE(ProgramRun::of(u"xdg-open"_s, {url}, environment()).status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_xdg.argumentsOf(u"chromium"_s), QList<QStringList>{{url}}, 10000);
    const qint64 instance = m_bus->ownerOf(u"org.corvane.Corvane"_s);
    QVERIFY(instance != 0);
    QCOMPARE(QFileInfo(u"/proc/%1/exe"_s.arg(instance)).symLinkTarget(),
             prefix() + u"/libexec/corvane/corvane-app"_s);
}

// The installed corvane finds corvane-app relative to itself, not where the build meant to
// install it.
void TestInstall::runsWhereverTheTreeLies()
{
    const QString moved = m_dir.filePath(u"moved"_s);
    QVERIFY(QDir().rename(prefix(), moved));
    const ProgramRun help =
        ProgramRun::of(moved + u"/bin/corvane"_s, {u"--help"_s}, m_xdg.environment());
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains(u"make-default"_s));
    QCOMPARE(ProgramRun::of(moved + u"/bin/corvane"_s, {u"browsers"_s}, m_xdg.environment()).out,
             u"chromium\tChromium\nfirefox\tFirefox\n"_s);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
