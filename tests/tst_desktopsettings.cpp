// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSizeLimit.h"
#include "platform/DefaultBrowserPlaces.h"
#include "platform/DesktopBrowserSettings.h"
#include "platform/DesktopEntry.h"
#include "platform/HandlerCache.h"
#include "platform/MimeAppsDefaults.h"
#include "platform/OwnDesktopEntry.h"
#include "platform/ReplacedBrowsers.h"
#include "XdgFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <glib.h>

using namespace Qt::StringLiterals;

// The files Make Default writes: Corvane's own entry, Plasma's kdeglobals, XFCE's helper entry
// and helpers.rc.
enum class Target { OwnEntry, KdeGlobals, XfceHelper, XfceHelpersRc };
// What stands in the way of a write: nothing, a file where its folder must be, a full disk (a
// file size limit, which holds for root too), an earlier file too large to be read and edited.
enum class Fault { None, FolderIsAFile, DiskFull, TooLargeToRead };

// The test tables below carry these types as columns, which QTest::addColumn and QFETCH can do
// only with types known to the meta-type system.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(DefaultBrowserSetting::State)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Fault)

// The desktop settings files Corvane reads and edits, and its own entry, in a throw-away XDG tree
// (GLib reads the XDG variables once).
class TestDesktopSettings final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void kdeRead_data();
    void kdeRead();
    void kdeWrite_data();
    void kdeWrite();
    void xfce();
    void execQuoting_data();
    void execQuoting();
    void xdgSettingsAnswer_data();
    void xdgSettingsAnswer();
    void browserVariable_data();
    void browserVariable();
    void mimeAppsListed_data();
    void mimeAppsListed();
    void replacedBrowsersFile_data();
    void replacedBrowsersFile();
    void placesSayWhyTheyAreNotSeen_data();
    void placesSayWhyTheyAreNotSeen();
    void staleEntryGoesWithoutTheCacheTool();
    void failedWriteIsReported_data();
    void failedWriteIsReported();

private:
    QString pathOf(Target target) const;
    std::optional<QString> write(Target target) const;

    // One tree serves all cases, so a case must undo what init does not clear, such as an
    // installed entry or a changed PATH.
    XdgFixture m_xdg;
    // Set once in initTestCase, before any case runs; write() dereferences it without checking.
    std::optional<DesktopEntry> m_browser;
};

void TestDesktopSettings::initTestCase()
{
    QVERIFY(m_xdg.isValid());
    // The variables have to be in place before anything makes GLib look at them, since later
    // changes would go unnoticed.
    m_xdg.apply();
    m_browser = DesktopEntry::atPath(m_xdg.addBrowser(u"firefox"_s, u"Firefox"_s));
    QVERIFY(m_browser);
}

void TestDesktopSettings::init()
{
    // Every file a case writes, and whatever stood in the way, gone.
    for (const Target target :
         {Target::OwnEntry, Target::KdeGlobals, Target::XfceHelper, Target::XfceHelpersRc}) {
        const QString path = pathOf(target);
        QFile::remove(path);
        // QFile::remove deletes files but not folders, so this clears only the blocking file that
        // failedWriteIsReported puts in a folder's place. A real folder, such as the config folder
        // holding kdeglobals, stays.
        QFile::remove(QFileInfo(path).absolutePath());
    }
    // This follows the loop because a blocking file may have stood at this very path.
    QVERIFY(QDir().mkpath(m_xdg.dataHome() + u"/applications"_s));
}

