#include "ui/SiteRuleRow.h"

#include "ui/BrowserPicker.h"
#include "ui/ElidedLabel.h"
#include "ui/Palette.h"
#include "ui/RemoveButton.h"
#include "ui/SymbolView.h"

#include "model/Store.h"

using namespace Qt::StringLiterals;

namespace {

SymbolView* globeBadge()
{
    auto* globe = new SymbolView(u"globe"_s, 14, QFont::Medium, Palette::muted());
    globe->setDisc(RuleRowFrame::kBadgeSize, Palette::canvas());
    return globe;
}

} // namespace

SiteRuleRow::SiteRuleRow(Store& store, const SiteRule& rule, QWidget* parent)
    : RuleRowFrame(store, globeBadge(), Qt::ElideMiddle, parent), m_rule(rule)
{
    connect(&m_store, &Store::browsersChanged, this, &SiteRuleRow::showSubtitle);
    connect(picker(), &BrowserPicker::chosen, this,
            [this](const QString& browserID) { m_store.setBrowser(browserID, m_rule); });
    connect(removeButton(), &RemoveButton::clicked, this, [this] { m_store.remove(m_rule); });
    showRule();
}

void SiteRuleRow::setRule(const SiteRule& rule)
{
    if (rule == m_rule)
        return;
    m_rule = rule;
    showRule();
}

void SiteRuleRow::showRule()
{
    titleLabel()->setText(m_rule.domain());
    picker()->setSelection(m_rule.browserID());
    showSubtitle();
}

void SiteRuleRow::showSubtitle()
{
    subtitleLabel()->setText(m_store.browser(m_rule.browserID())
                                 ? tr("Always opens in")
                                 : tr("Browser not found, using other rules"));
}
