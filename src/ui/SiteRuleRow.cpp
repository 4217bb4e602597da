// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SiteRuleRow.h"

#include "ui/Palette.h"
#include "ui/SymbolView.h"

#include "model/BrowserChoice.h"
#include "model/Store.h"

using namespace Qt::StringLiterals;

namespace {

// Supplies RuleRowFrame with what is particular to a site rule: the badge, the texts and the
// overrides that read the rule or pass a change to the Store. Choosing a browser leaves the row's
// own copy untouched; a new state comes in through setRule.
SymbolView* globeBadge()
{
    auto* globe = new SymbolView(u"globe"_s, 14, QFont::Medium, Palette::muted());
    globe->setDisc(RuleRowFrame::kBadgeSize, Palette::canvas());
    return globe;
}

} // namespace

SiteRuleRow::SiteRuleRow(Store& store, const SiteRule& rule, qsizetype index, QWidget* parent)
    : RuleRowFrame(store, index, globeBadge(), Qt::ElideMiddle, tr("Always opens in"),
                   tr("Before opening,"), tr("Browser not found, using other rules"), parent),
      m_rule(rule)
{
    showRule(m_rule.domain());
}

void SiteRuleRow::setRule(const SiteRule& rule, qsizetype index)
{
    // The index counts as a change too, because ruleProblem judges the rule by its place in the
    // list.
    if (rule == m_rule && index == m_index)
        return;
    m_rule = rule;
    m_index = index;
    showRule(m_rule.domain());
}

QString SiteRuleRow::ruleBrowserId() const
{
    // Browser and profile travel as one string; chooseBrowser splits such a string again with
    // fromString.
    return BrowserChoice{m_rule.browserId(), m_rule.profile()}.toString();
}

void SiteRuleRow::chooseBrowser(const QString& choice)
{
    const BrowserChoice chosen = BrowserChoice::fromString(choice);
    m_store.setBrowser(chosen.browserId, chosen.profile, m_rule);
}

void SiteRuleRow::removeRule()
{
    m_store.remove(m_rule);
}

std::optional<RuleProblem> SiteRuleRow::ruleProblem() const
{
    return RuleCheck(m_store).of(m_rule, m_index);
}
