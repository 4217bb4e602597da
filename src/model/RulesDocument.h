#pragma once

#include "model/AppRule.h"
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
    // A larger file is not read.
    static constexpr qsizetype kMaximumSize = 1024 * 1024;
    // More rules than this in either list make the file unreadable.
    static constexpr qsizetype kMaximumRules = 10000;
    // The longest ID or name read.
    static constexpr qsizetype kMaximumTextLength = 1024;

    std::optional<QString> defaultBrowserId;
    // The default browser's profile; empty for none.
    QString defaultBrowserProfile;
    // Each with a fresh id; the domains as SiteRule::normalize() makes them.
    QList<SiteRule> siteRules;
    // Without desktop entries: those are found on the machine the document is imported on.
    QList<AppRule> appRules;

    // The document, indented, ending with a line break.
    QByteArray encode() const;
    // Strict reading of a whole document: one element that does not read makes the whole file
    // unreadable, and the error says which.
    static Result<RulesDocument> decode(const QByteArray& json);

    // The site rules after taking this document in over `current`: with `replace` this
    // document's; else a rule for a domain `current` has re-points it, the others are appended.
    QList<SiteRule> siteRulesOver(const QList<SiteRule>& current, bool replace) const;
    // The app rules after taking this document in over `current`, alike by application ID. A rule
    // that is added gets the desktop entry `desktopEntries` holds for its application, if any.
    QList<AppRule> appRulesOver(const QList<AppRule>& current,
                                const QHash<QString, QString>& desktopEntries, bool replace) const;
};
