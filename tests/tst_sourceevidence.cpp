// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ApplicationResolver.h"
#include "XdgFixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

// Columns of test data are stored and fetched through Qt's meta types, which is how addColumn and
// QFETCH handle these types.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ApplicationResolver::Evidence)
Q_DECLARE_METATYPE(SourceCapture::Origin)

namespace {

// The resolver is built with this ID, and rows whose unit or launch file carries it expect the
// next evidence to decide.
const QString kOwnID = u"org.corvane.Corvane"_s;

// Builds a cgroup v2 line, "0::" and a path, with `unit` as its last part. The rows expect the
// application's ID from that part: app-gnome-org.example.PyApp-77.scope gives org.example.PyApp.
QByteArray scope(const QString& unit)
{
    return "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit.toUtf8() + '\n';
}

} // namespace

// Which evidence names a process's application, the strongest first, against a throw-away XDG
// tree with the entries that caused wrong answers: Debian's hidden entry for the python
// interpreter, applications that are scripts, a hidden tray helper. The processes are records as
// /proc would give them, so every combination of evidence can be set up.
class TestSourceEvidence final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots, the `_data` slots included, so those can
    // already use the fixture's paths.
    void initTestCase();
    void identify_data();
    void identify();
    void source_data();
    void source();
    void processRecord();

private:
    ProcessInfo process(const QString& program, const QStringList& arguments = {}) const;

    // Declared before m_resolver and therefore destroyed after it, so the tree outlives the
    // resolver.
    XdgFixture m_xdg;
    QString m_python;
    // Optional because the resolver can be built only after initTestCase has filled the tree.
    std::optional<ApplicationResolver> m_resolver;
};

void TestSourceEvidence::initTestCase()
{
    // Makes QStandardPaths answer with test locations for the user's writable folders, away from
    // real settings and data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_xdg.isValid());
    m_xdg.apply();
    m_python = m_xdg.program(u"python3.11"_s);
    // As Debian ships it: a hidden entry for the interpreter itself.
    m_xdg.addEntry(u"python3.11"_s, u"Name=Python\nNoDisplay=true\nExec="_s + m_python);
    m_xdg.addEntry(u"org.example.Chat"_s, u"Name=Chat\nExec="_s + m_xdg.program(u"chat"_s));
    m_xdg.addEntry(u"org.example.Tray"_s,
                   u"Name=Tray\nNoDisplay=true\nExec="_s + m_xdg.program(u"tray"_s));
    // An application that is a script, and one whose entry runs the interpreter on its script.
    QFile meld(m_xdg.root() + u"/bin/meld"_s);
    QVERIFY(meld.open(QIODevice::WriteOnly));
    // With this first line the kernel starts python3 and passes it the script's path. The record
    // for such a process therefore has the interpreter as executable and meld as an argument, as
    // the row "a script application" sets up.
    meld.write("#!/usr/bin/python3\n");
    meld.close();
    // Adds the owner's execute bit and keeps the permissions the file already has.
    meld.setPermissions(meld.permissions() | QFile::ExeOwner);
    m_xdg.addEntry(u"org.example.Meld"_s, u"Name=Meld\nExec="_s + meld.fileName() + u" %F"_s);
    QFile main(m_xdg.root() + u"/bin/main.py"_s);
    QVERIFY(main.open(QIODevice::WriteOnly));
    main.close();
    // The option -u stands before the script, so finding main.py in this Exec line takes more than
    // looking at the first argument.
    m_xdg.addEntry(u"org.example.PyApp"_s,
                   u"Name=Py App\nExec="_s + m_python + u" -u "_s + main.fileName() + u" %U"_s);
    // Corvane's own entry is installed like the others, so the rows that pass it over cannot
    // succeed merely because it is absent.
    m_xdg.addEntry(u"org.corvane.Corvane"_s,
                   u"Name=Corvane\nExec="_s + m_xdg.program(u"corvane"_s) + u" -- %U"_s);
    // An entry in a subfolder gets an ID with a dash for the slash: kde4/kate.desktop becomes
    // kde4-kate, which a launch row expects.
    m_xdg.addEntry(u"kde4/kate"_s, u"Name=Kate\nExec="_s + m_xdg.program(u"kate"_s));
    m_xdg.updateDatabase();
    // Comes last, once all entries are written and the database is updated.
    m_resolver.emplace(kOwnID);
}

