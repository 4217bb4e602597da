// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/LinkUnwrapper.h"

#include "model/PercentText.h"
#include "model/ProofpointLink.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

enum class Carrier {
    Parameter,    // a query parameter, percent-encoded
    ProofpointV2, // the "u" parameter in Proofpoint's version 2 encoding
    ProofpointV3, // the path and query in Proofpoint's version 3 encoding
};

struct Wrapper {
    QLatin1StringView name;
    // The wrapper's domain; its subdomains are the wrapper too. "google" stands for Google's
    // country domains (google.com, google.de, google.co.uk, google.com.au, ...).
    QLatin1StringView domain;
    // The page's path, with or without a trailing "/"; empty for any path. For version 3 of
    // Proofpoint, the start of the path.
    QLatin1StringView path;
    // The parameters that may carry the link, tried in order.
    std::array<QLatin1StringView, 2> parameters;
    Carrier carrier = Carrier::Parameter;
};

constexpr auto proofpoint = "Proofpoint URL Defense"_L1;

// Only pages whose one purpose is to lead on to the carried link: a page that used the parameter
// for anything else as well would send links where they were never meant to go.
constexpr std::array wrappers{
    Wrapper{"Microsoft Safe Links"_L1, "safelinks.protection.outlook.com"_L1, {}, {"url"_L1}},
    Wrapper{"Google"_L1, "google"_L1, "/url"_L1, {"url"_L1, "q"_L1}},
    Wrapper{"Facebook"_L1, "l.facebook.com"_L1, "/l.php"_L1, {"u"_L1}},
    Wrapper{"Facebook"_L1, "lm.facebook.com"_L1, "/l.php"_L1, {"u"_L1}},
    Wrapper{"Instagram"_L1, "l.instagram.com"_L1, "/"_L1, {"u"_L1}},
    Wrapper{"Messenger"_L1, "l.messenger.com"_L1, "/l.php"_L1, {"u"_L1}},
    Wrapper{"Threads"_L1, "l.threads.net"_L1, "/"_L1, {"u"_L1}},
    Wrapper{"Slack"_L1, "slack-redir.net"_L1, "/link"_L1, {"url"_L1}},
    Wrapper{"LinkedIn"_L1, "linkedin.com"_L1, "/redir/redirect"_L1, {"url"_L1}},
    Wrapper{proofpoint, "urldefense.proofpoint.com"_L1, "/v1/url"_L1, {"u"_L1}},
    Wrapper{
        proofpoint, "urldefense.proofpoint.com"_L1, "/v2/url"_L1, {"u"_L1}, Carrier::ProofpointV2},
    Wrapper{proofpoint, "urldefense.com"_L1, "/v2/url"_L1, {"u"_L1}, Carrier::ProofpointV2},
    Wrapper{proofpoint, "urldefense.com"_L1, "/v3/__"_L1, {}, Carrier::ProofpointV3},
    Wrapper{proofpoint, "urldefense.proofpoint.com"_L1, "/v3/__"_L1, {}, Carrier::ProofpointV3},
    Wrapper{"Steam"_L1, "steamcommunity.com"_L1, "/linkfilter"_L1, {"url"_L1, "u"_L1}},
    Wrapper{"YouTube"_L1, "youtube.com"_L1, "/redirect"_L1, {"q"_L1}},
    Wrapper{"DuckDuckGo"_L1, "duckduckgo.com"_L1, "/l"_L1, {"uddg"_L1}},
    Wrapper{"VK"_L1, "vk.com"_L1, "/away.php"_L1, {"to"_L1}},
    Wrapper{"Reddit"_L1, "out.reddit.com"_L1, {}, {"url"_L1}},
    Wrapper{"Tumblr"_L1, "t.umblr.com"_L1, "/redirect"_L1, {"z"_L1}},
    Wrapper{"Barracuda Link Protection"_L1, "linkprotect.cudasvc.com"_L1, "/url"_L1, {"a"_L1}},
};