void TestDesktopSettings::kdeRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<QString>>("browser");
    QTest::newRow("set") << "[General]\nBrowserApplication=firefox.desktop\n"_ba
                         << std::optional(u"firefox.desktop"_s);
    // The [$e] suffix belongs to the key and is ignored in matching, while the "!" is part of the
    // value and is kept.
    QTest::newRow("with a KDE flag")
        << "[General]\nBrowserApplication[$e]=!firefox\n"_ba << std::optional(u"!firefox"_s);
    QTest::newRow("spaces around") << "[General]\n BrowserApplication = brave.desktop \n"_ba
                                   << std::optional(u"brave.desktop"_s);
    // An empty value counts as no browser named, the same as a missing key.
    QTest::newRow("empty value") << "[General]\nBrowserApplication=\n"_ba
                                 << std::optional<QString>();
    QTest::newRow("other group") << "[KDE]\nBrowserApplication=firefox.desktop\n"_ba
                                 << std::optional<QString>();
    QTest::newRow("longer key") << "[General]\nBrowserApplicationX=firefox.desktop\n"_ba
                                << std::optional<QString>();
    QTest::newRow("empty file") << QByteArray() << std::optional<QString>();
}

void TestDesktopSettings::kdeRead()
{
    QFETCH(QByteArray, text);
    QFETCH(std::optional<QString>, browser);
    QCOMPARE(DesktopBrowserSettings::kdeBrowser(text), browser);
}

void TestDesktopSettings::kdeWrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file") << QByteArray() << "[General]\nBrowserApplication=c.desktop\n"_ba;
    // Only the line in [General] changes, and it stays in its place. The old key's [$e] goes with
    // it, while the [$Version] group and the key of the same name under [KDE] are left as they
    // are.
    QTest::newRow("replaced, flags and other lines kept")
        << "# comment\n[$Version]\nupdate_info=a\n\n[General]\nBrowserApplication[$e]=!ff\n"
           "ColorScheme=Breeze\n\n[KDE]\nBrowserApplication=untouched\n"_ba
        << "# comment\n[$Version]\nupdate_info=a\n\n[General]\nBrowserApplication=c.desktop\n"
           "ColorScheme=Breeze\n\n[KDE]\nBrowserApplication=untouched\n"_ba;
    // A missing group is appended after a blank line, so the existing text stays an unchanged
    // prefix of the result.
    QTest::newRow("group added") << "[KDE]\nSingleClick=false\n"_ba
                                 << "[KDE]\nSingleClick=false\n\n[General]\n"
                                    "BrowserApplication=c.desktop\n"_ba;
}

void TestDesktopSettings::kdeWrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QByteArray written = DesktopBrowserSettings::withKdeBrowser(before, u"c.desktop"_s);
    QCOMPARE(written, after);
    // Reading the result back ties the two functions together: what the writer produces, the
    // reader must find.
    QCOMPARE(DesktopBrowserSettings::kdeBrowser(written), std::optional(u"c.desktop"_s));
}

void TestDesktopSettings::xfce()
{
    const QByteArray before =
        "MailReader=thunderbird\nWebBrowser=firefox\nTerminalEmulator=xfce4\n";
    QCOMPARE(DesktopBrowserSettings::xfceBrowser(before), std::optional(u"firefox"_s));
    const QByteArray after = DesktopBrowserSettings::withXfceBrowser(before, u"c"_s);
    // Unlike the kdeglobals edit, the old line is taken out and the new one goes to the end.
    QCOMPARE(after, "MailReader=thunderbird\nTerminalEmulator=xfce4\nWebBrowser=c\n"_ba);
    QCOMPARE(DesktopBrowserSettings::xfceBrowser("MailReader=x\n"), std::nullopt);
    // An empty file gains just the one line, without a group header, as helpers.rc has no groups
    // here.
    QCOMPARE(DesktopBrowserSettings::withXfceBrowser(QByteArray(), u"c"_s), "WebBrowser=c\n"_ba);
}

void TestDesktopSettings::execQuoting_data()
{
    QTest::addColumn<QString>("executable");
    QTest::newRow("plain") << u"/usr/bin/corvane"_s;
    QTest::newRow("space") << u"/home/me/my builds/corvane"_s;
    // These characters have a meaning inside double quotes or to a shell, so each must be escaped
    // to survive as part of the path.
    QTest::newRow("shell characters") << u"/tmp/a\"b`c$d\\e;f'g/corvane"_s;
    // A percent sign starts a field code in an Exec line, so a literal one has to be written as
    // "%%".
    QTest::newRow("percent") << u"/tmp/100%/corvane"_s;
}

