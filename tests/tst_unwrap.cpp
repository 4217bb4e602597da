// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/LinkUnwrapper.h"

#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// Checks that links wrapped by mail filters, search engines and social sites are traced back to
// the link they carry, and that other links are left alone. The tables feed a link through
// LinkText::read into LinkUnwrapper::unwrap, then compare the text of the link reached and the
// names of the wrappers removed, outermost first. One table holds links that must open up and the
// other links that must not, many of them a small step away from an accepted one. The last two
// tests build their links from the unwrapper's own limits on depth and length, so they follow
// those constants when they change.
class TestUnwrap final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unwrap_data();
    void unwrap();
    void notUnwrapped_data();
    void notUnwrapped();
    void depthIsLimited();
    void longLinkIsTakenAsItIs();
};

namespace {

// These two names are compared exactly with what the unwrapper reports, so they have to change
// together with it.
const QString safeLinks = u"Microsoft Safe Links"_s;
const QString proofpoint = u"Proofpoint URL Defense"_s;

// `inner` behind Slack's redirect page, as Slack writes it.
QString behindSlack(const QString& inner)
{
    // Percent-encoding also escapes the % signs already in the inner link, so each layer comes off
    // with one decoding: a / is %2F one layer down and %252F two layers down.
    return u"https://slack-redir.net/link?url="_s +
           QString::fromLatin1(QUrl::toPercentEncoding(inner));
}

} // namespace