// Google's own country domains, as "google." and one of these; anything else that merely
// looks like one (google.co.zz, google.com.de, where anyone may register) is not Google's.
constexpr std::array googleCountries{
    "ad"_L1,     "ae"_L1,     "al"_L1,     "am"_L1,     "as"_L1,     "at"_L1,     "az"_L1,
    "ba"_L1,     "be"_L1,     "bf"_L1,     "bg"_L1,     "bi"_L1,     "bj"_L1,     "bs"_L1,
    "bt"_L1,     "by"_L1,     "ca"_L1,     "cat"_L1,    "cd"_L1,     "cf"_L1,     "cg"_L1,
    "ch"_L1,     "ci"_L1,     "cl"_L1,     "cm"_L1,     "cn"_L1,     "co.ao"_L1,  "co.bw"_L1,
    "co.ck"_L1,  "co.cr"_L1,  "co.id"_L1,  "co.il"_L1,  "co.in"_L1,  "co.jp"_L1,  "co.ke"_L1,
    "co.kr"_L1,  "co.ls"_L1,  "co.ma"_L1,  "co.mz"_L1,  "co.nz"_L1,  "co.th"_L1,  "co.tz"_L1,
    "co.ug"_L1,  "co.uk"_L1,  "co.uz"_L1,  "co.ve"_L1,  "co.vi"_L1,  "co.za"_L1,  "co.zm"_L1,
    "co.zw"_L1,  "com"_L1,    "com.af"_L1, "com.ag"_L1, "com.ai"_L1, "com.ar"_L1, "com.au"_L1,
    "com.bd"_L1, "com.bh"_L1, "com.bn"_L1, "com.bo"_L1, "com.br"_L1, "com.bz"_L1, "com.co"_L1,
    "com.cu"_L1, "com.cy"_L1, "com.do"_L1, "com.ec"_L1, "com.eg"_L1, "com.et"_L1, "com.fj"_L1,
    "com.gh"_L1, "com.gi"_L1, "com.gt"_L1, "com.hk"_L1, "com.jm"_L1, "com.kh"_L1, "com.kw"_L1,
    "com.lb"_L1, "com.ly"_L1, "com.mm"_L1, "com.mt"_L1, "com.mx"_L1, "com.my"_L1, "com.na"_L1,
    "com.ng"_L1, "com.ni"_L1, "com.np"_L1, "com.om"_L1, "com.pa"_L1, "com.pe"_L1, "com.pg"_L1,
    "com.ph"_L1, "com.pk"_L1, "com.pr"_L1, "com.py"_L1, "com.qa"_L1, "com.sa"_L1, "com.sb"_L1,
    "com.sg"_L1, "com.sl"_L1, "com.sv"_L1, "com.tj"_L1, "com.tr"_L1, "com.tw"_L1, "com.ua"_L1,
    "com.uy"_L1, "com.vc"_L1, "com.vn"_L1, "cv"_L1,     "cz"_L1,     "de"_L1,     "dj"_L1,
    "dk"_L1,     "dm"_L1,     "dz"_L1,     "ee"_L1,     "es"_L1,     "fi"_L1,     "fm"_L1,
    "fr"_L1,     "ga"_L1,     "ge"_L1,     "gg"_L1,     "gl"_L1,     "gm"_L1,     "gr"_L1,
    "gy"_L1,     "hn"_L1,     "hr"_L1,     "ht"_L1,     "hu"_L1,     "ie"_L1,     "im"_L1,
    "iq"_L1,     "is"_L1,     "it"_L1,     "je"_L1,     "jo"_L1,     "kg"_L1,     "ki"_L1,
    "kz"_L1,     "la"_L1,     "li"_L1,     "lk"_L1,     "lt"_L1,     "lu"_L1,     "lv"_L1,
    "md"_L1,     "me"_L1,     "mg"_L1,     "mk"_L1,     "ml"_L1,     "mn"_L1,     "mu"_L1,
    "mv"_L1,     "mw"_L1,     "ne"_L1,     "nl"_L1,     "no"_L1,     "nr"_L1,     "nu"_L1,
    "pl"_L1,     "pn"_L1,     "ps"_L1,     "pt"_L1,     "ro"_L1,     "rs"_L1,     "ru"_L1,
    "rw"_L1,     "sc"_L1,     "se"_L1,     "sh"_L1,     "si"_L1,     "sk"_L1,     "sm"_L1,
    "sn"_L1,     "so"_L1,     "sr"_L1,     "st"_L1,     "td"_L1,     "tg"_L1,     "tl"_L1,
    "tm"_L1,     "tn"_L1,     "to"_L1,     "tt"_L1,     "vu"_L1,     "ws"_L1,
};

bool isSubdomainOrSelf(QStringView host, QLatin1StringView domain)
{
    return host == domain ||
           (host.endsWith(domain) && host.at(host.size() - domain.size() - 1) == u'.');
}

// One of Google's domains itself, or a name under one.
bool isGoogleHost(QStringView host)
{
    constexpr QLatin1StringView google = "google."_L1;
    for (qsizetype start = 0; start < host.size();) {
        const QStringView suffix = host.sliced(start);
        if (suffix.startsWith(google) &&
            std::find(googleCountries.begin(), googleCountries.end(),
                      suffix.sliced(google.size())) != googleCountries.end())
            return true;
        const qsizetype dot = host.indexOf(u'.', start);
        if (dot < 0)
            break;
        start = dot + 1;
    }
    return false;
}

bool hostMatches(const Wrapper& wrapper, QStringView host)
{
    if (wrapper.domain == "google"_L1)
        return isGoogleHost(host);
    return isSubdomainOrSelf(host, wrapper.domain);
}

template <typename Text> Text withoutTrailingSlash(Text path)
{
    return path.endsWith(u'/') ? path.chopped(1) : path;
}

bool pathMatches(const Wrapper& wrapper, QStringView path)
{
    if (wrapper.path.isEmpty())
        return true;
    if (wrapper.carrier == Carrier::ProofpointV3)
        return path.startsWith(wrapper.path);
    return withoutTrailingSlash(path) == withoutTrailingSlash(wrapper.path);
}

