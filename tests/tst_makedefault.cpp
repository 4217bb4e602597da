// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramRun.h"
#include "XdgFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Make Default as the desktop's own tools see it, with corvane run from trees of its own (the
// build's programs, linked into folders of the throw-away XDG tree) and with no session bus, so
// that a link is routed in the process the opener starts. The system default before is firefox.
class TestMakeDefault final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_xdg.reset(); }
    void xdgSettingsAgrees_data();
    void xdgSettingsAgrees();
    void everyOpenerRunsTheEntry_data();
    void everyOpenerRunsTheEntry();
    void writtenEntryGivesWayToAnInstalledOne_data();
    void writtenEntryGivesWayToAnInstalledOne();
    void writtenEntryOfAGoneProgram();
    void writtenEntryOfAnotherProgram();
    void failedWriteIsNamed_data();
    void failedWriteIsNamed();
    void hiddenEntryIsNamed();
    void restoreGivesEachPlaceBack_data();
    void restoreGivesEachPlaceBack();
    void restoreWhenNotTheDefault();
    void restoreFromAnUnusableRecord_data();
    void restoreFromAnUnusableRecord();
    void outrankedWriteFails();

private:
    ProgramRun run(const QString& program, const QStringList& arguments) const;
    // The build's corvane and corvane-app in `folder` of the tree; the corvane there.
    QString tree(const QString& folder) const;
    QString xdgSettingsCheck() const;
    QString userEntry() const { return m_xdg->dataHome() + u"/applications/"_s + kEntry; }
    QString linkPath() const { return m_xdg->dataHome() + u"/corvane/bin/corvane"_s; }
    // The program the user-level entry's Exec names: its first word, unquoted.
    QString userEntryProgram() const;
    // An installed Corvane: its entry in the system data folder, running `program`.
    void install(const QString& program) const;

    static constexpr QStringView kEntry = u"org.corvane.Corvane.desktop";
    std::unique_ptr<XdgFixture> m_xdg;
};

void TestMakeDefault::init()
{
    m_xdg = std::make_unique<XdgFixture>();
    QVERIFY(m_xdg->isValid());
    m_xdg->addBrowser(u"firefox"_s, u"Firefox"_s);
    m_xdg->updateDatabase();
    m_xdg->setMimeApps("[Default Applications]\nx-scheme-handler/https=firefox.desktop\n"
                       "x-scheme-handler/http=firefox.desktop\ntext/html=firefox.desktop\n");
}

ProgramRun TestMakeDefault::run(const QString& program, const QStringList& arguments) const
{
    QProcessEnvironment environment = m_xdg->environment();
    // xdg-settings and xdg-open read $BROWSER first; xdg-open asks the desktop's handler only
    // inside a graphical session.
    environment.remove(u"BROWSER"_s);
    environment.insert(u"DISPLAY"_s, u":99"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return ProgramRun::of(program, arguments, environment);
}

QString TestMakeDefault::tree(const QString& folder) const
{
    const QString built = QFileInfo(QStringLiteral(CORVANE_PROGRAM)).absolutePath();
    const QString target = m_xdg->root() + u'/' + folder;
    QDir().mkpath(target);
    for (const QString& name : {u"corvane"_s, u"corvane-app"_s}) {
        const QByteArray from = QFile::encodeName(built + u'/' + name);
        const QByteArray to = QFile::encodeName(target + u'/' + name);
        // A hard link where it can be (the test folder on the build's file system), else a copy.
        if (::link(from.constData(), to.constData()) != 0)
            QFile::copy(QFile::decodeName(from), QFile::decodeName(to));
    }
    return target + u"/corvane"_s;
}

QString TestMakeDefault::xdgSettingsCheck() const
{
    return run(u"xdg-settings"_s, {u"check"_s, u"default-web-browser"_s, kEntry.toString()})
        .out.trimmed();
}

QString TestMakeDefault::userEntryProgram() const
{
    QFile file(userEntry());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return QFile::decodeName(line.mid(5).split(' ').first());
    }
    return QString();
}

void TestMakeDefault::install(const QString& program) const
{
    m_xdg->addEntry(u"org.corvane.Corvane"_s,
                    u"Name=Corvane\nExec="_s + program +
                        u" -- %U\nDBusActivatable=true\nMimeType=x-scheme-handler/http;"
                        u"x-scheme-handler/https;text/html;application/xhtml+xml;"_s);
    m_xdg->updateDatabase();
}

