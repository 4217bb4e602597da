// SPDX-License-Identifier: GPL-3.0-or-later
// The quick reader of the settings text against QSettings itself: whatever it reads, it reads as
// QSettings does; it reads the form QSettings writes for Corvane's values; and it leaves
// everything odd to QSettings.
#include "model/AppRule.h"
#include "model/SettingsText.h"
#include "model/SiteRule.h"

#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What QSettings reads from `text`: every key and its value.
QVariantHash readBySettings(const QTemporaryDir& dir, const QByteArray& text)
{
    // A name of its own each time: QSettings keeps what it read of a file.
    static int count = 0;
    const QString path = dir.filePath(u"read%1.conf"_s.arg(++count));
    QFile file(path);
    // A short write counts as failure, and the empty hash it gives cannot pass the check for two
    // keys in readsWhatQSettingsWrites. Empty `text` is no failure: 0 bytes written equal a size
    // of 0.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    // Closing flushes QFile's buffer; QSettings opens the path by itself and would otherwise miss
    // bytes still held here.
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    QVariantHash values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// The text QSettings writes for `values`.
QByteArray writtenBySettings(const QTemporaryDir& dir, const QVariantHash& values)
{
    // This counter is separate from the one in readBySettings. The prefixes "read" and "written"
    // keep the two series of files apart in the folder they share.
    static int count = 0;
    const QString path = dir.filePath(u"written%1.conf"_s.arg(++count));
    {
        // The block matters: QSettings writes pending changes at the latest in its destructor, so
        // the file is complete only once `settings` is gone.
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same keys, each with the same type and value.
bool sameValues(const QVariantHash& read, const QVariantHash& expected)
{
    // Equal counts, together with finding each expected key below, mean that `read` holds no extra
    // keys either.
    if (read.keys().size() != expected.keys().size())
        return false;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto found = read.constFind(it.key());
        // The type is compared apart from the value because QVariant calls some values of
        // different types equal, such as the int 1 and the double 1.0.
        if (found == read.cend() || found->metaType() != it->metaType() || *found != *it)
            return false;
    }
    return true;
}

} // namespace

// Two table-driven tests approach the reader from both sides: one starts from values and lets
// QSettings write the text, the other starts from handwritten text. In both, the `plain` column
// says whether SettingsText::read must return a result, and a returned result must match what
// readBySettings gives for the same bytes.
class TestSettingsText final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its `_data` slot by name and runs the test once for each row, so
    // renaming one means renaming the other.
    void readsWhatQSettingsWrites_data();
    void readsWhatQSettingsWrites();
    void oddTextIsLeftToQSettings_data();
    void oddTextIsLeftToQSettings();
    void someKeysOnly();

private:
    // Shared by all rows and removed with its files when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestSettingsText::readsWhatQSettingsWrites_data()
{
    QTest::addColumn<QVariant>("value");
    // False: QSettings writes it in a form the quick reader leaves to QSettings.
    QTest::addColumn<bool>("plain");

    // Holds the bytes 0 to 255 once each. The counter is an int because a char could not reach the
    // end value 256.
    QByteArray everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte.append(char(c));
    const QList<SiteRule> sites{
        SiteRule(u"example.com"_s, u"firefox"_s),
        SiteRule(u"xn--bcher-kva.example"_s, u"google-chrome"_s, u"Profile 1"_s),
        SiteRule(u"stored \"as is\" \\ é 😀"_s, u"a,b;c=d"_s, u"Work — Ünï"_s)};
    const QList<AppRule> apps{
        AppRule(u"org.gnome.Evolution"_s, u"Évolution \"Mail\""_s,
                u"/usr/share/applications/org.gnome.Evolution.desktop"_s, u"firefox"_s),
        AppRule(u"com.example.Tab"_s, u"Tab\tand\nline \x01\x7f"_s, QString(), u"ask"_s)};

    QTest::newRow("browser id") << QVariant(u"google-chrome"_s) << true;
    QTest::newRow("profile with a space") << QVariant(u"Profile 1"_s) << true;
    QTest::newRow("empty text") << QVariant(QString()) << true;
    QTest::newRow("spaces around") << QVariant(u"  both ends "_s) << true;
    QTest::newRow("comma") << QVariant(u"a,b"_s) << true;
    QTest::newRow("semicolon and equals") << QVariant(u"a;b=c"_s) << true;
    QTest::newRow("quotes and backslashes") << QVariant(u"say \"hi\" C:\\dir\\"_s) << true;
    QTest::newRow("line breaks and tabs") << QVariant(u"a\tb\nc\rd\ve\ff\ag\bh"_s) << true;
    QTest::newRow("control characters") << QVariant(u"\x01\x1f x"_s) << true;
    // The literals are split for C++, which would otherwise take "\x01abc" as one escape. The
    // settings text has the same trap: an escape for 1 followed by a plain "a" would read back as
    // 0x1a.
    QTest::newRow("control before a hex digit") << QVariant(u"\x01"
                                                            "abc\x02"
                                                            "9"_s)
                                                << true;
    QTest::newRow("non-ASCII") << QVariant(u"Ünïcödé — 日本 😀 \x7f"_s) << true;
    // A leading @ marks typed values such as @ByteArray(...), so QSettings doubles it in plain
    // text: "@home" is written as "@@home", and "@@home" as "@@@home". The reader has to take
    // exactly one sign off again.
    QTest::newRow("at sign") << QVariant(u"@home"_s) << true;
    QTest::newRow("two at signs") << QVariant(u"@@home"_s) << true;
    QTest::newRow("text like a byte array") << QVariant(u"@ByteArray(x)"_s) << true;
    // A bool comes back from the file as the text "true" or "false". That is why the test compares
    // with what QSettings reads and not with the value put in.
    QTest::newRow("switch on") << QVariant(true) << true;
    QTest::newRow("switch off") << QVariant(false) << true;
    QTest::newRow("number") << QVariant(42) << true;
    QTest::newRow("site rules") << QVariant(SiteRule::encodeList(sites)) << true;
    QTest::newRow("app rules") << QVariant(AppRule::encodeList(apps)) << true;
    QTest::newRow("empty list") << QVariant(SiteRule::encodeList({})) << true;
    QTest::newRow("empty bytes") << QVariant(QByteArray()) << true;
    QTest::newRow("every byte") << QVariant(everyByte) << true;
    QTest::newRow("bytes with a comma") << QVariant("a, b;c"_ba) << true;
    QTest::newRow("bytes with spaces around") << QVariant(" x "_ba) << true;
    QTest::newRow("byte before a hex digit") << QVariant("\x7f"
                                                         "a\xff"
                                                         "0"_ba)
                                             << true;
    // Five characters: a, NUL, b, NUL, 1. The `_s` literal keeps embedded NULs, and the split
    // stops C++ from reading "\01" as one octal escape.
    QTest::newRow("NUL in text") << QVariant(u"a\0b\0"
                                             "1"_s)
                                 << false; // @String(...)
    QTest::newRow("list") << QVariant(QStringList{u"a"_s, u"b"_s}) << false;
    QTest::newRow("empty list of texts") << QVariant(QStringList()) << false;
    QTest::newRow("rectangle") << QVariant(QRect(1, 2, 3, 4)) << false;
}

void TestSettingsText::readsWhatQSettingsWrites()
{
    QFETCH(QVariant, value);
    QFETCH(bool, plain);
    // The second key puts the tested value in a text with another entry, so a value read too far
    // or cut short can also disturb its neighbour.
    const QByteArray text =
        writtenBySettings(m_dir, {{u"value"_s, value}, {u"defaultBrowserID"_s, u"firefox"_s}});
    const QVariantHash expected = readBySettings(m_dir, text);
    // Guards the helpers: a failed write or read leaves fewer than two keys and stops the row
    // here.
    QCOMPARE(expected.size(), 2);
    const std::optional<QVariantHash> read = SettingsText::read(text);
    // Checked in both directions. Accepting a form marked false fails the row just as refusing a
    // plain one does.
    QCOMPARE(read.has_value(), plain);
    if (read)
        QVERIFY2(sameValues(*read, expected), text.left(400).constData());
}

void TestSettingsText::oddTextIsLeftToQSettings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("plain");

    QTest::newRow("no heading") << "key=value"_ba << true;
    QTest::newRow("empty lines") << "\n[General]\n\nkey=value\n\n"_ba << true;
    QTest::newRow("empty value") << "[General]\nkey=\nother=\"\"\n"_ba << true;
    QTest::newRow("keys differing in case") << "Key=1\nkey=2\n"_ba << true;
    // Two and four digits are accepted: \x41 is 65, the letter A, and \x263a is one 16-bit
    // character. The row with five digits further down must be refused.
    QTest::newRow("hex escapes") << "key=\\x41\\x263a\\x1F60\n"_ba << true;
    // \x29 is the closing parenthesis, so the end of the byte array has to be looked for after
    // escapes are decoded, not in the raw line.
    QTest::newRow("byte array closed by an escape") << "key=@ByteArray(a\\x29\n"_ba << true;
    QTest::newRow("quoted byte array") << "key=\"@ByteArray(a,b;c)\"\n"_ba << true;
    QTest::newRow("equals in a value") << "key=a=b\n"_ba << true;

    // Empty text is a valid result without keys, which differs from std::nullopt, the answer for
    // text left to QSettings.
    QTest::newRow("empty text") << QByteArray() << true;
    QTest::newRow("CRLF") << "[General]\r\nkey=value\r\n"_ba << false;
    QTest::newRow("byte order mark") << "\xef\xbb\xbfkey=value\n"_ba << false;
    QTest::newRow("mark inside a value") << "key=\xef\xbb\xbfvalue\n"_ba << false;
    QTest::newRow("comment") << "; note\nkey=value\n"_ba << false;
    QTest::newRow("hash line") << "#note\nkey=value\n"_ba << false;
    QTest::newRow("comment after a value") << "key=value ;note\n"_ba << false;
    QTest::newRow("spaces around equals") << "key = value\n"_ba << false;
    QTest::newRow("tab before a value") << "key=\tvalue\n"_ba << false;
    QTest::newRow("unclosed quote") << "key=\"open\nother=x\n"_ba << false;
    QTest::newRow("text after a quote") << "key=\"a\"b\n"_ba << false;
    QTest::newRow("quote inside") << "key=a\"b\"\n"_ba << false;
    QTest::newRow("key twice") << "key=1\nkey=2\n"_ba << false;
    QTest::newRow("heading twice") << "[General]\nkey=1\n[General]\nother=2\n"_ba << false;
    QTest::newRow("other section") << "[section]\nkey=value\n"_ba << false;
    QTest::newRow("general in lower case") << "[general]\nkey=value\n"_ba << false;
    QTest::newRow("escaped key") << "a%20b=value\n"_ba << false;
    QTest::newRow("group key") << "a\\b=value\n"_ba << false;
    QTest::newRow("empty key") << "=value\n"_ba << false;
    QTest::newRow("line without equals") << "key\n"_ba << false;
    QTest::newRow("continued line") << "key=a\\\nb\n"_ba << false;
    QTest::newRow("trailing backslash") << "key=a\\"_ba << false;
    QTest::newRow("octal escape") << "key=\\101\n"_ba << false;
    // \0 counts as NUL only if no octal digit follows: "\0b" is NUL and b, while "\01" in the next
    // row is an octal escape and is refused.
    QTest::newRow("NUL escape") << "key=a\\0b\n"_ba << true;
    QTest::newRow("NUL escape before an octal digit") << "key=a\\01\n"_ba << false;
    QTest::newRow("question mark escape") << "key=\\?\n"_ba << false;
    QTest::newRow("five hex digits") << "key=\\x41424\n"_ba << false;
    QTest::newRow("x without digits") << "key=\\xg\n"_ba << false;
    QTest::newRow("raw control character") << "key=a\x01"
                                              "b\n"_ba
                                           << false;
    // The length is given because the constructor would otherwise stop at the NUL; "key=a", NUL,
    // "b" and the line feed make 8 bytes.
    QTest::newRow("raw NUL") << QByteArray("key=a\0b\n", 8) << false;
    QTest::newRow("invalid UTF-8") << "key=\xff\xfe\n"_ba << false;
    // The bytes c3 and a9 would together be one UTF-8 character, but the escape between them
    // leaves two invalid halves.
    QTest::newRow("split UTF-8") << "key=\xc3\\x41\xa9\n"_ba << false;
    QTest::newRow("list") << "key=a,b\n"_ba << false;
    QTest::newRow("quoted list") << "key=\"a\", \"b\"\n"_ba << false;
    QTest::newRow("unclosed byte array") << "key=@ByteArray(abc\n"_ba << false;
    QTest::newRow("UTF-8 in a byte array") << "key=@ByteArray(\xc3\xa9)\n"_ba << false;
    // 0x100 is 256, one more than a byte can hold.
    QTest::newRow("wide escape in a byte array") << "key=@ByteArray(\\x100)\n"_ba << false;
    QTest::newRow("invalid") << "key=@Invalid()\n"_ba << false;
    QTest::newRow("variant") << "key=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n"_ba << false;
    // \x40 is the at sign, so the decoded value begins like a typed one although the raw text does
    // not.
    QTest::newRow("at sign made by an escape") << "key=\\x40Invalid()\n"_ba << false;
}

