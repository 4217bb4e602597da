// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/LinkText.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Kind = LinkText::Kind;

// What a browser gets for the text a desktop handed over, and the host the rules see.
class TestLinkText final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    // Sharing the table sends each row's input through the second reading too, so a new row in
    // read_data() extends both tests.
    void handedTextReadsTheSame_data() { read_data(); }
    void handedTextReadsTheSame();
    void longLinks_data();
    void longLinks();
    void excerptIsBoundedAndPrintable();
};

void TestLinkText::read_data()
{
    // Rows must stream their values in this column order and with these exact types. The test
    // functions fetch them by these names.
    QTest::addColumn<QString>("given");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");

    // For web links that must come through unchanged: the input is also the expected text, so only
    // the host differs from row to row.
    const auto same = [](const QString& name, const QString& url, const QString& host) {
        QTest::newRow(qPrintable(name)) << url << Kind::Web << url << host;
    };

    // Escapes stay as they are, a lone "%" too.
    same(u"escape and a stray %"_s, u"https://x.org/a%20b/100%"_s, u"x.org"_s);
    same(u"escapes in the query"_s, u"https://x.org/?sale=50%off&token=abc%3D%3D"_s, u"x.org"_s);
    // Valid escapes are not decoded and broken ones such as %zz and the cut-off %4 are not
    // repaired, because either would change what the server receives.
    same(u"escaped slash and percent"_s, u"https://x.org/a%2Fb%25c%zz%4"_s, u"x.org"_s);
    same(u"characters browsers escape themselves"_s,
         u"https://other.org/a?q=\"x\"&y=`$(id)`;<{|}>^'"_s, u"other.org"_s);
    same(u"two hashes"_s, u"https://x.org/p#a#b"_s, u"x.org"_s);
    same(u"backslashes"_s, u"https://x.org\\a\\b?c\\d"_s, u"x.org"_s);
    // The text keeps everything, while the host loses credentials, port and final dot and is put
    // in lower case, so one rule matches every spelling.
    same(u"credentials, port, dot at the end"_s, u"https://u:p@Docs.Example.COM.:8443/x"_s,
         u"docs.example.com"_s);
    // Everything before the last @ is credentials, so the host that looks right at first sight is
    // only a user name here.
    same(u"last @ starts the host"_s, u"https://beta.example@evil.example/"_s, u"evil.example"_s);
    same(u"no slashes"_s, u"https:beta.example"_s, u"beta.example"_s);
    same(u"one slash"_s, u"https:/beta.example/"_s, u"beta.example"_s);
    same(u"three slashes"_s, u"https:///beta.example/"_s, u"beta.example"_s);
    same(u"backslashes for slashes"_s, u"https:\\\\beta.example\\x"_s, u"beta.example"_s);
    same(u"scheme in capitals"_s, u"HTTP://beta.example/"_s, u"beta.example"_s);
    same(u"label ending in -"_s, u"https://x-.example.com/"_s, u"x-.example.com"_s);
    same(u"label starting with -"_s, u"https://-x.example.com/"_s, u"-x.example.com"_s);
    same(u"64-character label"_s, u"https://"_s + QString(64, u'a') + u".example.com/"_s,
         QString(64, u'a') + u".example.com"_s);
    same(u"underscore"_s, u"https://my_host.example.com/"_s, u"my_host.example.com"_s);
    same(u"empty label"_s, u"https://a..example.com/"_s, u"a..example.com"_s);
    same(u"escaped host"_s, u"https://%62eta.example/"_s, u"beta.example"_s);
    // Number forms of an IPv4 address all end up as the dotted decimal host: 0xC0 is 192 and 0xA8
    // is 168.
    same(u"hex IPv4"_s, u"http://0xC0.0xA8.1.10/"_s, u"192.168.1.10"_s);
    // A leading zero means octal: 0300 is 192, 0250 is 168 and 012 is 10.
    same(u"octal IPv4"_s, u"http://0300.0250.01.012/"_s, u"192.168.1.10"_s);
    // A single number holds all four bytes: 192 * 16777216 + 168 * 65536 + 1 * 256 + 10 =
    // 3232235786.
    same(u"one-number IPv4"_s, u"http://3232235786/"_s, u"192.168.1.10"_s);
    // The last part fills the bytes that are left, here three: 168 * 65536 + 1 * 256 + 10 =
    // 11010314.
    same(u"two-part IPv4"_s, u"http://192.11010314/"_s, u"192.168.1.10"_s);
    same(u"IPv6"_s, u"http://[0:0::1]:8080/"_s, u"[::1]"_s);
    same(u"empty port"_s, u"https://example.com:/"_s, u"example.com"_s);
    same(u"port with leading zeros"_s, u"https://example.com:000000443/"_s, u"example.com"_s);

    // Only what cannot stand in a URL is encoded.
    QTest::newRow("spaces and controls") << u"https://x.org/a b\u0001\u007f?c d"_s << Kind::Web
                                         << u"https://x.org/a%20b%01%7F?c%20d"_s << u"x.org"_s;
    // Non-ASCII characters are escaped byte by byte in UTF-8, so ß gives two escapes and € three.
    QTest::newRow("non-ASCII path") << u"https://x.org/straße/€"_s << Kind::Web
                                    << u"https://x.org/stra%C3%9Fe/%E2%82%AC"_s << u"x.org"_s;
    // The host takes its ASCII (Punycode) form instead of percent escapes, while path, query and
    // fragment get UTF-8 escapes.
    QTest::newRow("IDN host") << u"https://Bücher.example/ü?q=ü#ü"_s << Kind::Web
                              << u"https://xn--bcher-kva.example/%C3%BC?q=%C3%BC#%C3%BC"_s
                              << u"xn--bcher-kva.example"_s;
    // U+3002, the ideographic full stop, separates labels like a plain dot.
    QTest::newRow("IDN host with a full stop of its own")
        << u"https://bücher\u3002example:81/"_s << Kind::Web
        << u"https://xn--bcher-kva.example:81/"_s << u"xn--bcher-kva.example"_s;
    // White space at the ends is trimmed, the no-break space included. Tabs and line breaks inside
    // vanish without a replacement, so "a", line feed, tab, "b" becomes "ab".
    QTest::newRow("white space around, tab and line break inside")
        << u"  \t https://x.org/a\n\tb\r \u00a0\n"_s << Kind::Web << u"https://x.org/ab"_s
        << u"x.org"_s;
    QTest::newRow("line break in the host")
        << u"https://x.o\nrg/"_s << Kind::Web << u"https://x.org/"_s << u"x.org"_s;

    // Local files: the default browser's, as file: URLs.
    QTest::newRow("absolute path")
        << u"/home/me/page.html"_s << Kind::File << u"file:///home/me/page.html"_s << QString();
    // In a plain path these characters belong to the file name. "#" and "?" must be escaped or
    // they would start a fragment or query, and "%20" becomes "%2520" so that it still names a
    // file with a literal percent sign.
    QTest::newRow("path with URL characters")
        << u"/home/me/a b#1?%20ü\\-.html"_s << Kind::File
        << u"file:///home/me/a%20b%231%3F%2520%C3%BC%5C-.html"_s << QString();
    QTest::newRow("path starting with two slashes")
        << u"//srv/x"_s << Kind::File << u"file:////srv/x"_s << QString();
    // Unlike a path, a file URL is already encoded: "%20" and "#" keep their meaning and only the
    // raw space is escaped.
    QTest::newRow("file URL") << u"FILE:///home/me/a%20b c.html#x"_s << Kind::File
                              << u"FILE:///home/me/a%20b%20c.html#x"_s << QString();

    // Anything else: as given, never an option.
    QTest::newRow("other scheme") << u"mailto:me@example.com?subject=hi there"_s << Kind::Other
                                  << u"mailto:me@example.com?subject=hi%20there"_s << QString();
    QTest::newRow("ftp") << u"ftp://example.com/"_s << Kind::Other << u"ftp://example.com/"_s
                         << QString();
    QTest::newRow("file URL on localhost")
        << u"file://LOCALHOST/x"_s << Kind::File << u"file://LOCALHOST/x"_s << QString();
    QTest::newRow("file URL with one slash")
        << u"file:/home/me/x"_s << Kind::File << u"file:/home/me/x"_s << QString();

    // Not opened at all.
    QTest::newRow("no scheme") << u"example.com/a b"_s << Kind::NotALink << QString() << QString();
    QTest::newRow("words") << u"not a url"_s << Kind::NotALink << QString() << QString();
    QTest::newRow("colons") << u"::::"_s << Kind::NotALink << QString() << QString();
    // Dropping the line break would leave "zzCorvane:", which has the form of a scheme, yet the
    // input must not become a link.
    QTest::newRow("line break in the scheme")
        << u"zz\nCorvane: x"_s << Kind::NotALink << QString() << QString();
    QTest::newRow("option") << u"--new-window"_s << Kind::NotALink << QString() << QString();
    // The dash counts after trimming, so leading white space cannot hide an option.
    QTest::newRow("option after white space")
        << u" -P"_s << Kind::NotALink << QString() << QString();
    QTest::newRow("file URL on another machine")
        << u"file://otherhost/x"_s << Kind::RemoteFile << QString() << QString();
    QTest::newRow("file URL on another machine, backslashes")
        << u"file:\\\\otherhost\\x"_s << Kind::RemoteFile << QString() << QString();
    // From here on, http and https links whose host or port cannot be read are Other: they keep
    // their encoded text but report no host.
    QTest::newRow("space in the host")
        << u"http://exa mple.com/"_s << Kind::Other << u"http://exa%20mple.com/"_s << QString();
    QTest::newRow("no host") << u"https:///"_s << Kind::Other << u"https:///"_s << QString();
    QTest::newRow("host of a single dot")
        << u"https://./x"_s << Kind::Other << u"https://./x"_s << QString();
    QTest::newRow("credentials, no host")
        << u"https://me@:80/"_s << Kind::Other << u"https://me@:80/"_s << QString();
    QTest::newRow("port not a number")
        << u"https://example.com:8o/"_s << Kind::Other << u"https://example.com:8o/"_s << QString();
    // 65535 is the highest port number.
    QTest::newRow("port too large") << u"https://example.com:65536/"_s << Kind::Other
                                    << u"https://example.com:65536/"_s << QString();
    QTest::newRow("IPv4 part too large")
        << u"http://1.256.0.1/"_s << Kind::Other << u"http://1.256.0.1/"_s << QString();
    QTest::newRow("five-part IPv4")
        << u"http://1.2.3.4.5/"_s << Kind::Other << u"http://1.2.3.4.5/"_s << QString();
    // A last label that is a number makes the whole host an IPv4 candidate, and 09 fails because 9
    // is no octal digit.
    QTest::newRow("bad IPv4 digit")
        << u"http://a.09/"_s << Kind::Other << u"http://a.09/"_s << QString();
    // The host is judged after decoding, where %3C is "<", but the text keeps the escape.
    QTest::newRow("forbidden in the host")
        << u"https://a%3Cb.example/"_s << Kind::Other << u"https://a%3Cb.example/"_s << QString();
    QTest::newRow("stray % in the host") << u"http://a%\u0000b.example/"_s << Kind::Other
                                         << u"http://a%%00b.example/"_s << QString();
    QTest::newRow("IPv6 with a zone") << u"http://[fe80::1%25eth0]/"_s << Kind::Other
                                      << u"http://[fe80::1%25eth0]/"_s << QString();
    QTest::newRow("unclosed IPv6")
        << u"http://[::1/"_s << Kind::Other << u"http://[::1/"_s << QString();

    QTest::newRow("empty") << QString() << Kind::Empty << QString() << QString();
    QTest::newRow("white space only") << u" \t\n"_s << Kind::Empty << QString() << QString();
}