void TestDesktopSettings::execQuoting()
{
    // GIO must read the Exec line of the written entry back as the executable, then "--".
    QFETCH(QString, executable);
    const QByteArray text = OwnDesktopEntry::text(executable);
    // Reading through GKeyFile undoes the key file's own escaping first; the quoting of the
    // command is a second layer, undone by g_shell_parse_argv below.
    GKeyFile* file = g_key_file_new();
    QVERIFY(g_key_file_load_from_data(file, text.constData(), gsize(text.size()), G_KEY_FILE_NONE,
                                      nullptr));
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    QVERIFY(exec);
    QString line = QString::fromUtf8(exec);
    g_free(exec);
    g_key_file_free(file);
    QVERIFY(line.endsWith(u" -- %U"_s));
    // " -- %U" is 6 characters long. With it gone, only the quoted program is left to parse.
    line.chop(6);
    // This does what expanding the field codes would: "/tmp/100%%/corvane" becomes
    // "/tmp/100%/corvane".
    line.replace(u"%%"_s, u"%"_s);
    gchar** argv = nullptr;
    gint argc = 0;
    QVERIFY(g_shell_parse_argv(line.toUtf8().constData(), &argc, &argv, nullptr));
    // One argument proves that the space in "my builds" did not split the path.
    QCOMPARE(argc, 1);
    QCOMPARE(QString::fromUtf8(argv[0]), executable);
    g_strfreev(argv);
}

void TestDesktopSettings::xdgSettingsAnswer_data()
{
    using State = DefaultBrowserSetting::State;
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("value");
    QTest::newRow("Corvane") << "org.corvane.Corvane.desktop\n"_ba << State::Corvane
                             << u"org.corvane.Corvane.desktop"_s;
    QTest::newRow("another") << "firefox-esr.desktop\n"_ba << State::Other
                             << u"firefox-esr.desktop"_s;
    // The ID must match as a whole; a shared beginning is not enough to count as Corvane.
    QTest::newRow("a longer ID") << "org.corvane.Corvane.Old.desktop\n"_ba << State::Other
                                 << u"org.corvane.Corvane.Old.desktop"_s;
    QTest::newRow("nothing") << ""_ba << State::Unset << QString();
    // Output that cannot be a single entry ID is dropped altogether: the state is unset and the
    // value empty, not the first line or a shortened text.
    QTest::newRow("two lines") << "a.desktop\nb.desktop\n"_ba << State::Unset << QString();
    QTest::newRow("too long") << QByteArray(300, 'x') << State::Unset << QString();
}

void TestDesktopSettings::xdgSettingsAnswer()
{
    QFETCH(QByteArray, output);
    QFETCH(DefaultBrowserSetting::State, state);
    QFETCH(QString, value);
    const DefaultBrowserSetting answer = DefaultBrowserPlaces::xdgSettingsAnswer(output);
    QCOMPARE(answer.place, u"xdg-settings default-web-browser"_s);
    QCOMPARE(answer.state, state);
    QCOMPARE(answer.value, value);
    // This place is only reported, so it must not be offered as one that can be set.
    QVERIFY(!answer.settable);
}

void TestDesktopSettings::browserVariable_data()
{
    using State = DefaultBrowserSetting::State;
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<State>("state");
    QTest::newRow("unset") << std::optional<QString>() << State::Unset;
    // An empty variable is treated like a missing one.
    QTest::newRow("empty") << std::optional(QString()) << State::Unset;
    QTest::newRow("corvane") << std::optional(u"corvane"_s) << State::Corvane;
    // The variable is a list separated by colons, of which the first command decides, judged by
    // its file name without the folders: "/usr/bin/corvane:w3m" is Corvane, "w3m:corvane" is not.
    QTest::newRow("corvane by path, first of two")
        << std::optional(u"/usr/bin/corvane:w3m"_s) << State::Corvane;
    // Whatever follows the program name, here "%s", plays no part in the match.
    QTest::newRow("corvane-app with an argument")
        << std::optional(u"/opt/corvane/libexec/corvane-app %s"_s) << State::Corvane;
    QTest::newRow("another first") << std::optional(u"w3m:corvane"_s) << State::Other;
    QTest::newRow("a name that only begins alike")
        << std::optional(u"corvane-old"_s) << State::Other;
}

