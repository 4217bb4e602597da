// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/RulesDocument.h"

#include "model/BrowserChoice.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Written by encode() and demanded by decode(), so changing it makes files already exported
// unreadable.
const QString kFormat = u"corvane-rules"_s;

// `value` as a string, if it is one.
std::optional<QString> text(const QJsonValue& value)
{
    // toString() alone would turn a number or an absent member into an empty string, and the
    // callers could not tell that from a real one.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// `value` as the browser a rule or the default names (RuleLimits::choiceOf()).
std::optional<BrowserChoice> choice(const QJsonValue& value, bool mayBeNone)
{
    const std::optional<QString> string = text(value);
    if (!string)
        return std::nullopt;
    return RuleLimits::choiceOf(*string, mayBeNone);
}

template <typename T = RulesDocument> Result<T> malformed(const QString& what)
{
    return Result<T>::failure(u"not a Corvane rules file: "_s + what);
}

// The domain is stored in its normalized form, the one rules are matched and merged by. A site
// rule has to name a browser, hence `false`.
std::optional<SiteRule> siteRule(const QJsonObject& rule)
{
    const std::optional<QString> domain = text(rule.value(u"domain"_s));
    const std::optional<QString> normalized = domain ? SiteRule::normalize(*domain) : std::nullopt;
    const std::optional<BrowserChoice> browser = choice(rule.value(u"browser"_s), false);
    if (!normalized || !browser)
        return std::nullopt;
    return SiteRule(*normalized, browser->browserId, browser->profile);
}

// The browser may be empty, meaning the default browser, but the member itself must be there and
// be a string. The same goes for the name.
std::optional<AppRule> appRule(const QJsonObject& rule)
{
    const std::optional<QString> application = text(rule.value(u"application"_s));
    const std::optional<QString> name = text(rule.value(u"name"_s));
    const std::optional<BrowserChoice> browser = choice(rule.value(u"browser"_s), true);
    if (!application || !RuleLimits::isUsableApplicationId(*application) || !name ||
        !RuleLimits::isPlainText(*name, RuleLimits::kMaximumNameLength) || !browser)
        return std::nullopt;
    // The file carries no desktop entry, so it stays empty here; appRulesOver() fills it in for
    // the rules it adds.
    return AppRule(*application, *name, QString(), browser->browserId, browser->profile);
}

// The array member `key` of at most RuleLimits::kMaximumRules rules, each read by `read`. One that
// does not read makes the list unreadable: the error is `needs` with the rule's number.
template <typename Rule>
Result<QList<Rule>> rules(const QJsonObject& object, const QString& key, const QString& needs,
                          std::optional<Rule> (*read)(const QJsonObject&))
{
    // An absent key gives an undefined value, which is no array and so fails the next test like a
    // wrong type.
    const QJsonValue value = object.value(key);
    if (!value.isArray() || value.toArray().size() > RuleLimits::kMaximumRules)
        return malformed<QList<Rule>>(
            u"\"%1\" is not a list of at most %2 rules"_s.arg(key).arg(RuleLimits::kMaximumRules));
    const QJsonArray list = value.toArray();
    QList<Rule> result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // An element that is no object becomes an empty one, whose members are all absent, so
        // `read` refuses it without a test of its own.
        std::optional<Rule> rule = read(list.at(i).toObject());
        // One bad rule fails the whole list instead of being skipped, so an import never quietly
        // loses a rule. The number counts from 1.
        if (!rule)
            return malformed<QList<Rule>>(needs.arg(i + 1));
        result.append(std::move(*rule));
    }
    return result;
}

// `rules` with each of `imported` taken in: the first rule here with the same key re-pointed,
// else `added` of it appended. Of two rules with one key the first wins, here and in the file:
// only the first of a key in the file re-points, a later one follows it as the file has it, so
// the rule that won when the file was written wins again.
template <typename Rule, typename Added>
QList<Rule> over(QList<Rule> rules, const QList<Rule>& imported,
                 const QString& (Rule::*key)() const, Added added)
{
    // Filled from the back, so an earlier index overwrites a later one: for the keys a, b, a the
    // entry of a ends as 0. Appended rules are not entered, and as they only go at the end, the
    // stored indexes stay right.
    QHash<QString, qsizetype> firstHere;
    for (qsizetype i = rules.size() - 1; i >= 0; --i)
        firstHere.insert((rules.at(i).*key)(), i);
    QSet<QString> seenInFile;
    for (const Rule& rule : imported) {
        const QString& ruleKey = (rule.*key)();
        const bool firstInFile = !seenInFile.contains(ruleKey);
        seenInFile.insert(ruleKey);
        // With a rule for a pointing to X here, and a to Y then a to Z in the file, the first
        // re-points the rule to Y and the second is appended as Z, where it still loses.
        const auto existing = firstInFile ? firstHere.constFind(ruleKey) : firstHere.cend();
        if (existing != firstHere.cend()) {
            // Only browser and profile change. The rule keeps its place, and with it its
            // precedence, and an app rule also its name and desktop entry.
            Rule& repointed = rules[*existing];
            repointed.setBrowserId(rule.browserId());
            repointed.setProfile(rule.profile());
        } else {
            // Added rules rank behind those already here: an app rule for "org.example" in the
            // current list still decides over an added one for "org.example.mail".
            rules.append(added(rule));
        }
    }
    return rules;
}

} // namespace

