// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SiteRule.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks SiteRule::normalize, which turns what a user typed into a bare host name or refuses it
// with no value. One table feeds two tests: the first compares each result with the expected
// column, the second feeds each expected name back in. The declaration makes
// std::optional<QString> known to Qt's meta-type system, which Qt Test asks of a column's type.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestNormalize final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalize_data();
    void normalize();
    // Qt Test finds a test's rows by its name with _data added, so this forwarder is what gives
    // resultIsStable its table.
    void resultIsStable_data() { normalize_data(); }
    void resultIsStable();
};

void TestNormalize::normalize_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<QString>>("expected");
    const std::optional<QString> none;
    // Wraps a literal in the optional, as a row's value must have exactly the column's type; a
    // plain QString would not match it.
    const auto is = [](const char16_t* s) { return std::optional<QString>(QString::fromUtf16(s)); };

    QTest::newRow("bare domain") << u"example.com"_s << is(u"example.com");
    QTest::newRow("spaces, capitals, line break") << u"  Example.COM \n"_s << is(u"example.com");
    QTest::newRow("scheme, www, path, query, fragment")
        << u"ftp://www.example.com/path?q=1#top"_s << is(u"example.com");
    QTest::newRow("user and port") << u"user@docs.example.com:8080"_s << is(u"docs.example.com");
    QTest::newRow("port") << u"example.com:8080"_s << is(u"example.com");
    QTest::newRow("fragment") << u"example.com#top"_s << is(u"example.com");
    QTest::newRow("wildcard") << u"*.example.com"_s << is(u"example.com");
    QTest::newRow("wildcard then www") << u"*.www.example.com"_s << is(u"example.com");
    QTest::newRow("www removed once") << u"www.www.example.com"_s << is(u"www.example.com");
    QTest::newRow("asterisk after www") << u"www.*.example.com"_s << none;
    QTest::newRow("no dot after www") << u"www.example"_s << none;
    QTest::newRow("www.com") << u"www.com"_s << none;
    QTest::newRow("wildcard tld") << u"*.com"_s << none;
    QTest::newRow("single label") << u"localhost"_s << none;
    QTest::newRow("trailing dot") << u"example.com."_s << none;
    QTest::newRow("leading dot") << u".example.com"_s << none;
    QTest::newRow("underscore") << u"exa_mple.com"_s << none;
    QTest::newRow("unicode name") << u"bücher.example"_s << none;
    QTest::newRow("ascii form of unicode name")
        << u"xn--bcher-kva.example"_s << is(u"xn--bcher-kva.example");
    QTest::newRow("IPv4") << u"192.0.2.1"_s << is(u"192.0.2.1");
    QTest::newRow("IPv6 with port") << u"[::1]:8080"_s << none;
    // Only a dot at either end is refused; an empty label in the middle passes.
    QTest::newRow("empty label kept") << u"a..b"_s << is(u"a..b");
    QTest::newRow("hyphens kept") << u"-example-.com"_s << is(u"-example-.com");
    QTest::newRow("scheme only") << u"ftp://"_s << none;
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("only spaces") << u"   "_s << none;

    // A "://" inside the query is not a scheme separator: the user typed example.com.
    QTest::newRow("scheme-like text in query")
        << u"example.com/go?to=ftp://other.example.org"_s << is(u"example.com");
    QTest::newRow("scheme-like text in fragment")
        << u"example.com#https://other.example.org"_s << is(u"example.com");
    QTest::newRow("scheme with path holding another address")
        << u"https://example.com/redirect?u=https://other.example.org"_s << is(u"example.com");

    // White space and case in the Unicode sense.
    QTest::newRow("no-break and ideographic spaces")
        << u"\u00a0\u3000example.com\u2028\t"_s << is(u"example.com");
    QTest::newRow("Kelvin sign lower-cases to k") << u"\u212Aexample.com"_s << is(u"kexample.com");
    // Lower-casing U+0130 gives "i" and a combining dot above, which is outside ASCII. The Kelvin
    // sign becomes a plain "k" and passes.
    QTest::newRow("dotted capital I keeps its dot") << u"\u0130nfo.com"_s << none;
    QTest::newRow("inner space") << u"exa mple.com"_s << none;
}

void TestNormalize::normalize()
{
    QFETCH(QString, typed);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(SiteRule::normalize(typed), expected);
}

// A result is its own normal form, except that a leading "www." goes on the next round.
void TestNormalize::resultIsStable()
{
    QFETCH(std::optional<QString>, expected);
    // A refused input has no result to feed back, so its row passes here unchecked.
    if (!expected)
        return;
    const std::optional<QString> again = SiteRule::normalize(*expected);
    if (expected->startsWith(u"www."_s))
        QCOMPARE(again, SiteRule::normalize(expected->mid(4)));
    else
        QCOMPARE(again, expected);
}

QTEST_GUILESS_MAIN(TestNormalize)
#include "tst_normalize.moc"