void TestMakeDefault::xdgSettingsAgrees_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("installed");
    for (const bool installed : {false, true}) {
        const QString how = installed ? u"installed"_s : u"tree build"_s;
        QTest::newRow(qPrintable(u"generic, "_s + how)) << QString() << installed;
        QTest::newRow(qPrintable(u"GNOME, "_s + how)) << u"GNOME"_s << installed;
        QTest::newRow(qPrintable(u"XFCE, "_s + how)) << u"XFCE"_s << installed;
    }
}

// xdg-settings, what scripts and many desktops ask, says yes once Corvane made itself default.
void TestMakeDefault::xdgSettingsAgrees()
{
    QFETCH(QString, desktop);
    QFETCH(bool, installed);
    m_xdg->setDesktop(desktop);
    const QString corvane = tree(u"build"_s);
    if (installed)
        install(corvane);

    QCOMPARE(xdgSettingsCheck(), u"no"_s);
    const ProgramRun made = run(corvane, {u"make-default"_s});
    QCOMPARE(made.err, QString());
    QCOMPARE(made.out, u"default browser: yes\n"_s);
    QCOMPARE(xdgSettingsCheck(), u"yes"_s);
    // An installed entry is used as it is: no user-level one stands in front of it.
    QCOMPARE(QFileInfo::exists(userEntry()), !installed);
}

void TestMakeDefault::everyOpenerRunsTheEntry_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("plain path") << u"builds/corvane-1"_s << false;
    QTest::newRow("path with a space") << u"my builds/corvane"_s << true;
    QTest::newRow("path with shell characters") << u"b$x;(y)/corvane"_s << true;
}

// Debian's generic xdg-open splits Exec at spaces and knows no quoting: the entry written for a
// tree build names a path that needs none, the program's own or a link to it.
void TestMakeDefault::everyOpenerRunsTheEntry()
{
    QFETCH(QString, folder);
    QFETCH(bool, throughLink);
    const QString corvane = tree(folder);
    QCOMPARE(run(corvane, {u"make-default"_s}).status, 0);

    QCOMPARE(userEntryProgram(), throughLink ? linkPath() : corvane);
    if (throughLink)
        QCOMPARE(QFileInfo(linkPath()).symLinkTarget(), corvane);
    QCOMPARE(xdgSettingsCheck(), u"yes"_s);

    const QString url = u"https://example.org/opened?by=xdg-open"_s;
    QCOMPARE(run(u"xdg-open"_s, {url}).status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_xdg->argumentsOf(u"firefox"_s), QList<QStringList>{{url}}, 10000);
}

void TestMakeDefault::writtenEntryGivesWayToAnInstalledOne_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("legacy");
    for (const QString& command : {u"make-default"_s, u"status"_s}) {
        QTest::newRow(qPrintable(command)) << command << false;
        QTest::newRow(qPrintable(command + u", entry of an earlier build"_s)) << command << true;
    }
}

// A user-level entry written for a tree build would hide the installed one: links would keep
// running the tree's program, and stop when the tree is deleted.
void TestMakeDefault::writtenEntryGivesWayToAnInstalledOne()
{
    QFETCH(QString, command);
    QFETCH(bool, legacy);
    const QString tree = this->tree(u"tree"_s);
    if (legacy) {
        // As builds before the marker wrote it: quoted Exec, not D-Bus activatable.
        m_xdg->addEntry(u"org.corvane.Corvane"_s,
                        u"Name=Corvane\nGenericName=Link Router\n"
                        u"Comment=Opens every link in the right browser\nExec=\""_s +
                            tree + u"\" -- %U\nMimeType=x-scheme-handler/http;"_s,
                        XdgFixture::Location::User);
    } else {
        QCOMPARE(run(tree, {u"make-default"_s}).status, 0);
    }
    QVERIFY(QFileInfo::exists(userEntry()));

    const QString installed = this->tree(u"usr/bin"_s);
    install(installed);
    QVERIFY(run(installed, {command}).status >= 0);
    QVERIFY(!QFileInfo::exists(userEntry()));
    QVERIFY(!QFileInfo(linkPath()).isSymLink());
    // Nor does the user folder's MIME cache still name it.
    QFile cache(m_xdg->dataHome() + u"/applications/mimeinfo.cache"_s);
    QVERIFY(!cache.open(QIODevice::ReadOnly) || !cache.readAll().contains("org.corvane.Corvane"));
    if (command == u"make-default"_s)
        QCOMPARE(xdgSettingsCheck(), u"yes"_s);
}