void TestDesktopSettings::browserVariable()
{
    QFETCH(std::optional<QString>, value);
    QFETCH(DefaultBrowserSetting::State, state);
    const DefaultBrowserSetting variable = DefaultBrowserPlaces::browserVariable(value);
    QCOMPARE(variable.place, u"$BROWSER"_s);
    QCOMPARE(variable.state, state);
    // The value is shown as it was set, with the later commands and arguments, even though only
    // the first command decides the state.
    QCOMPARE(variable.value, value.value_or(QString()));
    QVERIFY(!variable.settable);
}

void TestDesktopSettings::mimeAppsListed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("listed");
    const QByteArray group = "[Default Applications]\n"_ba;
    // The order of the list is kept, and the closing semicolon does not add an empty entry.
    QTest::newRow("a list") << group + "x-scheme-handler/http=firefox.desktop;chromium.desktop;\n"
                            << QStringList{u"firefox.desktop"_s, u"chromium.desktop"_s};
    QTest::newRow("spaces around the key") << group + "x-scheme-handler/http = firefox.desktop\n"
                                           << QStringList{u"firefox.desktop"_s};
    QTest::newRow("another group")
        << "[Added Associations]\nx-scheme-handler/http=firefox.desktop\n"_ba << QStringList{};
    // As GIO reads it: the later of two lines for a type, also in a repeated group, counts.
    QTest::newRow("a type listed twice")
        << group + "x-scheme-handler/http=firefox.desktop\nx-scheme-handler/http=chromium.desktop\n"
        << QStringList{u"chromium.desktop"_s};
    QTest::newRow("the group repeated")
        << group + "x-scheme-handler/http=firefox.desktop\n[Other]\n" + group +
               "x-scheme-handler/http=chromium.desktop\n"
        << QStringList{u"chromium.desktop"_s};
    // GIO reads nothing of a file with a line that is neither a group, a key nor a comment.
    QTest::newRow("not a key file") << group + "x-scheme-handler/http=firefox.desktop\nnot a key\n"
                                    << QStringList{};
    // The half-megabyte line comes before the wanted one, so a reader that stops at it or cuts the
    // file short would find nothing.
    QTest::newRow("a very long line") << group + "text/html=" + QByteArray(512 * 1024, 'x') +
                                             "\nx-scheme-handler/http=firefox.desktop\n"
                                      << QStringList{u"firefox.desktop"_s};
}

// Which browsers mimeapps.list names, read as the program that opens the link reads them: else
// Corvane would call itself the default where links go elsewhere, or the other way round.
void TestDesktopSettings::mimeAppsListed()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, listed);
    QCOMPARE(MimeAppsDefaults::listed(text, u"x-scheme-handler/http"_s), listed);
}

void TestDesktopSettings::replacedBrowsersFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ReplacedBrowsers::Places>("places");
    QTest::newRow("as written")
        << "[Replaced]\nkdeglobals=firefox-esr.desktop\ntext/html=chromium\n"_ba
        << ReplacedBrowsers::Places{{u"kdeglobals"_s, u"firefox-esr.desktop"_s},
                                    {u"text/html"_s, u"chromium"_s}};
    QTest::newRow("another group only")
        << "[Other]\ntext/html=chromium\n"_ba << ReplacedBrowsers::Places{};
    // The literal operator takes its length from the literal, so the zero byte and the text after
    // it are part of the test data.
    QTest::newRow("not a key file") << "\x7f\x45LF\x01\x00garbage"_ba << ReplacedBrowsers::Places{};
    // A bad value costs only its own line: of the three, helpers.rc is still used.
    QTest::newRow("empty and overlong values left out")
        << "[Replaced]\ntext/html=\nkdeglobals="_ba + QByteArray(2000, 'x') +
               "\nhelpers.rc=firefox\n"_ba
        << ReplacedBrowsers::Places{{u"helpers.rc"_s, u"firefox"_s}};
    // The padding is a comment, so the file is valid and its first entry readable; its size alone
    // makes the whole of it unused.
    QTest::newRow("a file too large to be one written here")
        << "[Replaced]\ntext/html=chromium\n#"_ba + QByteArray(128 * 1024, 'x') + '\n'
        << ReplacedBrowsers::Places{};
}

