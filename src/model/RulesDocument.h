// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/AppRule.h"
#include "model/RuleLimits.h"
#include "model/SiteRule.h"
#include "workspace/Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The default browser and both rule lists as one JSON document that travels between machines:
// what `corvane export` writes and `corvane import` reads (docs/rules-file.md). It names
// applications and browsers by their IDs only; nothing in it is a path of the machine it came
// from.
struct RulesDocument {
    // The version this build writes and the only one it reads.
    static constexpr int kVersion = 1;
    // A larger file is not read. It holds the largest document encode() writes of rules within
    // RuleLimits: a character takes at most three bytes (none is a control character, which
    // would be written as six), and the frame of a rule (indentation, member names) far less
    // than kRuleFrame.
    static constexpr qsizetype kMaximumSize = 64 * 1024 * 1024;
    static constexpr qsizetype kRuleFrame = 256;
    static constexpr qsizetype kChoiceLength = 2 * RuleLimits::kMaximumIdLength + 1;
    static_assert(kMaximumSize > RuleLimits::kMaximumRules *
                                     (RuleLimits::kMaximumDomainLength + 3 * kChoiceLength +
                                      3 * (RuleLimits::kMaximumIdLength +
                                           RuleLimits::kMaximumNameLength + kChoiceLength) +
                                      2 * kRuleFrame));

    std::optional<QString> defaultBrowserId;
    // The default browser's profile; empty for none.
    QString defaultBrowserProfile;
    // Each with a fresh id; the domains as SiteRule::normalize() makes them.
    QList<SiteRule> siteRules;
    // Without desktop entries: those are found on the machine the document is imported on.
    QList<AppRule> appRules;

    // The document, indented, ending with a line break.
    QByteArray encode() const;
    // Strict reading of a whole document: one element that does not read, or is beyond
    // RuleLimits, makes the whole file unreadable, and the error says which.
    static Result<RulesDocument> decode(const QByteArray& json);

    // The site rules after taking this document in over `current`: with `replace` this
    // document's; else a rule for a domain `current` has re-points it, the others are appended.
    QList<SiteRule> siteRulesOver(const QList<SiteRule>& current, bool replace) const;
    // The app rules after taking this document in over `current`, alike by application ID. A rule
    // that is added gets the desktop entry `desktopEntries` holds for its application, if any.
    QList<AppRule> appRulesOver(const QList<AppRule>& current,
                                const QHash<QString, QString>& desktopEntries, bool replace) const;
};