// Each row gives the wrapped link, the text expected inside it and the wrappers passed on the way.
// A link that went through two wrappers lists both.
void TestUnwrap::unwrap_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("wrappers");
    const QString docs = u"https://docs.example.com/"_s;

    // Every wrapper as it is met.
    QTest::newRow("Safe Links")
        << u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fdocs.example.com%2Fpage%3Fa%3D1%26b%3D2&data=05%7C01%7C&sdata=abc%3D&reserved=0"_s
        << u"https://docs.example.com/page?a=1&b=2"_s << QStringList{safeLinks};
    // Exactly one level of escapes comes off: %2520 becomes %20 and %252B becomes %2B, while %2B
    // becomes a plain +. Decoding a second time would turn x%2By into x+y.
    QTest::newRow("Safe Links: the inner link keeps its own escapes")
        << u"https://nam12.safelinks.protection.outlook.com/?url=https%3A%2F%2Fdocs.example.com%2Fa%2520b%3Fq%3Dx%252By%26r%3Da%2Bb&data=05"_s
        << u"https://docs.example.com/a%20b?q=x%2By&r=a+b"_s << QStringList{safeLinks};
    // Here q is present but empty and the link is in url. Other Google rows have it the other way
    // round, so both parameters have to be tried and an empty one passed over.
    QTest::newRow("Google search result")
        << u"https://www.google.com/url?sa=t&rct=j&q=&esrc=s&source=web&cd=1&url=https%3A%2F%2Fdocs.example.com%2F&usg=AOvVaw"_s
        << docs << QStringList{u"Google"_s};
    // The carried link is not escaped at all here, and ends at the next &.
    QTest::newRow("Google, link in q")
        << u"https://www.google.co.uk/url?q=https://docs.example.com/guide&sa=D&ust=1"_s
        << u"https://docs.example.com/guide"_s << QStringList{u"Google"_s};
    QTest::newRow("Google, empty url and link in q")
        << u"https://google.com.au/url?url=&q=https%3A%2F%2Fdocs.example.com%2F"_s << docs
        << QStringList{u"Google"_s};
    QTest::newRow("Google, country domain")
        << u"https://www.google.de/url?q=https%3A%2F%2Fdocs.example.com%2F"_s << docs
        << QStringList{u"Google"_s};
    QTest::newRow("Facebook")
        << u"https://l.facebook.com/l.php?u=https%3A%2F%2Fdocs.example.com%2F%3Fid%3D4&h=AT0x"_s
        << u"https://docs.example.com/?id=4"_s << QStringList{u"Facebook"_s};
    QTest::newRow("Facebook mobile")
        << u"https://lm.facebook.com/l.php?u=https%3A%2F%2Fdocs.example.com%2F&h=AT0x"_s << docs
        << QStringList{u"Facebook"_s};
    QTest::newRow("Instagram")
        << u"https://l.instagram.com/?u=https%3A%2F%2Fdocs.example.com%2F&e=AT1x"_s << docs
        << QStringList{u"Instagram"_s};
    QTest::newRow("Messenger")
        << u"https://l.messenger.com/l.php?u=https%3A%2F%2Fdocs.example.com%2F&h=AT2x"_s << docs
        << QStringList{u"Messenger"_s};
    QTest::newRow("Threads") << u"https://l.threads.net/?u=https%3A%2F%2Fdocs.example.com%2F"_s
                             << docs << QStringList{u"Threads"_s};
    QTest::newRow("Slack")
        << u"https://slack-redir.net/link?url=https%3A%2F%2Fdocs.example.com%2F"_s << docs
        << QStringList{u"Slack"_s};
    QTest::newRow("LinkedIn")
        << u"https://www.linkedin.com/redir/redirect?url=https%3A%2F%2Fdocs.example.com%2F&urlhash=Ab&trk=public_post"_s
        << docs << QStringList{u"LinkedIn"_s};
    // Two forms of the same page are met, one with the link in url and one with it in u.
    QTest::newRow("Steam")
        << u"https://steamcommunity.com/linkfilter/?url=https://docs.example.com/"_s << docs
        << QStringList{u"Steam"_s};
    QTest::newRow("Steam, older form")
        << u"https://steamcommunity.com/linkfilter/?u=https%3A%2F%2Fdocs.example.com%2F"_s << docs
        << QStringList{u"Steam"_s};
    QTest::newRow("YouTube")
        << u"https://www.youtube.com/redirect?event=video_description&redir_token=QUFF&q=https%3A%2F%2Fdocs.example.com%2F&v=abc"_s
        << docs << QStringList{u"YouTube"_s};
    QTest::newRow("DuckDuckGo")
        << u"https://duckduckgo.com/l/?uddg=https%3A%2F%2Fdocs.example.com%2F&rut=ab12"_s << docs
        << QStringList{u"DuckDuckGo"_s};
    QTest::newRow("VK") << u"https://vk.com/away.php?to=https%3A%2F%2Fdocs.example.com%2F&cc_key="_s
                        << docs << QStringList{u"VK"_s};
    QTest::newRow("Reddit")
        << u"https://out.reddit.com/t3_abc?url=https%3A%2F%2Fdocs.example.com%2F&token=AQAA&app_name=web2x"_s
        << docs << QStringList{u"Reddit"_s};
    QTest::newRow("Tumblr")
        << u"https://t.umblr.com/redirect?z=https%3A%2F%2Fdocs.example.com%2F&t=ab"_s << docs
        << QStringList{u"Tumblr"_s};
    QTest::newRow("Barracuda")
        << u"https://linkprotect.cudasvc.com/url?a=https%3A%2F%2Fdocs.example.com%2F&c=E,1,ab&typo=1"_s
        << docs << QStringList{u"Barracuda Link Protection"_s};

    // Proofpoint's encodings.
    QTest::newRow("Proofpoint v1")
        << u"https://urldefense.proofpoint.com/v1/url?u=http://docs.example.com/&k=oIvRg1%2BdGA%3D%3D%0A&r=IKM5&m=Ww6&s=d35"_s
        << u"http://docs.example.com/"_s << QStringList{proofpoint};
    QTest::newRow("Proofpoint v2")
        << u"https://urldefense.proofpoint.com/v2/url?u=https-3A__docs.example.com_a-5Fb-2Dc-3Fq-3D1-26r-3D2&d=DwMFaQ&c=ab&r=cd&m=ef&s=gh&e="_s
        << u"https://docs.example.com/a_b-c?q=1&r=2"_s << QStringList{proofpoint};
    // -2520 is read as %2520 and decoded once to %20, which belongs to the original link and
    // stays.
    QTest::newRow("Proofpoint v2, an escape in the original")
        << u"https://urldefense.proofpoint.com/v2/url?u=https-3A__docs.example.com_a-2520b&d=Dw"_s
        << u"https://docs.example.com/a%20b"_s << QStringList{proofpoint};
    // Version 3 puts the link between __ and __; and the characters it hid in a base64 token that
    // ends at !!. Nothing was hidden here, so the token is empty.
    QTest::newRow("Proofpoint v3, nothing hidden")
        << u"https://urldefense.com/v3/__https://docs.example.com/guide__;!!Abc123!xyz$"_s
        << u"https://docs.example.com/guide"_s << QStringList{proofpoint};
    // Each * takes the next character of the token. JSM decodes to %#, so a*2Fb becomes a%2Fb and
    // media*top becomes media#top.
    QTest::newRow("Proofpoint v3, hidden characters")
        << u"https://urldefense.com/v3/__https://docs.example.com/o/a*2Fb.html?alt=media*top__;JSM!!Abc!xyz$"_s
        << u"https://docs.example.com/o/a%2Fb.html?alt=media#top"_s << QStringList{proofpoint};
    // ** and a letter stand for a run, with A for 2 characters, B for 3 and so on. JCQkIw decodes
    // to $$$#: **B takes the three $ and the single * takes the #.
    QTest::newRow("Proofpoint v3, a run of hidden characters")
        << u"https://urldefense.com/v3/__https://docs.example.com/p**Bq*top__;JCQkIw!!Abc!xyz$"_s
        << u"https://docs.example.com/p$$$q#top"_s << QStringList{proofpoint};
    {
        // The longest runs of each kind of letter: a is 28, 0 is 54, _ is 65.
        const QString hidden = QString(28, u'$') + QString(54, u'-') + QString(65, u'.');
        // The token uses the URL-safe base64 alphabet without padding. Each run has a character of
        // its own, so a length that is off by one shows up in the link.
        const QString token = QString::fromLatin1(hidden.toUtf8().toBase64(
            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        // The last run letter is itself an underscore and stands right before the closing __;
        // which makes three in a row. The link must end at the last two of them.
        QTest::newRow("Proofpoint v3, runs of every length class")
            << u"https://urldefense.com/v3/__https://docs.example.com/x**ay**0z**___;"_s + token +
                   u"!!Abc!xyz$"_s
            << u"https://docs.example.com/x"_s + QString(28, u'$') + u"y"_s + QString(54, u'-') +
                   u"z"_s + QString(65, u'.')
            << QStringList{proofpoint};
    }
    // The token counts characters, not UTF-16 units: the second "*" is "#", not half an emoji.
    QTest::newRow("Proofpoint v3, a character beyond 16 bits")
        << u"https://urldefense.com/v3/__https://docs.example.com/*x*top__;8J-YgCM!!Abc!xyz$"_s
        << u"https://docs.example.com/%F0%9F%98%80x#top"_s << QStringList{proofpoint};
    // An escape that is in the link outside the token stays as it is.
    QTest::newRow("Proofpoint v3, escaped on the way")
        << u"https://urldefense.com/v3/__https://docs.example.com/a%20b__;!!Abc!xyz$"_s
        << u"https://docs.example.com/a%20b"_s << QStringList{proofpoint};
    // The version is told by the path, as this host also serves versions 1 and 2.
    QTest::newRow("Proofpoint v3 on the older host")
        << u"https://urldefense.proofpoint.com/v3/__https://docs.example.com/__;!!Abc!xyz$"_s
        << docs << QStringList{proofpoint};

    // Wrappers inside wrappers.
    QTest::newRow("Google inside Safe Links")
        << u"https://nam12.safelinks.protection.outlook.com/?url=https%3A%2F%2Fwww.google.com%2Furl%3Fq%3Dhttps%253A%252F%252Fdocs.example.com%252F%26sa%3DD&data=05"_s
        << docs << QStringList{safeLinks, u"Google"_s};
    // The token JSUlJQ is four % signs, one for each * in the inner link. Only when they are back
    // in place is https%3A%2F%2F there for the Safe Links step to decode.
    QTest::newRow("Safe Links inside Proofpoint v3")
        << u"https://urldefense.com/v3/__https://eur01.safelinks.protection.outlook.com/?url=https*3A*2F*2Fdocs.example.com*2F&data=05__;JSUlJQ!!Abc!xyz$"_s
        << docs << QStringList{proofpoint, safeLinks};
    {
        QString nested = docs;
        for (int depth = 0; depth < LinkUnwrapper::MaximumDepth; ++depth)
            nested = behindSlack(nested);
        // A link with exactly as many layers as the limit is still opened completely.
        QTest::newRow("as deep as followed")
            << nested << docs << QStringList(LinkUnwrapper::MaximumDepth, u"Slack"_s);
        // Written out with a fixed number, so this row fails if the limit is ever set below seven,
        // which the row built from the constant would not notice.
        QTest::newRow("seven deep")
            << behindSlack(behindSlack(
                   behindSlack(behindSlack(behindSlack(behindSlack(behindSlack(docs)))))))
            << docs << QStringList(7, u"Slack"_s);
    }

    // Read as browsers read the outer link before they ask its server.
    QTest::newRow("Safe Links, host with a trailing dot")
        << u"https://eur01.safelinks.protection.outlook.com./?url=https%3A%2F%2Fdocs.example.com%2F"_s
        << docs << QStringList{safeLinks};
    // /x/../l.php is the same page as /l.php, so the path has to be resolved before it is
    // compared.
    QTest::newRow("Facebook, dot segments in the path")
        << u"https://l.facebook.com/x/../l.php?u=https%3A%2F%2Fdocs.example.com%2F"_s << docs
        << QStringList{u"Facebook"_s};
    // .%2E and %2e%2e both mean two dots. They take away y and x, the single dot takes away
    // nothing, and /l.php is left.
    QTest::newRow("Facebook, escaped dot segments in the path")
        << u"https://l.facebook.com/x/y/.%2E/%2e%2e/./l.php?u=https%3A%2F%2Fdocs.example.com%2F"_s
        << docs << QStringList{u"Facebook"_s};
    // The doubled backslash is one character in the link. Browsers read it as a slash in a web
    // link, so the host ends there.
    QTest::newRow("Facebook, backslash for a slash")
        << u"https://l.facebook.com\\l.php?u=https%3A%2F%2Fdocs.example.com%2F"_s << docs
        << QStringList{u"Facebook"_s};
    QTest::newRow("Google, upper-case host")
        << u"https://WWW.Google.CO.UK/url?q=https%3A%2F%2Fdocs.example.com%2F"_s << docs
        << QStringList{u"Google"_s};

    // The inner link as it was written, its escapes and bytes kept.
    QTest::newRow("inner link keeps escapes of plain characters")
        << u"https://slack-redir.net/link?url=https%3A%2F%2Fdocs.example.com%2F%2541%257e%7B%7D"_s
        << u"https://docs.example.com/%41%7e{}"_s << QStringList{u"Slack"_s};
    // %FF cannot be part of UTF-8 text, so turning it into a character would lose it. The escapes
    // of bytes beyond ASCII stay, with the case of their hex digits.
    QTest::newRow("inner link keeps bytes that are no UTF-8")
        << u"https://slack-redir.net/link?url=https%3A%2F%2Fdocs.example.com%2F%FF%c3%a9"_s
        << u"https://docs.example.com/%FF%c3%a9"_s << QStringList{u"Slack"_s};
    // A browser ends the host at the backslash and goes to evil.example, while a reader that takes
    // the text before the @ for a user name sees bank.example. The character has to reach the
    // result unchanged for the right host to be read from it.
    QTest::newRow("inner link keeps a backslash before the @")
        << u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fevil.example%5C%40bank.example%2F"_s
        << u"https://evil.example\\@bank.example/"_s << QStringList{safeLinks};
}

// The text is compared, not a parsed URL, so that differences in escaping count.
void TestUnwrap::unwrap()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QFETCH(QStringList, wrappers);
    const LinkUnwrapper::Result result = LinkUnwrapper::unwrap(LinkText::read(link));
    QCOMPARE(result.link.text(), expected);
    QCOMPARE(result.wrappers, wrappers);
}