// The file restore-default reads is outside input: what could not have been written is not used,
// and what is added keeps the rest.
void TestDesktopSettings::replacedBrowsersFile()
{
    QFETCH(QByteArray, text);
    QFETCH(ReplacedBrowsers::Places, places);
    m_xdg.setConfigFile(u"corvane/replaced-browsers"_s, text);
    QCOMPARE(ReplacedBrowsers::read(), places);

    // remember() and forget() return something that tests true on failure, hence the negation.
    QVERIFY(!ReplacedBrowsers::remember({{u"x-scheme-handler/https"_s, u"vivaldi-stable"_s}}));
    // The expected result starts from what was readable before, so an entry lost while adding
    // fails the comparison. For the unusable files, only the new entry remains.
    ReplacedBrowsers::Places added = places;
    added.insert(u"x-scheme-handler/https"_s, u"vivaldi-stable"_s);
    QCOMPARE(ReplacedBrowsers::read(), added);
    // Forgetting also leaves nothing behind for the next row.
    QVERIFY(!ReplacedBrowsers::forget());
    QCOMPARE(ReplacedBrowsers::read(), ReplacedBrowsers::Places{});
}

void TestDesktopSettings::placesSayWhyTheyAreNotSeen_data()
{
    using State = DefaultBrowserSetting::State;
    // Corvane's installed entry runs a program not on PATH; xdg-settings is on PATH.
    QTest::addColumn<bool>("ownProgramMissing");
    QTest::addColumn<bool>("xdgSettingsMissing");
    QTest::addColumn<QString>("place");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("value");
    QTest::newRow("xdg-utils not installed")
        << false << true << u"xdg-settings default-web-browser"_s << State::NotRead
        << u"xdg-settings is not installed (Debian: xdg-utils)"_s;
    // mimeapps.list names Corvane first and firefox second. The place must still show Corvane,
    // marked hidden, and not pass over it to firefox.
    QTest::newRow("own entry hidden: a type naming it")
        << true << false << u"mimeapps.list x-scheme-handler/https"_s << State::Hidden
        << u"org.corvane.Corvane"_s;
    // The place name contains a path from the fixture, which is ready here because initTestCase
    // runs before the data functions.
    QTest::newRow("own entry hidden: the entry")
        << true << false
        << u"desktop entry "_s + m_xdg.applicationsFolder(XdgFixture::Location::System) +
               u"/org.corvane.Corvane.desktop"_s
        << State::Hidden << u"its program corvane-not-on-path is not on PATH"_s;
}