// An entry whose program is gone sends links nowhere: any run removes it, Make Default writes
// one for the program that runs.
void TestMakeDefault::writtenEntryOfAGoneProgram()
{
    const QString gone = tree(u"deleted"_s);
    QCOMPARE(run(gone, {u"make-default"_s}).status, 0);
    QVERIFY(QDir(QFileInfo(gone).absolutePath()).removeRecursively());

    const QString current = tree(u"current"_s);
    QVERIFY(run(current, {u"status"_s}).status >= 0);
    QVERIFY(!QFileInfo::exists(userEntry()));
    QCOMPARE(run(current, {u"make-default"_s}).status, 0);
    QCOMPARE(userEntryProgram(), current);
}

// Two tree builds: Make Default in one points the entry at it; a plain run of the other leaves
// the entry alone.
void TestMakeDefault::writtenEntryOfAnotherProgram()
{
    const QString first = tree(u"first"_s);
    const QString second = tree(u"second"_s);
    QCOMPARE(run(first, {u"make-default"_s}).status, 0);
    QCOMPARE(userEntryProgram(), first);
    QVERIFY(run(second, {u"status"_s}).status >= 0);
    QCOMPARE(userEntryProgram(), first);
    QCOMPARE(run(second, {u"make-default"_s}).status, 0);
    QCOMPARE(userEntryProgram(), second);
}

void TestMakeDefault::failedWriteIsNamed_data()
{
    QTest::addColumn<QString>("desktop");
    // The folder a file takes the place of, under the tree's root.
    QTest::addColumn<QString>("blocked");
    QTest::newRow("own entry") << QString() << u"data/applications"_s;
    QTest::newRow("XFCE helper") << u"XFCE"_s << u"data/xfce4"_s;
    QTest::newRow("XFCE helpers.rc") << u"XFCE"_s << u"config/xfce4"_s;
}

// What could not be written is named, and make-default fails.
void TestMakeDefault::failedWriteIsNamed()
{
    QFETCH(QString, desktop);
    QFETCH(QString, blocked);
    m_xdg->setDesktop(desktop);
    const QString folder = m_xdg->root() + u'/' + blocked;
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const ProgramRun made = run(tree(u"build"_s), {u"make-default"_s});
    QCOMPARE(made.status, 3);
    QVERIFY2(
        made.err.contains(u"could not make Corvane the default browser: cannot create "_s + folder),
        qPrintable(made.err));
}

// An installed entry whose program is not on PATH (a prefix install) is hidden by GIO: both
// commands say so rather than name "no application" or list the types as unset.
void TestMakeDefault::hiddenEntryIsNamed()
{
    install(u"corvane-not-on-path"_s);
    const QString entry = m_xdg->applicationsFolder(XdgFixture::Location::System) + u'/' + kEntry;
    const QString corvane = tree(u"build"_s);
    const ProgramRun made = run(corvane, {u"make-default"_s});
    QCOMPARE(made.status, 3);
    QVERIFY2(made.err.contains(u"the desktop does not list Corvane's entry "_s + entry),
             qPrintable(made.err));

    m_xdg->setMimeApps(
        "[Default Applications]\nx-scheme-handler/https=org.corvane.Corvane.desktop\n");
    const ProgramRun status = run(corvane, {u"status"_s, u"--verbose"_s});
    QVERIFY2(status.out.contains(
                 u"mimeapps.list x-scheme-handler/https\thidden\torg.corvane.Corvane\n"_s),
             qPrintable(status.out));
    QVERIFY(status.out.contains(u"desktop entry "_s + entry + u"\thidden\t"_s));
    QVERIFY2(status.err.contains(u"put the folder of the program its Exec names on PATH"_s),
             qPrintable(status.err));
}

