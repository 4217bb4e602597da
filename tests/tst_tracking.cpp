// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TrackingParameters.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks that tracking parameters are recognised by name and cut out of a link's query while the
// rest of the link stays as written. Qt Test runs a test once for each row its _data slot adds, so
// a new case is a new row with its values in the order of the columns. Links are compared as plain
// strings: a changed escape or a stray separator fails a row just as a wrongly kept pair does.
class TestTracking final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isTracking_data();
    void isTracking();
    void strip_data();
    void strip();
    void longQueryIsKept();
};

void TestTracking::isTracking_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tracking");

    for (const char* name : {"utm_source", "utm_medium", "utm_campaign", "utm_term", "utm_content",
                             "utm_id", "fbclid", "gclid", "dclid", "msclkid", "mc_eid", "igshid",
                             "yclid", "_hsenc", "_hsmi", "mkt_tok", "hsCtaTracking"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // Near misses: utm_ with nothing after it, a known name with a character added before or after
    // it, and FBCLID, because the case of a tracking name counts.
    for (const char* name : {"utm_", "utm", "my_utm_source", "fbclid2", "xgclid", "FBCLID", "id",
                             "q", "ref", "u", "url", ""})
        QTest::newRow(name[0] ? name : "empty") << QString::fromLatin1(name) << false;
}

void TestTracking::isTracking()
{
    QFETCH(QString, name);
    QFETCH(bool, tracking);
    QCOMPARE(TrackingParameters::isTracking(name), tracking);
}

// The dropped names are expected decoded, in the order of the link and once for each pair removed,
// so a name can be listed twice.
void TestTracking::strip_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("dropped");
    const QString page = u"https://docs.example.com/a"_s;

    QTest::newRow("first ones") << page + u"?utm_source=news&utm_medium=email&id=7"_s
                                << page + u"?id=7"_s
                                << QStringList{u"utm_source"_s, u"utm_medium"_s};
    QTest::newRow("in the middle")
        << page + u"?a=1&fbclid=IwAR0x&b=2"_s << page + u"?a=1&b=2"_s << QStringList{u"fbclid"_s};
    // The & before the last pair has to go with it, or the link would end in an empty pair.
    QTest::newRow("last one") << page + u"?a=1&gclid=Cj0K"_s << page + u"?a=1"_s
                              << QStringList{u"gclid"_s};
    // The ? goes once dropping has emptied the query. A link that came with a bare ? keeps it, as
    // nothing was dropped there.
    QTest::newRow("only tracking: no question mark left")
        << page + u"?gclid=Cj0K&utm_source=x"_s << page << QStringList{u"gclid"_s, u"utm_source"_s};
    // Decoding these values would change them: %26 as a plain & would split q in two, and %2B as a
    // plain + can be read as a space.
    QTest::newRow("other parameters' escapes untouched")
        << page + u"?q=a%2Bb%26c&utm_campaign=x&path=%2Fx%2F&sp=a+b&e=%3D"_s
        << page + u"?q=a%2Bb%26c&path=%2Fx%2F&sp=a+b&e=%3D"_s << QStringList{u"utm_campaign"_s};
    QTest::newRow("fragment untouched")
        << page + u"?utm_source=x#utm_source=y"_s << page + u"#utm_source=y"_s
        << QStringList{u"utm_source"_s};
    // %5F is an underscore, so the name has to be decoded before it is compared.
    QTest::newRow("escaped name") << page + u"?utm%5Fsource=x&a=1"_s << page + u"?a=1"_s
                                  << QStringList{u"utm_source"_s};
    QTest::newRow("name without value")
        << page + u"?fbclid&a=1"_s << page + u"?a=1"_s << QStringList{u"fbclid"_s};
    // The pairs are a=1, an empty one, utm_source=x and b. Without the third, a=1&&b is left.
    QTest::newRow("empty pairs kept")
        << page + u"?a=1&&utm_source=x&b"_s << page + u"?a=1&&b"_s << QStringList{u"utm_source"_s};
    QTest::newRow("repeated") << page + u"?utm_source=a&k=v&utm_source=b"_s << page + u"?k=v"_s
                              << QStringList{u"utm_source"_s, u"utm_source"_s};
    QTest::newRow("every kind")
        << page +
               u"?fbclid=1&gclid=2&dclid=3&msclkid=4&mc_eid=5&igshid=6&yclid=7&_hsenc=8&_hsmi=9&mkt_tok=10&keep=yes"_s
        << page + u"?keep=yes"_s
        << QStringList{u"fbclid"_s, u"gclid"_s, u"dclid"_s,  u"msclkid"_s, u"mc_eid"_s,
                       u"igshid"_s, u"yclid"_s, u"_hsenc"_s, u"_hsmi"_s,   u"mkt_tok"_s};
    QTest::newRow("look-alike names kept")
        << page + u"?utm=1&my_utm_source=2&fbclid_x=3"_s
        << page + u"?utm=1&my_utm_source=2&fbclid_x=3"_s << QStringList();
    QTest::newRow("no query") << page << page << QStringList();
    QTest::newRow("empty query kept") << page + u"?"_s << page + u"?"_s << QStringList();
    // Lower-case hex digits, an escaped ~ and a bare | are what a URL class may normalise when it
    // writes a link again.
    QTest::newRow("escapes kept as written")
        << page + u"?a=%2f&utm_source=x&b=%7e|"_s << page + u"?a=%2f&b=%7e|"_s
        << QStringList{u"utm_source"_s};
    QTest::newRow("question mark in the fragment")
        << page + u"#top?utm_source=x"_s << page + u"#top?utm_source=x"_s << QStringList();
    // The server checks a signed query as a whole: nothing of it may go.
    QTest::newRow("S3 presigned link kept whole")
        << page + u"?X-Amz-Algorithm=AWS4-HMAC-SHA256&utm_source=x&X-Amz-Signature=ab12"_s
        << page + u"?X-Amz-Algorithm=AWS4-HMAC-SHA256&utm_source=x&X-Amz-Signature=ab12"_s
        << QStringList();
    QTest::newRow("GCS signed link kept whole")
        << page + u"?X-Goog-Algorithm=GOOG4-RSA-SHA256&X-Goog-Signature=ab&utm_medium=y"_s
        << page + u"?X-Goog-Algorithm=GOOG4-RSA-SHA256&X-Goog-Signature=ab&utm_medium=y"_s
        << QStringList();
    // The tracking pair comes before the signature, so the whole query has to be looked through
    // before a pair is dropped.
    QTest::newRow("CloudFront signed link kept whole")
        << page + u"?utm_source=x&Expires=1&Signature=abc&Key-Pair-Id=K"_s
        << page + u"?utm_source=x&Expires=1&Signature=abc&Key-Pair-Id=K"_s << QStringList();
    QTest::newRow("Azure shared access signature kept whole")
        << page + u"?sv=2022-11-02&utm_campaign=x&sig=abc%3D"_s
        << page + u"?sv=2022-11-02&utm_campaign=x&sig=abc%3D"_s << QStringList();
    // %53 is S, and x-amz is in lower case: the signature's name is matched decoded and, unlike a
    // tracking name, in another case too.
    QTest::newRow("escaped signature name kept whole")
        << page + u"?fbclid=1&x-amz-%53ignature=ab"_s << page + u"?fbclid=1&x-amz-%53ignature=ab"_s
        << QStringList();
    // Both names begin with sig, which marks a signature only as a whole name.
    QTest::newRow("look-alike signature names do not keep the query")
        << page + u"?signed=1&sigma=2&utm_source=x"_s << page + u"?signed=1&sigma=2"_s
        << QStringList{u"utm_source"_s};
    QTest::newRow("user, port and path kept")
        << u"https://me@docs.example.com:8443/a%20b/c;p?utm_source=x&z=%C3%A9"_s
        << u"https://me@docs.example.com:8443/a%20b/c;p?z=%C3%A9"_s << QStringList{u"utm_source"_s};
}

// Byte for byte: the link is the given one without the dropped pairs.
void TestTracking::strip()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QFETCH(QStringList, dropped);
    const TrackingParameters::Result result = TrackingParameters::strip(link);
    QCOMPARE(result.link, expected);
    QCOMPARE(result.dropped, dropped);
}

void TestTracking::longQueryIsKept()
{
    // The run of a alone is as long as the limit and the text before it adds 41 characters, so the
    // link is too long whether the whole or just its query is measured.
    const QString link = u"https://docs.example.com/?utm_source=x&a="_s +
                         QString(TrackingParameters::MaximumLength, u'a');
    const TrackingParameters::Result result = TrackingParameters::strip(link);
    QCOMPARE(result.link, link);
    QVERIFY(result.dropped.isEmpty());
}

QTEST_GUILESS_MAIN(TestTracking)
#include "tst_tracking.moc"