void TestLinkText::read()
{
    QFETCH(QString, given);
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(QString, host);

    const LinkText link = LinkText::read(given);
    QCOMPARE(link.kind(), kind);
    QCOMPARE(link.text(), text);
    QCOMPARE(link.host(), host);
    // Holds for every row, including those without text, so the result can't be mistaken for a
    // command-line option.
    QVERIFY(!link.text().startsWith(u'-'));
}

// Read again, the text handed over is the same link: nothing is encoded twice.
void TestLinkText::handedTextReadsTheSame()
{
    QFETCH(QString, given);
    const LinkText link = LinkText::read(given);
    // Returning ends only the current row, which then counts as passed.
    if (!link.canOpen() || link.text().startsWith(u"./"_s))
        return;
    const LinkText again = LinkText::read(link.text());
    // A path containing "%20" shows why this matters: the first reading gives "%2520", and the
    // second, now seeing a file URL, must leave it alone.
    QCOMPARE(again.text(), link.text());
    QCOMPARE(again.host(), link.host());
    QCOMPARE(again.kind(), link.kind() == Kind::File ? Kind::File : link.kind());
}

void TestLinkText::longLinks_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<Kind>("kind");

    const QString head = u"https://x.org/?q="_s;
    QTest::newRow("100 kB") << head + QString(100 * 1000, u'a') << Kind::Web;
    // The head is subtracted so that the whole link is exactly kMaxLength long. The limit itself
    // is still accepted, and the next row adds one character.
    QTest::newRow("at the limit") << head + QString(LinkText::kMaxLength - head.size(), u'a')
                                  << Kind::Web;
    QTest::newRow("over the limit")
        << head + QString(LinkText::kMaxLength - head.size() + 1, u'a') << Kind::TooLong;
    // The input is only a little over half the limit, but each space grows to the three characters
    // of "%20", so the limit must apply to the encoded text.
    QTest::newRow("over the limit once encoded")
        << head + QString(LinkText::kMaxLength / 2, u' ') + u'a' << Kind::TooLong;
    QTest::newRow("2 MB") << head + QString(2 * 1000 * 1000, u'%') << Kind::TooLong;
}