void TestMakeDefault::restoreGivesEachPlaceBack_data()
{
    QTest::addColumn<QString>("desktop");
    // A desktop's own setting under the config folder, what it holds before Make Default, and
    // the line it holds once the default is given back.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("restored");
    // Whether mimeapps.list named firefox before, and which browser it names once restored.
    QTest::addColumn<bool>("mimeAppsSet");
    QTest::addColumn<QString>("browserAfter");
    QTest::addColumn<bool>("firefoxRemoved");
    // What the user wrote to the setting after make-default, if anything.
    QTest::addColumn<QByteArray>("changedSince");

    QTest::newRow("mimeapps.list") << QString() << QString() << QByteArray() << QByteArray() << true
                                   << u"firefox"_s << false << QByteArray();
    QTest::newRow("Plasma kdeglobals")
        << u"KDE"_s << u"kdeglobals"_s
        << QByteArray("[General]\nBrowserApplication=chromium.desktop\n")
        << QByteArray("BrowserApplication=chromium.desktop") << true << u"firefox"_s << false
        << QByteArray();
    QTest::newRow("XFCE helpers.rc")
        << u"XFCE"_s << u"xfce4/helpers.rc"_s << QByteArray("WebBrowser=chromium\n")
        << QByteArray("WebBrowser=chromium") << true << u"firefox"_s << false << QByteArray();
    // Changed by the user since: the user's choice stays.
    QTest::newRow("Plasma, changed since")
        << u"KDE"_s << u"kdeglobals"_s
        << QByteArray("[General]\nBrowserApplication=chromium.desktop\n")
        << QByteArray("BrowserApplication=vivaldi.desktop") << true << u"firefox"_s << false
        << QByteArray("[General]\nBrowserApplication=vivaldi.desktop\n");
    // Nothing remembered: the places go to Corvane's default browser.
    QTest::newRow("nothing set before") << QString() << QString() << QByteArray() << QByteArray()
                                        << false << u"chromium"_s << false << QByteArray();
    QTest::newRow("Plasma, nothing set before")
        << u"KDE"_s << u"kdeglobals"_s << QByteArray("[General]\n")
        << QByteArray("BrowserApplication=chromium.desktop") << false << u"chromium"_s << false
        << QByteArray();
    // The browser replaced has gone since: the first one installed takes its place.
    QTest::newRow("replaced browser removed")
        << QString() << QString() << QByteArray() << QByteArray() << true << u"chromium"_s << true
        << QByteArray();
}

// restore-default gives back, place by place, what make-default replaced, also when
// make-default ran twice.
void TestMakeDefault::restoreGivesEachPlaceBack()
{
    QFETCH(QString, desktop);
    QFETCH(QString, setting);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, restored);
    QFETCH(bool, mimeAppsSet);
    QFETCH(QString, browserAfter);
    QFETCH(bool, firefoxRemoved);
    QFETCH(QByteArray, changedSince);
    m_xdg->setDesktop(desktop);
    const QString firefox =
        m_xdg->applicationsFolder(XdgFixture::Location::System) + u"/firefox.desktop"_s;
    m_xdg->addBrowser(u"chromium"_s, u"Chromium"_s);
    m_xdg->updateDatabase();
    if (!mimeAppsSet)
        m_xdg->setMimeApps(QByteArray());
    if (!setting.isEmpty())
        m_xdg->setConfigFile(setting, before);
    const QString corvane = tree(u"build"_s);
    if (!mimeAppsSet)
        QCOMPARE(run(corvane, {u"default"_s, u"chromium"_s}).status, 0);

    for (int time = 0; time < 2; ++time)
        QCOMPARE(run(corvane, {u"make-default"_s}).status, 0);
    QCOMPARE(run(corvane, {u"status"_s}).status, 0);
    if (!changedSince.isEmpty())
        m_xdg->setConfigFile(setting, changedSince);
    if (firefoxRemoved) {
        QVERIFY(QFile::remove(firefox));
        m_xdg->updateDatabase();
    }

    const ProgramRun back = run(corvane, {u"restore-default"_s});
    QCOMPARE(back.err, QString());
    QCOMPARE(back.status, 0);
    QCOMPARE(back.out, u"default browser: no\n"_s);
    const QByteArray mimeApps = m_xdg->mimeApps();
    for (const char* type : {"x-scheme-handler/http", "x-scheme-handler/https", "text/html"}) {
        const QByteArray line = type + ("=" + browserAfter.toUtf8()) + ".desktop\n";
        QVERIFY2(mimeApps.contains(line), mimeApps.constData());
    }
    if (!setting.isEmpty())
        QVERIFY2(m_xdg->configFile(setting).contains(restored),
                 m_xdg->configFile(setting).constData());
    QCOMPARE(run(corvane, {u"status"_s}).status, 1);
    // Given back, the memory goes: a later make-default remembers afresh.
    QVERIFY(!QFileInfo::exists(m_xdg->configHome() + u"/corvane/replaced-browsers"_s));
}

// Where Corvane is not the default, restore-default leaves every place as it is.
void TestMakeDefault::restoreWhenNotTheDefault()
{
    m_xdg->setDesktop(u"KDE"_s);
    m_xdg->setConfigFile(u"kdeglobals"_s, "[General]\nBrowserApplication=firefox.desktop\n");
    const QByteArray mimeApps = m_xdg->mimeApps();
    const ProgramRun back = run(tree(u"build"_s), {u"restore-default"_s});
    QCOMPARE(back.err, QString());
    QCOMPARE(back.status, 0);
    QCOMPARE(m_xdg->mimeApps(), mimeApps);
    QCOMPARE(m_xdg->configFile(u"kdeglobals"_s),
             QByteArray("[General]\nBrowserApplication=firefox.desktop\n"));
}

