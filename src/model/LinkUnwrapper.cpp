#include "model/LinkUnwrapper.h"

#include "model/ProofpointLink.h"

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

bool isLetters(QStringView label, qsizetype count)
{
    return label.size() == count &&
           std::all_of(label.begin(), label.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

// "google." and a country domain: com, a two-letter code, or co. or com. and one.
bool isGoogleHost(QStringView host)
{
    const QList<QStringView> labels = host.split(u'.');
    const qsizetype google = labels.lastIndexOf(QStringView(u"google"));
    if (google < 0)
        return false;
    const QList<QStringView> country = labels.sliced(google + 1);
    if (country.size() == 1)
        return country[0] == u"com" || isLetters(country[0], 2);
    if (country.size() == 2)
        return (country[0] == u"co" || country[0] == u"com") && isLetters(country[1], 2);
    return false;
}

bool hostMatches(const Wrapper& wrapper, QStringView host)
{
    if (wrapper.domain == "google"_L1)
        return host.contains(u"google") && isGoogleHost(host);
    if (host == wrapper.domain)
        return true;
    return host.endsWith(wrapper.domain) && host.size() > wrapper.domain.size() &&
           host.at(host.size() - wrapper.domain.size() - 1) == u'.';
}

template <typename Text> Text withoutTrailingSlash(Text path)
{
    return path.endsWith(u'/') ? path.chopped(1) : path;
}

bool pathMatches(const Wrapper& wrapper, const QString& path)
{
    if (wrapper.path.isEmpty())
        return true;
    if (wrapper.carrier == Carrier::ProofpointV3)
        return path.startsWith(wrapper.path);
    return withoutTrailingSlash(QStringView(path)) == withoutTrailingSlash(wrapper.path);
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

// The carried text read as a link, when it is an http or https link to a host.
std::optional<QUrl> webLink(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return std::nullopt;
    return url;
}

std::optional<QUrl> carriedLink(const Wrapper& wrapper, const QUrl& url)
{
    if (wrapper.carrier == Carrier::ProofpointV3) {
        const QString pathAndQuery =
            url.toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority);
        const std::optional<QString> text = ProofpointLink::decodeVersion3(pathAndQuery);
        return text ? webLink(*text) : std::nullopt;
    }
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QLatin1StringView name : wrapper.parameters) {
        if (name.isEmpty())
            break;
        const std::optional<QStringView> value = parameter(query, name);
        if (!value)
            continue;
        const std::optional<QString> text =
            wrapper.carrier == Carrier::ProofpointV2
                ? ProofpointLink::decodeVersion2(*value)
                : std::optional(QUrl::fromPercentEncoding(value->toLatin1()));
        if (text) {
            if (std::optional<QUrl> link = webLink(*text))
                return link;
        }
    }
    return std::nullopt;
}

struct Unwrapped {
    QUrl link;
    QLatin1StringView wrapper;
};

std::optional<Unwrapped> unwrapOnce(const QUrl& url)
{
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return std::nullopt;
    const QString host = url.host();
    const QString path = url.path(QUrl::FullyEncoded);
    for (const Wrapper& wrapper : wrappers) {
        if (!hostMatches(wrapper, host) || !pathMatches(wrapper, path))
            continue;
        if (std::optional<QUrl> link = carriedLink(wrapper, url))
            return Unwrapped{*link, wrapper.name};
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

Result unwrap(const QUrl& url)
{
    Result result{url, {}};
    if (!url.isValid() || url.toEncoded().size() > MaximumLength)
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