// What a desktop does not see is named with the reason, not reported as unset or left out.
void TestDesktopSettings::placesSayWhyTheyAreNotSeen()
{
    QFETCH(bool, ownProgramMissing);
    QFETCH(bool, xdgSettingsMissing);
    QFETCH(QString, place);
    QFETCH(DefaultBrowserSetting::State, state);
    QFETCH(QString, value);
    QString entry;
    if (ownProgramMissing) {
        entry = m_xdg.addEntry(u"org.corvane.Corvane"_s,
                               u"Name=Corvane\nExec=corvane-not-on-path -- %U\n"
                               u"MimeType=x-scheme-handler/http;x-scheme-handler/https;"_s);
        m_xdg.updateDatabase();
        m_xdg.setMimeApps("[Default Applications]\n"
                          "x-scheme-handler/https=org.corvane.Corvane.desktop;firefox.desktop\n");
    }
    // PATH is kept and put back right after the read, ahead of every check: a failing check
    // returns at once and would leave the later cases without their tools.
    const QByteArray path = qgetenv("PATH");
    // An empty folder as the whole of PATH makes every tool look uninstalled. It has to outlive
    // the read, so it is declared outside the condition.
    const QTemporaryDir noTools;
    if (xdgSettingsMissing)
        qputenv("PATH", QFile::encodeName(noTools.path()));
    // The cache is created for this read, after the entry and PATH are in place, so it holds no
    // lookups made before them.
    HandlerCache handlers;
    const QList<DefaultBrowserSetting> settings = DefaultBrowserPlaces::read(handlers);
    qputenv("PATH", path);
    // The entry is removed before the checks for the same reason as PATH is restored: init does
    // not remove it, and it would hide Corvane in later cases.
    if (!entry.isEmpty()) {
        QFile::remove(entry);
        m_xdg.setMimeApps(QByteArray());
        m_xdg.updateDatabase();
    }
    const auto found =
        std::find_if(settings.cbegin(), settings.cend(),
                     [&](const DefaultBrowserSetting& s) { return s.place == place; });
    // This check guards the two below, which dereference the iterator.
    QVERIFY2(found != settings.cend(), qPrintable(place));
    QCOMPARE(found->state, state);
    QCOMPARE(found->value, value);
}

QString TestDesktopSettings::pathOf(Target target) const
{
    // There is no default label, so compilers can warn when a new Target has no path here.
    switch (target) {
    case Target::OwnEntry:
        return m_xdg.dataHome() + u"/applications/org.corvane.Corvane.desktop"_s;
    case Target::KdeGlobals:
        return m_xdg.configHome() + u"/kdeglobals"_s;
    case Target::XfceHelper:
        // The helper is named after the entry in m_browser, so this path must change together with
        // the browser added in initTestCase.
        return m_xdg.dataHome() + u"/xfce4/helpers/firefox.desktop"_s;
    case Target::XfceHelpersRc:
        return m_xdg.configHome() + u"/xfce4/helpers.rc"_s;
    }
    return QString();
}

// Returns nothing on success and the error text otherwise. The two XFCE targets share one call,
// since setBrowser writes the helper and then helpers.rc; the target only decides which file the
// caller looks at.
std::optional<QString> TestDesktopSettings::write(Target target) const
{
    if (target == Target::OwnEntry)
        return OwnDesktopEntry::settle(u"/usr/bin/corvane"_s);
    // setBrowser is not told which desktop it serves, so the variable is set anew on each call and
    // no earlier row's desktop remains.
    qputenv("XDG_CURRENT_DESKTOP", target == Target::KdeGlobals ? "KDE" : "XFCE");
    return DesktopBrowserSettings().setBrowser(*m_browser);
}

void TestDesktopSettings::staleEntryGoesWithoutTheCacheTool()
{
    // The entry written for a build tree, then the package's own installed beside it.
    QVERIFY(!OwnDesktopEntry::settle(u"/usr/bin/corvane"_s));
    // Without this check, the test at the end could pass because the entry had never been written.
    const QString written = pathOf(Target::OwnEntry);
    QVERIFY(QFileInfo::exists(written));
    const QString installed =
        m_xdg.addEntry(u"org.corvane.Corvane"_s, u"Name=Corvane\nExec=/usr/bin/corvane -- %U"_s);
    // A system without update-desktop-database: the written entry still goes, and that is success.
    const QByteArray path = qgetenv("PATH");
    const QTemporaryDir noTools;
    qputenv("PATH", QFile::encodeName(noTools.path()));
    // The argument is the same as in the first call; only the installed entry makes settle remove
    // the file now instead of writing it.
    const std::optional<QString> error = OwnDesktopEntry::settle(u"/usr/bin/corvane"_s);
    qputenv("PATH", path);
    // init does not clear the installed entry. Left behind by a failing check, it would keep later
    // cases from getting a written entry of their own.
    QFile::remove(installed);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QVERIFY(!QFileInfo::exists(written));
}