void TestMakeDefault::restoreFromAnUnusableRecord_data()
{
    QTest::addColumn<QString>("desktop");
    // What the record of replaced browsers holds once make-default has run; a FIFO when empty.
    QTest::addColumn<QByteArray>("record");
    const QByteArray kde = "[Replaced]\nkdeglobals="_ba;
    QTest::newRow("a FIFO") << QString() << QByteArray();
    QTest::newRow("Corvane itself")
        << QString()
        << "[Replaced]\nx-scheme-handler/http=org.corvane.Corvane\n"
           "x-scheme-handler/https=org.corvane.Corvane\ntext/html=org.corvane.Corvane\n"_ba;
    QTest::newRow("a browser no longer installed")
        << QString() << "[Replaced]\nx-scheme-handler/http=gone\ntext/html=gone\n"_ba;
    QTest::newRow("a path and a parent folder")
        << QString()
        << "[Replaced]\nx-scheme-handler/http=/usr/share/applications/firefox\n"
           "text/html=../applications/firefox\n"_ba;
    QTest::newRow("a second value")
        << QString() << "[Replaced]\nx-scheme-handler/http=firefox;gone\n"_ba;
    QTest::newRow("Plasma: Corvane itself") << u"KDE"_s << kde + "org.corvane.Corvane.desktop\n";
    QTest::newRow("Plasma: a browser no longer installed") << u"KDE"_s << kde + "gone.desktop\n";
    QTest::newRow("Plasma: control bytes") << u"KDE"_s << kde + "firefox\\t\x01.desktop\n";
}

// A record of replaced browsers that names nothing a place can be given back to (a hand-edited,
// stale or broken file) leaves each place to Corvane's default browser, never to Corvane or to
// a name no installed browser has.
void TestMakeDefault::restoreFromAnUnusableRecord()
{
    QFETCH(QString, desktop);
    QFETCH(QByteArray, record);
    m_xdg->setDesktop(desktop);
    m_xdg->addBrowser(u"chromium"_s, u"Chromium"_s);
    m_xdg->updateDatabase();
    m_xdg->setConfigFile(u"kdeglobals"_s, "[General]\nBrowserApplication=firefox.desktop\n");
    const QString corvane = tree(u"build"_s);
    QCOMPARE(run(corvane, {u"default"_s, u"chromium"_s}).status, 0);
    QCOMPARE(run(corvane, {u"make-default"_s}).status, 0);
    const QString path = m_xdg->configHome() + u"/corvane/replaced-browsers"_s;
    if (record.isEmpty()) {
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        m_xdg->setConfigFile(u"corvane/replaced-browsers"_s, record);
    }

    const ProgramRun back = run(corvane, {u"restore-default"_s});
    QCOMPARE(back.err, QString());
    QCOMPARE(back.status, 0);
    const QByteArray mimeApps = m_xdg->mimeApps();
    for (const char* type : {"x-scheme-handler/http", "x-scheme-handler/https", "text/html"})
        QVERIFY2(mimeApps.contains(QByteArray(QByteArray(type) + "=chromium.desktop\n")),
                 mimeApps.constData());
    if (!desktop.isEmpty())
        QVERIFY2(m_xdg->configFile(u"kdeglobals"_s).contains("BrowserApplication=chromium.desktop"),
                 m_xdg->configFile(u"kdeglobals"_s).constData());
    QVERIFY(!QFileInfo::exists(path));
}

// A desktop's own mimeapps.list in the config folder comes before the one GIO writes: where it
// names another browser, make-default names it and fails rather than report success.
void TestMakeDefault::outrankedWriteFails()
{
    m_xdg->setDesktop(u"KDE"_s);
    m_xdg->setConfigFile(u"kde-mimeapps.list"_s,
                         "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n");
    const ProgramRun made = run(tree(u"build"_s), {u"make-default"_s});
    QCOMPARE(made.out, u"default browser: no\n"_s);
    QCOMPARE(made.status, 3);
    QVERIFY2(
        made.err.contains(u"corvane: mimeapps.list x-scheme-handler/https still names firefox\n"_s),
        qPrintable(made.err));
}

QTEST_GUILESS_MAIN(TestMakeDefault)
#include "tst_makedefault.moc"
