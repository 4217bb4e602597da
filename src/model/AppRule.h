// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/JsonList.h"
#include "workspace/Result.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Links clicked in one source application open in one browser.
class AppRule final {
public:
    AppRule(QString applicationId, QString name, QString desktopEntry, QString browserId,
            QString profile = QString());

    // The source application's ID; the identity of the rule. A rule for B also covers every
    // source whose ID begins with B followed by ".".
    const QString& applicationId() const { return m_applicationId; }
    const QString& id() const { return m_applicationId; }
    // The source application's display name, shown in the rule list.
    const QString& name() const { return m_name; }
    // Path of the source application's desktop entry; used only to draw its icon.
    const QString& desktopEntry() const { return m_desktopEntry; }
    // ID of the browser that receives the links; may name one that is not installed, or be empty.
    const QString& browserId() const { return m_browserId; }
    void setBrowserId(const QString& browserId) { m_browserId = browserId; }
    // The id of the browser's profile the links open in (BrowserProfile::id()); empty for none.
    const QString& profile() const { return m_profile; }
    void setProfile(const QString& profile) { m_profile = profile; }

    // The persisted JSON form: "bundleID", "name", "path", "browserID", all strings, and
    // "profile", a string, only when there is one.
    QJsonObject toJson() const;
    // Strict reading: every member but "profile" must be present, and each a string, the ID,
    // name and browser within RuleLimits; other members are ignored. Else why not.
    static Result<AppRule> fromJson(const QJsonValue& value);
    // The same of an object of a list in the plain form.
    static Result<AppRule> fromPlain(const JsonList::PlainObject& object);
    // What names a rule in a list that reads only in part.
    static constexpr QLatin1StringView kNameMember{"bundleID"};

    // A whole list as one compact JSON array, and back: readList() keeps the rules that read, at
    // most RuleLimits::kMaximumRules (the first ones), and counts the others by reason (nothing
    // when the text is no JSON array); with decodeList() one bad element, or more than
    // RuleLimits::kMaximumRules, fails the whole list.
    static QByteArray encodeList(const QList<AppRule>& rules);
    static std::optional<JsonList::Reading<AppRule>> readList(const QByteArray& json);
    static std::optional<QList<AppRule>> decodeList(const QByteArray& json);

    friend bool operator==(const AppRule&, const AppRule&) = default;

private:
    template <typename Members> static Result<AppRule> fromMembers(const Members& members);

    QString m_applicationId;
    QString m_name;
    QString m_desktopEntry;
    QString m_browserId;
    QString m_profile;
};

size_t qHash(const AppRule& rule, size_t seed = 0) noexcept;
