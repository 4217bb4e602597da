// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// Derives the signature's address from the feed's and turns a verified feed document into an
// UpdateRelease. parse() checks version, page, notes and date in that order and stops at the first
// bad one with its sentence in error, so a release is returned whole or not at all. Version and
// page are required; notes and date may be absent, but not of a wrong type.
QUrl UpdateFeed::signatureURL(const QUrl& feedURL)
{
    QUrl url = feedURL;
    // Only the path grows, so a query stays behind it: /feed.json?a=1 becomes /feed.json.sig?a=1.
    // Taking and setting the path in encoded form keeps escapes such as %2F from being decoded or
    // escaped twice.
    url.setPath(feedURL.path(QUrl::FullyEncoded) + u".sig"_s, QUrl::TolerantMode);
    return url;
}

std::optional<QVersionNumber> UpdateFeed::parseVersion(const QString& text)
{
    // QVersionNumber alone would accept "1.2-beta" or " 1.2" by stopping at the first stray
    // character; a feed version is digits and dots only.
    static const QRegularExpression dotted(u"\\A[0-9]{1,9}(\\.[0-9]{1,9})*\\z"_s);
    // Nine digits at most keep each part within an int: 999999999 fits, while ten digits could
    // overflow.
    if (!dotted.match(text).hasMatch())
        return std::nullopt;
    return QVersionNumber::fromString(text);
}

std::optional<UpdateRelease> UpdateFeed::parse(const QByteArray& document, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(document, &parseError);
    if (parseError.error != QJsonParseError::NoError || !json.isObject()) {
        error = u"The update feed is not a JSON object."_s;
        return std::nullopt;
    }
    const QJsonObject object = json.object();

    const QJsonValue version = object.value(u"version"_s);
    const std::optional<QVersionNumber> parsedVersion =
        version.isString() ? parseVersion(version.toString()) : std::nullopt;
    if (!parsedVersion) {
        error = u"The update feed's version is not a dotted version number."_s;
        return std::nullopt;
    }

    const QJsonValue page = object.value(u"url"_s);
    const QUrl pageURL(page.toString(), QUrl::StrictMode);
    // toString() gives an empty string for a value that is not text, so the type is checked as
    // well as the address.
    if (!page.isString() || !pageURL.isValid() || pageURL.scheme() != u"https"_s ||
        pageURL.host().isEmpty()) {
        error = u"The update feed's release page is not an https address."_s;
        return std::nullopt;
    }

    const QJsonValue notes = object.value(u"notes"_s);
    // Undefined means the key is absent. A JSON null is a value of another type and is refused.
    if (!notes.isUndefined() && !notes.isString()) {
        error = u"The update feed's release notes are not text."_s;
        return std::nullopt;
    }

    const QJsonValue date = object.value(u"date"_s);
    const QDate parsedDate = QDate::fromString(date.toString(), Qt::ISODate);
    if (!date.isUndefined() && (!date.isString() || !parsedDate.isValid())) {
        error = u"The update feed's date is not a date of the form YYYY-MM-DD."_s;
        return std::nullopt;
    }

    // An absent date has stayed a null QDate, and absent notes become an empty string.
    return UpdateRelease{*parsedVersion, pageURL, notes.toString(), parsedDate};
}