// Builds a record with neutral defaults that rows then override. An absolute `program` is kept as
// it is, while a bare name is placed in the fixture's bin folder: "chat" becomes <root>/bin/chat.
// As in a real command line, the first argument is the program itself.
ProcessInfo TestSourceEvidence::process(const QString& program, const QStringList& arguments) const
{
    ProcessInfo info;
    info.pid = 4242;
    info.parentPid = 4000;
    info.executable = program.startsWith(u'/') ? program : m_xdg.root() + u"/bin/"_s + program;
    info.arguments = QStringList{program} + arguments;
    // A login session's scope names no application, so unless a row sets another cgroup, other
    // evidence has to decide.
    info.cgroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
    return info;
}

void TestSourceEvidence::identify_data()
{
    QTest::addColumn<ProcessInfo>("process");
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<ApplicationResolver::Evidence>("evidence");
    using Evidence = ApplicationResolver::Evidence;
    // The wrapper matters: Qt Test checks that each value has its column's exact type, and a bare
    // QString is not a std::optional<QString>.
    const auto id = [](const QString& s) { return std::optional<QString>(s); };
    const std::optional<QString> none;
    const QString applications = m_xdg.applicationsFolder(XdgFixture::Location::System);

    QTest::newRow("executable") << process(u"chat"_s) << id(u"org.example.Chat"_s)
                                << Evidence::Executable;
    // In rows that expect `none`, the evidence column only fills its place; identify() compares it
    // only when something was found.
    QTest::newRow("a hidden entry's program names nothing")
        << process(u"tray"_s) << none << Evidence::Executable;
    QTest::newRow("the interpreter alone names nothing")
        << process(u"python3.11"_s, {u"-m"_s, u"webbrowser"_s}) << none << Evidence::Script;
    QTest::newRow("a script application")
        << process(u"python3.11"_s, {m_xdg.root() + u"/bin/meld"_s}) << id(u"org.example.Meld"_s)
        << Evidence::Script;
    QTest::newRow("the script an entry hands the interpreter")
        << process(u"python3.11"_s, {u"-u"_s, m_xdg.root() + u"/bin/main.py"_s})
        << id(u"org.example.PyApp"_s) << Evidence::Script;
    QTest::newRow("an unknown script")
        << process(u"python3.11"_s, {u"/tmp/other.py"_s}) << none << Evidence::Script;

    // The arguments name a module and no script file, so only the unit can lead to PyApp.
    ProcessInfo inScope = process(u"python3.11"_s, {u"-m"_s, u"app"_s});
    inScope.cgroup = scope(u"app-gnome-org.example.PyApp-77.scope"_s);
    QTest::newRow("the app's own scope, over the interpreter")
        << inScope << id(u"org.example.PyApp"_s) << Evidence::Unit;
    // The executable belongs to Chat and the unit to Other, so the result shows which wins. No
    // entry is added here for org.example.Other, and its ID is still expected. This unit is a
    // service, with its instance after the @.
    ProcessInfo otherScope = process(u"chat"_s);
    otherScope.cgroup = scope(u"app-org.example.Other@3.service"_s);
    QTest::newRow("the unit, over the executable")
        << otherScope << id(u"org.example.Other"_s) << Evidence::Unit;
    ProcessInfo ownScope = process(u"chat"_s);
    ownScope.cgroup = scope(u"app-gnome-org.corvane.Corvane-9.scope"_s);
    QTest::newRow("Corvane's own unit is passed over")
        << ownScope << id(u"org.example.Chat"_s) << Evidence::Executable;
    // Copies the record above, so three sources disagree: Chat by executable, Other by unit,
    // Sandboxed by the Flatpak information.
    ProcessInfo sandboxed = otherScope;
    sandboxed.flatpakInfo = "[Application]\nname=org.example.Sandboxed\n";
    QTest::newRow("the sandbox, over the unit")
        << sandboxed << id(u"org.example.Sandboxed"_s) << Evidence::Sandbox;

    // With `here` true, the launch belongs to the process itself, pid 4242. Otherwise it carries
    // 1234, which is neither the process nor its parent 4000, and launchedHere is false.
    const auto launched = [&](const QString& file, bool here) {
        ProcessInfo info = process(u"chat"_s);
        info.launchedDesktopFile = file;
        info.launchedDesktopFilePid = here ? info.pid : 1234;
        info.launchedHere = here;
        return info;
    };
    QTest::newRow("GIO's launch, over the executable")
        << launched(applications + u"/org.example.Meld.desktop"_s, true)
        << id(u"org.example.Meld"_s) << Evidence::Launch;
    QTest::newRow("GIO's launch in a vendor folder")
        << launched(applications + u"/kde4/kate.desktop"_s, true) << id(u"kde4-kate"_s)
        << Evidence::Launch;
    ProcessInfo launchedByAncestor = launched(applications + u"/org.example.Meld.desktop"_s, true);
    // 4000 is the parent pid set by process(), while launchedHere stays true. The launch still
    // counts but is weaker than one made for the process itself: Chat's executable beats it.
    launchedByAncestor.launchedDesktopFilePid = 4000;
    QTest::newRow("an ancestor's launch yields to a program naming another application")
        << launchedByAncestor << id(u"org.example.Chat"_s) << Evidence::Executable;
    // Changing the record now does not touch the row above, which stored its own copy. No entry
    // runs "nobody", so the ancestor's launch decides.
    launchedByAncestor.executable = m_xdg.root() + u"/bin/nobody"_s;
    QTest::newRow("an ancestor's launch, a program naming none")
        << launchedByAncestor << id(u"org.example.Meld"_s) << Evidence::Launch;
    QTest::newRow("a launch inherited from a launcher it left")
        << launched(applications + u"/org.example.Meld.desktop"_s, false)
        << id(u"org.example.Chat"_s) << Evidence::Executable;
    QTest::newRow("a launch of a file that does not exist")
        << launched(applications + u"/org.example.Spoof.desktop"_s, true)
        << id(u"org.example.Chat"_s) << Evidence::Executable;
    // The file exists, since identify() copies it there, so this row tests its location and not
    // its absence.
    QTest::newRow("a launch of a file that is not installed")
        << launched(m_xdg.root() + u"/home/org.example.Meld.desktop"_s, true)
        << id(u"org.example.Chat"_s) << Evidence::Executable;
    QTest::newRow("a relative launch file") << launched(u"org.example.Meld.desktop"_s, true)
                                            << id(u"org.example.Chat"_s) << Evidence::Executable;
    QTest::newRow("Corvane's own launch is passed over")
        << launched(applications + u"/org.corvane.Corvane.desktop"_s, true)
        << id(u"org.example.Chat"_s) << Evidence::Executable;
}

