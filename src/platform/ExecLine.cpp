// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ExecLine.h"

#include "platform/GioPtr.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace {

// Inserts extra arguments into a desktop entry's Exec line while leaving the rest of its text
// untouched. splitWords() finds where each word lies instead of unquoting it, so
// withArgumentsBeforeLink() can compare words with the field codes and insert at an exact offset.
// New arguments are quoted for both readers of the line, the shell-style splitter and the
// field-code expansion.
struct Word {
    qsizetype start = 0;
    qsizetype end = 0;
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// The words of a line as a POSIX shell splits it (what g_shell_parse_argv does to an Exec line),
// each as the range of its text; nothing when a quote is left open.
std::optional<QList<Word>> splitWords(const QString& line)
{
    enum class Quote { None, Single, Double };
    QList<Word> words;
    Quote quote = Quote::None;
    qsizetype start = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quote == Quote::Single) {
            if (c == u'\'')
                quote = Quote::None;
            continue;
        }
        if (quote == Quote::Double) {
            // The escaped character is stepped over, so \" does not close the quote.
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quote = Quote::None;
            continue;
        }
        if (isBlank(c)) {
            if (start >= 0)
                words.append({start, i});
            start = -1;
            continue;
        }
        if (start < 0)
            start = i;
        if (c == u'\\')
            ++i;
        else if (c == u'\'')
            quote = Quote::Single;
        else if (c == u'"')
            quote = Quote::Double;
    }
    if (quote != Quote::None)
        return std::nullopt;
    if (start >= 0)
        words.append({start, line.size()});
    return words;
}

QString quoted(const QString& argument)
{
    const GCharPtr text(g_shell_quote(argument.toUtf8().constData()));
    // Field codes are expanded even inside quotes, so a literal percent sign is doubled: 50%
    // becomes '50%%' and reaches the program as 50%.
    return QString::fromUtf8(text.get()).replace(u'%', u"%%"_s);
}

} // namespace

namespace ExecLine {

std::optional<QString> withArgumentsBeforeLink(const QString& exec, const QStringList& arguments)
{
    const std::optional<QList<Word>> words = splitWords(exec);
    if (!words || words->isEmpty())
        return std::nullopt;
    if (arguments.isEmpty())
        return exec;
    const auto text = [&](qsizetype index) {
        const Word& word = words->at(index);
        return exec.sliced(word.start, word.end - word.start);
    };
    static const QStringList linkCodes{u"%u"_s, u"%U"_s, u"%f"_s, u"%F"_s};
    qsizetype at = -1;
    // Starts at 1 because word 0 is the program, which must stay first.
    for (qsizetype i = 1; i < words->size() && at < 0; ++i) {
        // A marker right before the code belongs to it, so the arguments go ahead of both: in "app
        // @@u %U @@" the code is word 2 and at becomes 1.
        if (linkCodes.contains(text(i)))
            at = i > 1 && (text(i - 1) == u"@@u"_s || text(i - 1) == u"@@"_s) ? i - 1 : i;
    }
    QStringList inserted;
    for (const QString& argument : arguments)
        inserted.append(quoted(argument));
    if (at < 0)
        return exec.trimmed() + u' ' + inserted.join(u' ');
    QString line = exec;
    // The offset was measured in exec, which line still equals here. "firefox %u" with
    // --new-window becomes "firefox '--new-window' %u".
    return line.insert(words->at(at).start, inserted.join(u' ') + u' ');
}

} // namespace ExecLine
