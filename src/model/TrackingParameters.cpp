// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TrackingParameters.h"

#include <QUrl>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// Every parameter whose name starts with one of these.
constexpr std::array prefixes{
    "utm_"_L1, // Google Analytics campaigns, used by nearly every mailing and social tool
};

// And these, by exact name.
constexpr std::array names{
    "fbclid"_L1,        // Facebook
    "gclid"_L1,         // Google Ads
    "gclsrc"_L1,        // Google Ads
    "gbraid"_L1,        // Google Ads
    "wbraid"_L1,        // Google Ads
    "dclid"_L1,         // Google Display & Video
    "srsltid"_L1,       // Google Merchant Center
    "_gl"_L1,           // Google Analytics cross-domain linker
    "msclkid"_L1,       // Microsoft Advertising
    "mc_cid"_L1,        // Mailchimp
    "mc_eid"_L1,        // Mailchimp
    "igshid"_L1,        // Instagram
    "igsh"_L1,          // Instagram
    "yclid"_L1,         // Yandex
    "ysclid"_L1,        // Yandex
    "_hsenc"_L1,        // HubSpot
    "_hsmi"_L1,         // HubSpot
    "__hssc"_L1,        // HubSpot
    "__hstc"_L1,        // HubSpot
    "__hsfp"_L1,        // HubSpot
    "hsCtaTracking"_L1, // HubSpot
    "mkt_tok"_L1,       // Marketo
    "twclid"_L1,        // X (Twitter) Ads
    "ttclid"_L1,        // TikTok Ads
    "li_fat_id"_L1,     // LinkedIn Ads
    "epik"_L1,          // Pinterest
    "_openstat"_L1,     // Openstat
    "vero_id"_L1,       // Vero
    "vero_conv"_L1,     // Vero
    "oly_anon_id"_L1,   // Omeda
    "oly_enc_id"_L1,    // Omeda
    "rb_clickid"_L1,    // Rakuten
    "s_cid"_L1,         // Adobe Analytics
    "wickedid"_L1,      // Wicked Reports
    "ml_subscriber"_L1, // MailerLite
    "ml_subscriber_hash"_L1,
};

} // namespace

namespace TrackingParameters {

bool isTracking(QStringView name)
{
    const auto startsName = [name](QLatin1StringView prefix) {
        return name.size() > prefix.size() && name.startsWith(prefix);
    };
    return std::any_of(prefixes.begin(), prefixes.end(), startsName) ||
           std::find(names.begin(), names.end(), name) != names.end();
}

namespace {

bool isSignature(QStringView name)
{
    return name.compare(u"sig", Qt::CaseInsensitive) == 0 ||
           name.endsWith(u"signature", Qt::CaseInsensitive);
}

// `encodedQuery` without its tracking parameters, whose names go to `dropped`: every other
// character, separators and escapes included, stays as it was. Empty when nothing else is left;
// the whole query, and nothing dropped, when it is signed.
QString withoutTracking(QStringView encodedQuery, QStringList& dropped)
{
    QString kept;
    kept.reserve(encodedQuery.size());
    QStringList names;
    bool first = true;
    for (const QStringView pair : encodedQuery.split(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        const QStringView encodedName = equals < 0 ? pair : pair.first(equals);
        const QString name = QUrl::fromPercentEncoding(encodedName.toUtf8());
        if (isSignature(name))
            return encodedQuery.toString();
        if (isTracking(name)) {
            names.append(name);
            continue;
        }
        if (!first)
            kept += u'&';
        kept += pair;
        first = false;
    }
    dropped = std::move(names);
    return kept;
}

} // namespace

Result strip(QStringView link)
{
    Result result{link.toString(), {}};
    const qsizetype hash = link.indexOf(u'#');
    const qsizetype end = hash < 0 ? link.size() : hash;
    const qsizetype question = link.first(end).indexOf(u'?');
    if (question < 0 || end - question - 1 > MaximumLength)
        return result;
    const QString kept =
        withoutTracking(link.sliced(question + 1, end - question - 1), result.dropped);
    if (result.dropped.isEmpty())
        return result;
    result.link =
        link.first(question) + (kept.isEmpty() ? QString() : u'?' + kept) + link.sliced(end);
    return result;
}

} // namespace TrackingParameters