// The copy is attempted for every row. QFile::copy never overwrites, so once the file is there
// later attempts change nothing, and the result is not checked.
void TestSourceEvidence::identify()
{
    QFETCH(ProcessInfo, process);
    QFETCH(std::optional<QString>, id);
    QFETCH(ApplicationResolver::Evidence, evidence);
    // The copy of an installed entry outside the applications folders is a real file.
    QFile::copy(m_xdg.applicationsFolder(XdgFixture::Location::System) +
                    u"/org.example.Meld.desktop"_s,
                m_xdg.root() + u"/home/org.example.Meld.desktop"_s);
    const std::optional<ApplicationResolver::Identity> found = m_resolver->identify(process);
    // Turning the result into an optional ID lets one comparison cover a wrong application, a
    // missing one and one found where none was expected.
    QCOMPARE(found ? std::optional(found->applicationId) : std::nullopt, id);
    if (found)
        QCOMPARE(found->evidence, evidence);
}

// Each capture lists starting points, given as origin, pid and a chain of processes with the
// nearest first, and then the helper's own record. Distinct pids (shell 300, terminal 200, helper
// 400) show which record supplied the answer.
void TestSourceEvidence::source_data()
{
    QTest::addColumn<SourceCapture>("capture");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<SourceCapture::Origin>("origin");
    using Origin = SourceCapture::Origin;
    const auto id = [](const QString& s) { return std::optional<QString>(s); };

    ProcessInfo shell = process(u"/usr/bin/bash"_s);
    shell.pid = 300;
    ProcessInfo terminal = process(u"chat"_s);
    terminal.pid = 200;
    ProcessInfo helper = process(u"/usr/bin/xdg-open"_s);
    helper.pid = 400;
    // The helper's unit names an application of its own, so the rows show when it counts: Chat,
    // found in the sender's chain, goes before it, but it goes before the startup ID's process.
    helper.cgroup = scope(u"app-gnome-org.example.Inherited-5.scope"_s);

    QTest::newRow("the nearest with evidence")
        << SourceCapture{{{Origin::Sender, 400, {terminal, shell}}}, helper} << qint64(200)
        << id(u"org.example.Chat"_s) << Origin::Sender;
    QTest::newRow("a shell without evidence is walked past")
        << SourceCapture{{{Origin::Sender, 400, {shell, terminal}}}, helper} << qint64(200)
        << id(u"org.example.Chat"_s) << Origin::Sender;
    QTest::newRow("a cut chain: the unit the sender inherited")
        << SourceCapture{{{Origin::Sender, 400, {}}, {Origin::StartupId, 200, {terminal}}}, helper}
        << qint64(400) << id(u"org.example.Inherited"_s) << Origin::Sender;
    // Without an application unit the helper names nothing, and the search has to go on to the
    // startup ID's chain.
    ProcessInfo plainHelper = helper;
    plainHelper.cgroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
    QTest::newRow("a cut chain: the startup ID's process")
        << SourceCapture{{{Origin::Sender, 400, {shell}}, {Origin::StartupId, 200, {terminal}}},
                         plainHelper}
        << qint64(200) << id(u"org.example.Chat"_s) << Origin::StartupId;
    // Pid 0 and the origin are placeholders here: source() returns before comparing them when
    // nothing is found.
    QTest::newRow("no evidence anywhere")
        << SourceCapture{{{Origin::Sender, 400, {shell}}, {Origin::StartupId, 300, {shell}}},
                         plainHelper}
        << qint64(0) << std::optional<QString>() << Origin::Sender;
    QTest::newRow("the sender gone") << SourceCapture{{{Origin::Sender, 400, {}}}, std::nullopt}
                                     << qint64(0) << std::optional<QString>() << Origin::Sender;
}