// These links have to come back whole. Many differ from an accepted link in a single point, such
// as the host, the path, the scheme or the value carried.
void TestUnwrap::notUnwrapped_data()
{
    QTest::addColumn<QString>("link");
    const auto row = [](const char* name, const QString& link) { QTest::newRow(name) << link; };

    // A url parameter with a web link in it is not enough: the host has to be that of a known
    // wrapper.
    row("no wrapper", u"https://docs.example.com/?url=https%3A%2F%2Fother.example.org%2F"_s);
    row("parameter missing", u"https://eur01.safelinks.protection.outlook.com/?data=05"_s);
    row("parameter empty", u"https://eur01.safelinks.protection.outlook.com/?url=&data=05"_s);
    row("no scheme", u"https://eur01.safelinks.protection.outlook.com/?url=docs.example.com"_s);
    row("no host", u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2F"_s);
    // %20 decodes to a space, which a host name cannot contain.
    row("host not a link",
        u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fa%20b%2F"_s);
    // The wrapper's domain has to be the end of the host, not its beginning.
    row("look-alike domain",
        u"https://safelinks.protection.outlook.com.evil.example/?url=https%3A%2F%2Fdocs.example.com%2F"_s);
    // The host ends in the right letters, but there is no dot before safelinks, so it is another
    // domain.
    row("not at a label boundary",
        u"https://evilsafelinks.protection.outlook.com/?url=https%3A%2F%2Fdocs.example.com%2F"_s);
    row("other scheme outside",
        u"ftp://slack-redir.net/link?url=https%3A%2F%2Fdocs.example.com%2F"_s);
    row("Google search page",
        u"https://www.google.com/search?q=https%3A%2F%2Fdocs.example.com%2F"_s);
    row("Google look-alike",
        u"https://www.google.example.com/url?q=https%3A%2F%2Fdocs.example.com%2F"_s);
    row("Google unknown ending",
        u"https://www.google.evil/url?q=https%3A%2F%2Fdocs.example.com%2F"_s);
    // Having the shape of a country domain is not enough: co.uk is accepted above and co.zz is
    // not.
    row("Google look-alike country code",
        u"https://www.google.co.zz/url?q=https%3A%2F%2Fdocs.example.com%2F"_s);
    // google.de and google.com.au are accepted above, but the parts cannot be combined freely.
    row("Google look-alike open zone",
        u"https://google.com.de/url?q=https%3A%2F%2Fdocs.example.com%2F"_s);
    row("Google look-alike com and two letters",
        u"https://www.google.com.xx/url?q=https%3A%2F%2Fdocs.example.com%2F"_s);
    row("Google as a label of another domain",
        u"https://google.com.evil.example/url?q=https%3A%2F%2Fdocs.example.com%2F"_s);
    row("Facebook host before a backslash, Google after it",
        u"https://l.facebook.com\\@www.google.com/url?q=https%3A%2F%2Fdocs.example.com%2F"_s);
    // The path resolves to /other, so a comparison with its beginning as written would be wrong.
    row("dot segments leave the wrapper's page",
        u"https://l.facebook.com/l.php/../other?u=https%3A%2F%2Fdocs.example.com%2F"_s);
    row("Facebook other page",
        u"https://l.facebook.com/other?u=https%3A%2F%2Fdocs.example.com%2F"_s);

    // Carried values that are no web link.
    row("javascript",
        u"https://eur01.safelinks.protection.outlook.com/?url=javascript%3Aalert(1)"_s);
    row("ftp", u"https://slack-redir.net/link?url=ftp%3A%2F%2Ffiles.example.com%2F"_s);
    row("mailto", u"https://www.linkedin.com/redir/redirect?url=mailto%3Aa%40example.com"_s);
    // Google's q can hold search words as well as a link, so its value has to be checked before it
    // is taken.
    row("search words", u"https://www.google.com/url?q=corvane+browser"_s);
    // This decodes without an error, to a file link. The scheme has to be checked after decoding,
    // whichever encoding was used.
    row("Proofpoint v2 to a file",
        u"https://urldefense.proofpoint.com/v2/url?u=file-3A____etc_passwd&d=Dw"_s);
    row("Proofpoint v3 to a file",
        u"https://urldefense.com/v3/__file:///etc/passwd__;!!Abc!xyz$"_s);

    // Text Proofpoint's encodings cannot have produced.
    row("v2 bad escape",
        u"https://urldefense.proofpoint.com/v2/url?u=https-3A__docs.example.com_-ZZ&d=Dw"_s);
    // Only one hex digit follows the hyphen, at the very end of the value.
    row("v2 cut escape",
        u"https://urldefense.proofpoint.com/v2/url?u=https-3A__docs.example.com-3&d=Dw"_s);
    // Version 2 would have written the colon as -3A, so a % in the value is refused, not decoded.
    row("v2 plain escape",
        u"https://urldefense.proofpoint.com/v2/url?u=https%3A%2F%2Fdocs.example.com&d=Dw"_s);
    row("v3 no end of link", u"https://urldefense.com/v3/__https://docs.example.com/"_s);
    // The link part ends properly, but there is no !! to close the token.
    row("v3 no end of token", u"https://urldefense.com/v3/__https://docs.example.com/*__;JQ"_s);
    row("v3 empty link", u"https://urldefense.com/v3/____;!!Abc!xyz$"_s);
    // JQ decodes to a single %, which leaves nothing for the second *.
    row("v3 token too short",
        u"https://urldefense.com/v3/__https://docs.example.com/*a*b__;JQ!!Abc!xyz$"_s);
    // C asks for four characters and JCQk holds three $ signs.
    row("v3 run longer than token",
        u"https://urldefense.com/v3/__https://docs.example.com/**Ca__;JCQk!!Abc!xyz$"_s);
    row("v3 token not base64",
        u"https://urldefense.com/v3/__https://docs.example.com/*a__;J.Q!!Abc!xyz$"_s);
    // _w decodes to the single byte FF, which is valid base64 but not valid UTF-8.
    row("v3 token not UTF-8",
        u"https://urldefense.com/v3/__https://docs.example.com/*a__;_w!!Abc!xyz$"_s);
    // A dot is not among the letters that give the length of a run.
    row("v3 unknown run letter",
        u"https://urldefense.com/v3/__https://docs.example.com/**.a__;JCQk!!Abc!xyz$"_s);
}

// The link stays as it was, and no wrapper is reported.
void TestUnwrap::notUnwrapped()
{
    QFETCH(QString, link);
    const LinkText given = LinkText::read(link);
    const LinkUnwrapper::Result result = LinkUnwrapper::unwrap(given);
    // Compared with the text LinkText gives for the link, not with the row itself, so this test
    // depends only on what unwrapping does.
    QCOMPARE(result.link.text(), given.text());
    QCOMPARE(result.wrappers, QStringList());
}

// Beyond the limit the link reached is taken, itself still a wrapper.
void TestUnwrap::depthIsLimited()
{
    const QString docs = u"https://docs.example.com/"_s;
    QString link = docs;
    // The loop includes the limit itself, so there is one layer more than will be followed, and
    // exactly one is left over.
    for (int depth = 0; depth <= LinkUnwrapper::MaximumDepth; ++depth)
        link = behindSlack(link);
    const LinkUnwrapper::Result result = LinkUnwrapper::unwrap(LinkText::read(link));
    QCOMPARE(result.link.text(), behindSlack(docs));
    QCOMPARE(result.wrappers.size(), LinkUnwrapper::MaximumDepth);
}

void TestUnwrap::longLinkIsTakenAsItIs()
{
    // The inner link alone is longer than the limit, so the wrapped one is too.
    const QString inner =
        u"https://docs.example.com/"_s + QString(LinkUnwrapper::MaximumLength, u'a');
    const LinkText wrapped = LinkText::read(behindSlack(inner));
    const LinkUnwrapper::Result result = LinkUnwrapper::unwrap(wrapped);
    QCOMPARE(result.link.text(), wrapped.text());
    QVERIFY(result.wrappers.isEmpty());

    // Just short enough: unwrapped.
    const QString docs = u"https://docs.example.com/"_s;
    // Wrapping adds a fixed prefix and escapes, but an a stays one character. Each a therefore
    // adds exactly one, and filling up the difference brings the wrapped link to the limit itself.
    const QString fits =
        docs + QString(LinkUnwrapper::MaximumLength - behindSlack(docs).size(), u'a');
    // Guards the sum above: if the link came out shorter, the next check would no longer show that
    // the limit itself is allowed.
    QCOMPARE(behindSlack(fits).size(), LinkUnwrapper::MaximumLength);
    QCOMPARE(LinkUnwrapper::unwrap(LinkText::read(behindSlack(fits))).link.text(), fits);
}

QTEST_GUILESS_MAIN(TestUnwrap)
#include "tst_unwrap.moc"
