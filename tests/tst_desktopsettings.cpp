#include "platform/DefaultBrowserPlaces.h"
#include "platform/DesktopBrowserSettings.h"
#include "platform/OwnDesktopEntry.h"

#include <QTest>

#include <glib.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(DefaultBrowserSetting::State)

// The desktop settings files Corvane reads and edits, and its own entry's Exec line.
class TestDesktopSettings final : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
};

void TestDesktopSettings::kdeRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<QString>>("browser");
    QTest::newRow("set") << "[General]\nBrowserApplication=firefox.desktop\n"_ba
                         << std::optional(u"firefox.desktop"_s);
    QTest::newRow("with a KDE flag")
        << "[General]\nBrowserApplication[$e]=!firefox\n"_ba << std::optional(u"!firefox"_s);
    QTest::newRow("spaces around") << "[General]\n BrowserApplication = brave.desktop \n"_ba
                                   << std::optional(u"brave.desktop"_s);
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
    QTest::newRow("replaced, flags and other lines kept")
        << "# comment\n[$Version]\nupdate_info=a\n\n[General]\nBrowserApplication[$e]=!ff\n"
           "ColorScheme=Breeze\n\n[KDE]\nBrowserApplication=untouched\n"_ba
        << "# comment\n[$Version]\nupdate_info=a\n\n[General]\nBrowserApplication=c.desktop\n"
           "ColorScheme=Breeze\n\n[KDE]\nBrowserApplication=untouched\n"_ba;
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
    QCOMPARE(DesktopBrowserSettings::kdeBrowser(written), std::optional(u"c.desktop"_s));
}

void TestDesktopSettings::xfce()
{
    const QByteArray before =
        "MailReader=thunderbird\nWebBrowser=firefox\nTerminalEmulator=xfce4\n";
    QCOMPARE(DesktopBrowserSettings::xfceBrowser(before), std::optional(u"firefox"_s));
    const QByteArray after = DesktopBrowserSettings::withXfceBrowser(before, u"c"_s);
    QCOMPARE(after, "MailReader=thunderbird\nTerminalEmulator=xfce4\nWebBrowser=c\n"_ba);
    QCOMPARE(DesktopBrowserSettings::xfceBrowser("MailReader=x\n"), std::nullopt);
    QCOMPARE(DesktopBrowserSettings::withXfceBrowser(QByteArray(), u"c"_s), "WebBrowser=c\n"_ba);
}

void TestDesktopSettings::execQuoting_data()
{
    QTest::addColumn<QString>("executable");
    QTest::newRow("plain") << u"/usr/bin/corvane"_s;
    QTest::newRow("space") << u"/home/me/my builds/corvane"_s;
    QTest::newRow("shell characters") << u"/tmp/a\"b`c$d\\e;f'g/corvane"_s;
    QTest::newRow("percent") << u"/tmp/100%/corvane"_s;
}

void TestDesktopSettings::execQuoting()
{
    // GIO must read the Exec line of the written entry back as the executable, then "--".
    QFETCH(QString, executable);
    const QByteArray text = OwnDesktopEntry::text(executable);
    GKeyFile* file = g_key_file_new();
    QVERIFY(g_key_file_load_from_data(file, text.constData(), gsize(text.size()), G_KEY_FILE_NONE,
                                      nullptr));
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    QVERIFY(exec);
    QString line = QString::fromUtf8(exec);
    g_free(exec);
    g_key_file_free(file);
    QVERIFY(line.endsWith(u" -- %U"_s));
    line.chop(6);
    line.replace(u"%%"_s, u"%"_s);
    gchar** argv = nullptr;
    gint argc = 0;
    QVERIFY(g_shell_parse_argv(line.toUtf8().constData(), &argc, &argv, nullptr));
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
    QTest::newRow("a longer ID") << "org.corvane.Corvane.Old.desktop\n"_ba << State::Other
                                 << u"org.corvane.Corvane.Old.desktop"_s;
    QTest::newRow("nothing") << ""_ba << State::Unset << QString();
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
    QVERIFY(!answer.settable);
}

void TestDesktopSettings::browserVariable_data()
{
    using State = DefaultBrowserSetting::State;
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<State>("state");
    QTest::newRow("unset") << std::optional<QString>() << State::Unset;
    QTest::newRow("empty") << std::optional(QString()) << State::Unset;
    QTest::newRow("corvane") << std::optional(u"corvane"_s) << State::Corvane;
    QTest::newRow("corvane by path, first of two")
        << std::optional(u"/usr/bin/corvane:w3m"_s) << State::Corvane;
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
    QCOMPARE(variable.value, value.value_or(QString()));
    QVERIFY(!variable.settable);
}

QTEST_GUILESS_MAIN(TestDesktopSettings)
#include "tst_desktopsettings.moc"
