// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/JsonList.h"
#include "workspace/Result.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// Links to one domain and all of its subdomains open in one browser.
class SiteRule final {
public:
    // A rule with a fresh random id.
    SiteRule(QString domain, QString browserId, QString profile = QString());
    SiteRule(QUuid id, QString domain, QString browserId, QString profile = QString());

    // The identity of the rule.
    const QUuid& id() const { return m_id; }
    // Bare lower-case domain as normalize() produces it; a domain read back from storage is kept
    // exactly as stored.
    const QString& domain() const { return m_domain; }
    // ID of the browser that receives the links; may name one that is not installed.
    const QString& browserId() const { return m_browserId; }
    void setBrowserId(const QString& browserId) { m_browserId = browserId; }
    // The id of the browser's profile the links open in (BrowserProfile::id()); empty for none.
    const QString& profile() const { return m_profile; }
    void setProfile(const QString& profile) { m_profile = profile; }

    // Reduces whatever the user typed (a bare domain, a pasted address, "*.example.com",
    // "user@host:port", ...) to the bare lower-case domain a rule stores, or nothing when the text
    // is not a site (or longer than a DNS name).
    static std::optional<QString> normalize(const QString& text);

    // The persisted JSON form: "id" (upper-case hyphenated UUID), "domain", "browserID", and
    // "profile" only when there is one.
    QJsonObject toJson() const;
    // Strict reading: every member but "profile" present, each a string, "id" a hyphenated UUID
    // in either case, a domain within RuleLimits that is a site and a browser within RuleLimits;
    // else why not.
    static Result<SiteRule> fromJson(const QJsonValue& value);
    // The same of an object of a list in the plain form.
    static Result<SiteRule> fromPlain(const JsonList::PlainObject& object);
    // What names a rule in a list that reads only in part.
    static constexpr QLatin1StringView kNameMember{"domain"};

    static QByteArray encodeList(const QList<SiteRule>& rules);
    // The rules of a stored list that read, at most RuleLimits::kMaximumRules (the first ones),
    // and the others by reason; nothing when the text is no JSON array.
    static std::optional<JsonList::Reading<SiteRule>> readList(const QByteArray& json);
    // The list only when every element reads and it holds at most RuleLimits::kMaximumRules.
    static std::optional<QList<SiteRule>> decodeList(const QByteArray& json);

    friend bool operator==(const SiteRule&, const SiteRule&) = default;

private:
    template <typename Members> static Result<SiteRule> fromMembers(const Members& members);

    QUuid m_id;
    QString m_domain;
    QString m_browserId;
    QString m_profile;
};

size_t qHash(const SiteRule& rule, size_t seed = 0) noexcept;
