// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/BrowserChoice.h"

#include <QString>
#include <QStringView>

#include <optional>

// The bounds every rule and the default browser are held to wherever they enter: the window, the
// command line, a rules file, the settings file. The Store holds nothing beyond them, so all it
// can hold exports to a rules file (RulesDocument) that imports again.
namespace RuleLimits {

// Rules in each list.
inline constexpr qsizetype kMaximumRules = 10000;
// A site rule's domain: the longest DNS name.
inline constexpr qsizetype kMaximumDomainLength = 253;
// An application, browser or profile ID: the longest file name.
inline constexpr qsizetype kMaximumIdLength = 255;
// An app rule's display name.
inline constexpr qsizetype kMaximumNameLength = 255;

// At most `maximum` characters, none of them a control character (NUL, ESC, a line break, ...),
// in valid UTF-16.
bool isPlainText(QStringView text, qsizetype maximum);
// A browser a rule or the default can name: a plain, non-empty ID without ":" and, if any, a
// plain profile that is not only white space. With `mayBeNone` also no browser at all (an app
// rule's: the default browser).
bool isUsableChoice(const BrowserChoice& choice, bool mayBeNone = false);
// `text` read as "BROWSER-ID" or "BROWSER-ID:PROFILE" (BrowserChoice), when it is a usable choice:
// "BROWSER-ID:" names an empty profile and is none.
std::optional<BrowserChoice> choiceOf(const QString& text, bool mayBeNone = false);
// Why a stored rule does not read, for what the kinds of rule share: an element that is no JSON
// object, a member missing or not a string, a browser that isUsableChoice() refuses.
QString notAnObject();
QString missingMember();
QString unusableChoice();
// An app rule's application ID: plain and not empty.
bool isUsableApplicationId(QStringView id);
// A display name made fit for a rule: control characters become spaces, runs of white space
// one, cut to kMaximumNameLength (and lone surrogates, which no UTF-8 holds, dropped).
QString fittedName(const QString& name);

} // namespace RuleLimits
