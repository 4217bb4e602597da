// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/RuleLimits.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace RuleLimits {

namespace {

bool isControl(QChar c)
{
    // This category takes in tab, line breaks and DEL as well as the range U+0080 to U+009F.
    return c.category() == QChar::Other_Control;
}

} // namespace

// Counts UTF-16 units, so a character outside the basic plane takes two. Empty text passes;
// callers that need content test for it themselves.
bool isPlainText(QStringView text, qsizetype maximum)
{
    // A lone surrogate would not travel through UTF-8 unchanged.
    return text.size() <= maximum && text.isValidUtf16() &&
           std::none_of(text.cbegin(), text.cend(), isControl);
}

bool isUsableChoice(const BrowserChoice& choice, bool mayBeNone)
{
    // A profile without a browser is refused even where no browser is allowed.
    if (choice.browserId.isEmpty())
        return mayBeNone && choice.profile.isEmpty();
    // A ":" would end the ID where a rules file writes the choice (BrowserChoice).
    if (!isPlainText(choice.browserId, kMaximumIdLength) || choice.browserId.contains(u':'))
        return false;
    return choice.profile.isEmpty() ||
           (isPlainText(choice.profile, kMaximumIdLength) && !choice.profile.trimmed().isEmpty());
}

std::optional<BrowserChoice> choiceOf(const QString& text, bool mayBeNone)
{
    // "web" and "web:" both give an empty profile, so only the raw text can tell them apart.
    const BrowserChoice choice = BrowserChoice::fromString(text);
    // "BROWSER-ID:" names an empty profile; a profile may end in ":" itself.
    if ((text.contains(u':') && choice.profile.isEmpty()) || !isUsableChoice(choice, mayBeNone))
        return std::nullopt;
    return choice;
}

QString notAnObject()
{
    return u"it is not a JSON object"_s;
}

QString missingMember()
{
    return u"a member is missing or is not a string"_s;
}

QString unusableChoice()
{
    return u"its browser ID or profile is blank, too long or has a control character (or the ID "
           u"a \":\")"_s;
}

bool isUsableApplicationId(QStringView id)
{
    return !id.isEmpty() && isPlainText(id, kMaximumIdLength);
}

QString fittedName(const QString& name)
{
    QString fitted;
    fitted.reserve(std::min(name.size(), kMaximumNameLength));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Both halves of a pair are copied in one step, and the index moves past the second; a
        // half on its own is dropped.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            fitted.append(c).append(name.at(++i));
        } else if (!c.isSurrogate()) {
            // A space instead of nothing keeps words apart: a line break between "a" and "b" gives
            // "a b".
            fitted.append(isControl(c) ? QChar(u' ') : c);
        }
    }
    fitted = fitted.simplified();
    // Cut only after white space has shrunk, so runs of it do not use up the limit. If the last
    // unit kept would be the first half of a pair, the cut falls one earlier, at 254 instead of
    // 255.
    if (fitted.size() > kMaximumNameLength)
        fitted.truncate(kMaximumNameLength -
                        (fitted.at(kMaximumNameLength - 1).isHighSurrogate() ? 1 : 0));
    return fitted;
}

} // namespace RuleLimits