void TestSourceEvidence::source()
{
    QFETCH(SourceCapture, capture);
    QFETCH(qint64, pid);
    QFETCH(std::optional<QString>, id);
    QFETCH(SourceCapture::Origin, origin);
    const std::optional<ApplicationResolver::Source> found = m_resolver->source(capture);
    QCOMPARE(found ? std::optional(found->identity.applicationId) : std::nullopt, id);
    if (!found)
        return;
    QCOMPARE(found->pid, pid);
    QCOMPARE(found->origin, origin);
}

// What /proc gives for a live process: a helper's identity alone, or everything, past an
// environment larger than one read.
void TestSourceEvidence::processRecord()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Four values of 50,000 characters make 200,000 in all. They are separate entries because
    // Linux limits a single environment string, usually to 128 KiB.
    for (int filler = 0; filler < 4; ++filler)
        environment.insert(u"CORVANE_TEST_FILLER_%1"_s.arg(filler), QString(50000, u'x'));
    environment.insert(u"DESKTOP_STARTUP_ID"_s, u"test-startup_TIME42"_s);
    environment.insert(u"GIO_LAUNCHED_DESKTOP_FILE"_s, u"/tmp/chat.desktop"_s);
    child.setProcessEnvironment(environment);
    // The child has to stay alive while its /proc entries are read; it is killed at the end, long
    // before the 30 seconds are over.
    child.start(u"/bin/sleep"_s, {u"30"_s});
    QVERIFY(child.waitForStarted());
    const qint64 pid = child.processId();
    // Started may mean forked, and /proc names the new program a moment before it shows the
    // program's arguments: the process is read once both are there.
    std::optional<ProcessInfo> identity;
    // QTRY_VERIFY evaluates the whole expression again on each attempt, so the assignment inside
    // reads /proc afresh. The && keeps a failed read from being dereferenced.
    QTRY_VERIFY((identity = ProcessInfo::read(pid, ProcessInfo::Detail::Identity)) &&
                identity->arguments == QStringList({u"/bin/sleep"_s, u"30"_s}));
    QCOMPARE(identity->parentPid, QCoreApplication::applicationPid());
    // Only the ending is compared, because /proc gives the resolved path and /bin is a link to
    // /usr/bin on many systems.
    QVERIFY(identity->executable.endsWith(u"sleep"_s));
    QVERIFY(!identity->evidenceRead);
    QVERIFY(identity->cgroup.isEmpty() && identity->startupId.isEmpty());

    // Without a detail argument the read includes the evidence: cgroup, startup ID and launch
    // file.
    std::optional<ProcessInfo> full = ProcessInfo::read(pid);
    QVERIFY(full && full->evidenceRead);
    QCOMPARE(full->startupId, u"test-startup_TIME42"_s);
    QCOMPARE(full->launchedDesktopFile, u"/tmp/chat.desktop"_s);
    QVERIFY(!full->cgroup.isEmpty());
    QCOMPARE(full->cgroup, ProcessInfo::cgroupOf(pid));
    // Works on a copy of the identity-only record. Filling in the evidence later must give the
    // same startup ID and cgroup as reading everything at once.
    ProcessInfo completed = *identity;
    completed.readEvidence();
    QCOMPARE(completed.startupId, full->startupId);
    QCOMPARE(completed.cgroup, full->cgroup);
    child.kill();
    // Waits until the child has ended, so the QProcess is not destroyed while its process still
    // runs.
    child.waitForFinished();
}

QTEST_GUILESS_MAIN(TestSourceEvidence)
#include "tst_sourceevidence.moc"
