// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/LogEscaping.h"
#include "model/PrintableText.h"
#include "model/SystemLog.h"
#include "StderrCapture.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QStringList>
#include <QTest>

Q_LOGGING_CATEGORY(lcTestSource, "corvane.test.source", QtWarningMsg)

using namespace Qt::StringLiterals;

// What is printed or logged is one line that no terminal acts on, whatever it holds.
class TestPrintableText final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escaped_data();
    void escaped();
    void logLineStaysOneLine();
    void debugLineEscaped();
};

namespace {

// A Qt message handler is a plain function without state of its own, so what it receives is kept
// here; the test clears it first.
QStringList handled;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    handled.append(message);
}

} // namespace

void TestPrintableText::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A row whose text must come back unchanged.
    const auto same = [](const char* name, const QString& text) {
        QTest::newRow(name) << text << text;
    };

    same("plain", u"Corvane: could not open a link to x.org in Firefox"_s);
    // A backslash is not doubled, so a typed "\x0a" and an escaped line break read the same in the
    // output: the escaping cannot be undone.
    same("backslash, quotes and percent", u"a\\x0a \"b\" 100%"_s);
    same("letters beyond ASCII", u"Bücher — 😀 ü"_s);
    same("empty", QString());

    QTest::newRow("line breaks") << u"a\nCorvane: b\r\n"_s << u"a\\x0aCorvane: b\\x0d\\x0a"_s;
    QTest::newRow("tab") << u"a\tb"_s << u"a\\x09b"_s;
    QTest::newRow("terminal escape")
        << u"\u001b[2J\u001b]0;x\u0007"_s << u"\\x1b[2J\\x1b]0;x\\x07"_s;
    // The literal's length counts the NUL, so the row holds three characters rather than ending at
    // the "a".
    QTest::newRow("NUL") << QString(u"a\0b"_s) << u"a\\x00b"_s;
    QTest::newRow("DEL") << u"a\u007fb"_s << u"a\\x7fb"_s;
    // U+009B alone means the same as ESC and "[" to a terminal that honours C1 controls, so
    // escaping ESC would not be enough.
    QTest::newRow("C1 controls") << u"\u0085\u009b2J"_s << u"\\x85\\x9b2J"_s;
    QTest::newRow("line and paragraph separators")
        << u"a\u2028b\u2029c"_s << u"a\\u2028b\\u2029c"_s;
    // A name that reads "Mail" in a list while it is "liaM" reversed, and the other
    // direction marks.
    QTest::newRow("bidirectional override") << u"\u202eliaM"_s << u"\\u202eliaM"_s;
    QTest::newRow("bidirectional marks, embeddings and isolates")
        << u"\u200e\u200f\u061c\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069"_s
        << u"\\u200e\\u200f\\u061c\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069"_s;
    // U+200C and U+200D come right before the escaped U+200E, but they shape words and join emoji,
    // so they stay.
    same("joiners inside words", u"\u0645\u200c\u0627 👩\u200d💻"_s);
}

void TestPrintableText::escaped()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PrintableText::escaped(text), expected);
}

void TestPrintableText::logLineStaysOneLine()
{
    // The capture has to be in place before the line is written.
    StderrCapture capture;
    SystemLog::write(u"Corvane: no profile \"a\nCorvane: forged\u2028\u0085\""_s);
    // The one real line break is the one that ends the line.
    QCOMPARE(capture.text(), "Corvane: no profile \"a\\x0aCorvane: forged\\u2028\\x85\"\n"_ba);
}

void TestPrintableText::debugLineEscaped()
{
    // What a peer sent, printed by a debug line as it is: the escaping handler in front of the
    // one in place hands it on as one plain line.
    handled.clear();
    // keepMessage goes in first, so that the escaping handler finds it in place and hands its
    // lines on to it.
    const QtMessageHandler previous = qInstallMessageHandler(&keepMessage);
    LogEscaping::install();
    // Installing twice must change nothing: a handler that took itself for the one to hand on to
    // would call itself without end.
    LogEscaping::install();
    QLoggingCategory::setFilterRules(u"corvane.test.source.debug=true"_s);
    // A failing QCOMPARE returns from the function at once, so the guard puts back the handler and
    // the filter rules on that way out too.
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });
    const QString applicationId = u"org.example.Mail\nCorvane: forged\u001b[2J\u202e"_s;
    qCDebug(lcTestSource, "link from 42: %s", qUtf8Printable(applicationId));
    qWarning("%s", qUtf8Printable(applicationId));
    const QString expected = u"org.example.Mail\\x0aCorvane: forged\\x1b[2J\\u202e"_s;
    QCOMPARE(handled, QStringList({u"link from 42: "_s + expected, expected}));
}

QTEST_GUILESS_MAIN(TestPrintableText)
#include "tst_printabletext.moc"