void TestDesktopSettings::failedWriteIsReported_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("before");
    // A line the new file holds.
    QTest::addColumn<QByteArray>("written");
    const struct {
        const char* name;
        Target target;
        QByteArray before;
        QByteArray written;
    } targets[] = {
        {"own entry", Target::OwnEntry, OwnDesktopEntry::text(u"/usr/bin/old-corvane"_s),
         "Exec=/usr/bin/corvane -- %U"},
        {"kdeglobals", Target::KdeGlobals,
         "[General]\nBrowserApplication=chromium.desktop\nColorScheme=Breeze\n",
         "BrowserApplication=firefox.desktop"},
        {"XFCE helper", Target::XfceHelper, "[Desktop Entry]\nType=X-XFCE-Helper\nName=Old\n",
         "X-XFCE-Category=WebBrowser"},
        {"helpers.rc", Target::XfceHelpersRc, "WebBrowser=chromium\n", "WebBrowser=firefox"},
    };
    for (const auto& [name, target, before, written] : targets) {
        QTest::addRow("%s, nothing in the way", name)
            << target << Fault::None << QByteArray() << written;
        QTest::addRow("%s, over an earlier one", name)
            << target << Fault::None << before << written;
        // kdeglobals lies in the config folder itself; helpers.rc is written after the helper,
        // which the full disk stops first.
        if (target != Target::KdeGlobals)
            QTest::addRow("%s, its folder is a file", name)
                << target << Fault::FolderIsAFile << QByteArray() << written;
        if (target != Target::XfceHelpersRc)
            QTest::addRow("%s, disk full", name) << target << Fault::DiskFull << before << written;
        // Only these two files are edited with their other lines kept, so for them an unreadable
        // earlier file has to stop the write. The padding is a comment of 1100 KiB, which leaves
        // the file valid apart from its size.
        if (target == Target::KdeGlobals || target == Target::XfceHelpersRc)
            QTest::addRow("%s, too large to read", name)
                << target << Fault::TooLargeToRead
                << before + "# " + QByteArray(1100 * 1024, 'x') + '\n'
                << written;
    }
}

void TestDesktopSettings::failedWriteIsReported()
{
    QFETCH(Target, target);
    QFETCH(Fault, fault);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, written);
    const QString path = pathOf(target);
    const QString folder = QFileInfo(path).absolutePath();
    // The file object ends with this block, which flushes and closes it before the write under
    // test begins.
    if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    if (fault == Fault::FolderIsAFile) {
        // The folder has to go first, since a file cannot be created where a folder of that name
        // exists.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // The lambda limits how long the file size limit lives: it is destroyed on return, before the
    // checks and the test's own output.
    const std::optional<QString> error = [&] {
        std::optional<FileSizeLimit> limit;
        if (fault == Fault::DiskFull)
            limit.emplace(16);
        return write(target);
    }();

    if (fault == Fault::None) {
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
    } else {
        // The place that could not be written is named: the folder, or the file.
        QVERIFY(error);
        // The path begins with the folder, so in the blocked case a message naming the full path
        // is accepted as well.
        QVERIFY2(error->contains(fault == Fault::FolderIsAFile ? folder : path),
                 qPrintable(*error));
    }
    // The new file whole, or the one before as it was, and nothing half-written beside it.
    QFile file(path);
    // With the folder blocked, the file cannot be opened and the text is empty, which equals the
    // empty "before" of those rows.
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Whole lines are compared, so a longer line that merely contains the expected text does not
    // count.
    if (fault == Fault::None)
        QVERIFY2(text.split('\n').contains(written), text.constData());
    else
        QCOMPARE(text, before);
    // The pattern also finds leftovers whose names start with the target's, as the temporary files
    // of QSaveFile do. At most the file itself may be listed; where there was none before and the
    // write failed, the list must be empty.
    const QString name = QFileInfo(path).fileName();
    QCOMPARE(QDir(folder).entryList({name + u'*'}, QDir::AllEntries | QDir::Hidden),
             text.isEmpty() ? QStringList() : QStringList{name});
}

QTEST_GUILESS_MAIN(TestDesktopSettings)
#include "tst_desktopsettings.moc"