// The arrays keep the order of the lists, which has to survive because the first of two rules with
// one key wins. The object members come out sorted by name, as QJsonObject holds them, and not as
// listed here.
QByteArray RulesDocument::encode() const
{
    QJsonArray sites;
    for (const SiteRule& rule : siteRules)
        sites.append(QJsonObject{
            {u"domain"_s, rule.domain()},
            {u"browser"_s, BrowserChoice{rule.browserId(), rule.profile()}.toString()}});
    QJsonArray apps;
    for (const AppRule& rule : appRules)
        apps.append(QJsonObject{
            {u"application"_s, rule.applicationId()},
            {u"name"_s, rule.name()},
            {u"browser"_s, BrowserChoice{rule.browserId(), rule.profile()}.toString()}});
    const QJsonObject document{
        {u"format"_s, kFormat},
        {u"version"_s, kVersion},
        {u"defaultBrowser"_s,
         defaultBrowserId
             ? QJsonValue(BrowserChoice{*defaultBrowserId, defaultBrowserProfile}.toString())
             : QJsonValue()},
        {u"siteRules"_s, sites},
        {u"appRules"_s, apps},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// Either the whole file reads or the result is a failure; a half-filled document is never
// returned. The size is tested before parsing, so an oversized file costs no parse.
Result<RulesDocument> RulesDocument::decode(const QByteArray& json)
{
    if (json.size() > kMaximumSize)
        return malformed(u"larger than %1 MiB"_s.arg(kMaximumSize / (1024 * 1024)));
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return malformed(
            u"invalid JSON at offset %1 (%2)"_s.arg(error.offset).arg(error.errorString()));
    if (!parsed.isObject())
        return malformed(u"not a JSON object"_s);
    const QJsonObject object = parsed.object();
    if (object.value(u"format"_s).toString() != kFormat)
        return malformed(u"no \"format\": \"corvane-rules\""_s);
    const QJsonValue version = object.value(u"version"_s);
    // Comparing with the integer refuses fractions and numbers beyond int: 1.5 equals no integer,
    // while 2.0 passes as 2.
    if (!version.isDouble() || version.toDouble() != double(version.toInt()))
        return malformed(u"no whole \"version\""_s);
    // Tested before the rules are read, so a file of another version is reported as such and not
    // as malformed over members that differ. Older versions are refused like newer ones.
    if (version.toInt() != kVersion)
        return Result<RulesDocument>::failure(
            u"the rules file has version %1; this Corvane reads version %2"_s.arg(version.toInt())
                .arg(kVersion));

    RulesDocument document;
    const QJsonValue defaultBrowser = object.value(u"defaultBrowser"_s);
    // Null, which encode() writes for no default, and an absent member both leave the default
    // unset. An empty string is not accepted in their place.
    if (!defaultBrowser.isNull() && !defaultBrowser.isUndefined()) {
        const std::optional<BrowserChoice> browser = choice(defaultBrowser, false);
        if (!browser)
            return malformed(u"\"defaultBrowser\" is neither null nor a browser ID"_s);
        document.defaultBrowserId = browser->browserId;
        document.defaultBrowserProfile = browser->profile;
    }

    const Result<QList<SiteRule>> sites =
        rules(object, u"siteRules"_s,
              u"site rule %1 needs a \"domain\" that is a site and a \"browser\""_s, siteRule);
    // The error already has its full wording from malformed(), so it is passed on unchanged.
    if (!sites)
        return Result<RulesDocument>::failure(sites.error());
    document.siteRules = sites.value();
    const Result<QList<AppRule>> apps =
        rules(object, u"appRules"_s,
              u"app rule %1 needs an \"application\", a \"name\" and a \"browser\""_s, appRule);
    if (!apps)
        return Result<RulesDocument>::failure(apps.error());
    document.appRules = apps.value();
    return document;
}

QList<SiteRule> RulesDocument::siteRulesOver(const QList<SiteRule>& current, bool replace) const
{
    // Replacing is merging into an empty list: nothing is found to re-point, so the file's rules
    // are appended in their order, duplicates included.
    return over(replace ? QList<SiteRule>() : current, siteRules, &SiteRule::domain,
                [](const SiteRule& imported) { return imported; });
}

QList<AppRule> RulesDocument::appRulesOver(const QList<AppRule>& current,
                                           const QHash<QString, QString>& desktopEntries,
                                           bool replace) const
{
    // The function below runs only for rules that are appended; a re-pointed rule keeps the entry
    // it has. An ID that `desktopEntries` lacks gives an empty entry, and RuleCheck then goes by
    // the list of installed applications.
    return over(replace ? QList<AppRule>() : current, appRules, &AppRule::applicationId,
                [&](const AppRule& imported) {
                    return AppRule(imported.applicationId(), imported.name(),
                                   desktopEntries.value(imported.applicationId()),
                                   imported.browserId(), imported.profile());
                });
}