void TestSettingsText::oddTextIsLeftToQSettings()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, plain);
    const std::optional<QVariantHash> read = SettingsText::read(text);
    QCOMPARE(read.has_value(), plain);
    // Only accepted rows are compared; for refused ones the test says nothing about what QSettings
    // makes of the text.
    if (read)
        QVERIFY(sameValues(*read, readBySettings(m_dir, text)));
}

void TestSettingsText::someKeysOnly()
{
    const QByteArray text = "[General]\nsiteRules=@ByteArray([])\nrecentLinks=true\n"_ba;
    // The second argument limits which keys are returned: siteRules is in the text but must be
    // absent from the result.
    const std::optional<QVariantHash> read = SettingsText::read(text, {u"recentLinks"_s});
    QVERIFY(read);
    QCOMPARE(read->keys(), QStringList{u"recentLinks"_s});
    QCOMPARE(read->value(u"recentLinks"_s), QVariant(u"true"_s));
    // A key not asked for is checked all the same.
    const QByteArray odd = text + "siteRules2=@ByteArray(\\x100)\n"_ba;
    // The bad line comes after the key asked for, so the reader may not stop once it has found
    // everything requested. The wide escape makes it refuse the whole text.
    QVERIFY(!SettingsText::read(odd, {u"recentLinks"_s}));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSettingsText)
#include "tst_settingstext.moc"