bool isSingleDot(QStringView segment)
{
    return segment == u"." || segment.compare(u"%2e", Qt::CaseInsensitive) == 0;
}

// "..", written with either dot escaped or not.
bool isDoubleDot(QStringView segment)
{
    for (const qsizetype split : {1, 3}) {
        if (split < segment.size() && isSingleDot(segment.first(split)) &&
            isSingleDot(segment.sliced(split)))
            return true;
    }
    return false;
}

// The parts of a web link that say which page it is, read as browsers read them before asking
// the server: the path with backslashes as slashes and dot segments resolved, then the query as
// written.
struct Page {
    QString path;
    QStringView query;
    // The path as resolved, then from the "?" on as written: what version 3 of Proofpoint reads.
    QString pathAndRest;
};

Page page(const LinkText& link)
{
    const QStringView rest = link.afterAuthority();
    qsizetype pathEnd = 0;
    while (pathEnd < rest.size() && rest.at(pathEnd) != u'?' && rest.at(pathEnd) != u'#')
        ++pathEnd;
    QStringList segments;
    const QStringView written = rest.first(pathEnd);
    qsizetype start = written.isEmpty() ? 0 : 1;
    bool last = written.size() <= 1;
    while (!last) {
        qsizetype end = start;
        while (end < written.size() && written.at(end) != u'/' && written.at(end) != u'\\')
            ++end;
        const QStringView segment = written.sliced(start, end - start);
        last = end >= written.size();
        if (isDoubleDot(segment)) {
            if (!segments.isEmpty())
                segments.removeLast();
            if (last)
                segments.append(QString());
        } else if (isSingleDot(segment)) {
            if (last)
                segments.append(QString());
        } else {
            segments.append(segment.toString());
        }
        start = end + 1;
    }
    Page result;
    result.path = u'/' + segments.join(u'/');
    const QStringView afterPath = rest.sliced(pathEnd);
    if (afterPath.startsWith(u'?')) {
        const qsizetype hash = afterPath.indexOf(u'#');
        result.query = afterPath.sliced(1, (hash < 0 ? afterPath.size() : hash) - 1);
    }
    result.pathAndRest = result.path + afterPath;
    return result;
}

// The value of the first parameter called `name` in an encoded query, still encoded.
std::optional<QStringView> parameter(QStringView query, QLatin1StringView name)
{
    for (const QStringView pair : query.split(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals < 0)
            continue;
        if (QUrl::fromPercentEncoding(pair.first(equals).toLatin1()) == name)
            return pair.sliced(equals + 1);
    }
    return std::nullopt;
}

// The carried text read as a link clicked, when it is an http or https link to a host.
std::optional<LinkText> webLink(const QString& text)
{
    LinkText link = LinkText::read(text);
    if (link.kind() != LinkText::Kind::Web)
        return std::nullopt;
    return link;
}

std::optional<LinkText> carriedLink(const Wrapper& wrapper, const Page& page)
{
    if (wrapper.carrier == Carrier::ProofpointV3) {
        const std::optional<QString> text = ProofpointLink::decodeVersion3(page.pathAndRest);
        return text ? webLink(*text) : std::nullopt;
    }
    for (const QLatin1StringView name : wrapper.parameters) {
        if (name.isEmpty())
            break;
        const std::optional<QStringView> value = parameter(page.query, name);
        if (!value)
            continue;
        const std::optional<QString> text = wrapper.carrier == Carrier::ProofpointV2
                                                ? ProofpointLink::decodeVersion2(*value)
                                                : std::optional(PercentText::decoded(*value));
        if (text) {
            if (std::optional<LinkText> link = webLink(*text))
                return link;
        }
    }
    return std::nullopt;
}

struct Unwrapped {
    LinkText link;
    QLatin1StringView wrapper;
};

std::optional<Unwrapped> unwrapOnce(const LinkText& link)
{
    if (link.kind() != LinkText::Kind::Web)
        return std::nullopt;
    const Page read = page(link);
    for (const Wrapper& wrapper : wrappers) {
        if (!hostMatches(wrapper, link.host()) || !pathMatches(wrapper, read.path))
            continue;
        if (std::optional<LinkText> inner = carriedLink(wrapper, read))
            return Unwrapped{*inner, wrapper.name};
    }
    return std::nullopt;
}

} // namespace

namespace LinkUnwrapper {

bool mayBeWrapper(QStringView host)
{
    return std::any_of(wrappers.begin(), wrappers.end(),
                       [host](const Wrapper& wrapper) { return hostMatches(wrapper, host); });
}

Result unwrap(const LinkText& link)
{
    Result result{link, {}};
    if (link.text().size() > MaximumLength)
        return result;
    for (int depth = 0; depth < MaximumDepth; ++depth) {
        std::optional<Unwrapped> inner = unwrapOnce(result.link);
        if (!inner)
            break;
        result.link = std::move(inner->link);
        result.wrappers.append(inner->wrapper);
    }
    return result;
}

} // namespace LinkUnwrapper