void TestLinkText::longLinks()
{
    QFETCH(QString, given);
    QFETCH(Kind, kind);
    const LinkText link = LinkText::read(given);
    QCOMPARE(link.kind(), kind);
    // The length is that of the input before encoding, and it is reported even when the link is
    // refused.
    QCOMPARE(link.givenLength(), given.size());
    if (kind == Kind::Web) {
        QCOMPARE(link.text(), given);
        QCOMPARE(link.host(), u"x.org"_s);
    } else {
        // A link that is too long is refused whole, never cut, since a shortened link could lead
        // elsewhere.
        QVERIFY(link.text().isEmpty());
        QVERIFY(link.host().isEmpty());
    }
}

void TestLinkText::excerptIsBoundedAndPrintable()
{
    // The input is 505 characters long, with a bell and an invisible left-to-right mark among the
    // first five.
    const LinkText link = LinkText::read(QString(u"-x\u0007\u200ey"_s + QString(500, u'z')));
    // 200 characters of the input plus the ellipsis.
    QCOMPARE(link.excerpt().size(), 201);
    // Each unprintable character becomes one "?". Unlike the text, the excerpt may start with a
    // dash.
    QVERIFY(link.excerpt().startsWith(u"-x??y"_s));
    QVERIFY(link.excerpt().endsWith(u'…'));
    QCOMPARE(LinkText::read(u"https://x.org/"_s).excerpt(), u"https://x.org/"_s);
}

// Runs without an application object, so the code under test must not depend on one.
QTEST_APPLESS_MAIN(TestLinkText)
#include "tst_linktext.moc"
