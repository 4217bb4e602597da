// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AppRuleRow.h"

#include "ui/AppIcon.h"

#include "model/BrowserChoice.h"
#include "model/Store.h"

#include <QGuiApplication>
#include <QLabel>

namespace {

// Fills a RuleRowFrame with one app rule, answering the frame's virtual methods from a copy of the
// rule and its index. Edits go out to the Store and leave that copy alone; setRule brings the new
// state in. The icon is made once, during construction, and setRule does not redraw it, so a row
// has to stay with the same application.
QLabel* iconOf(const Store& store, const AppRule& rule)
{
    auto* icon = new QLabel;
    icon->setPixmap(AppIcon::image(store.workspace(), QUrl::fromLocalFile(rule.desktopEntry()),
                                   RuleRowFrame::kBadgeSize, qGuiApp->devicePixelRatio()));
    return icon;
}

} // namespace

AppRuleRow::AppRuleRow(Store& store, const AppRule& rule, qsizetype index, QWidget* parent)
    : RuleRowFrame(store, index, iconOf(store, rule), Qt::ElideRight, tr("Opens links in"),
                   tr("Before opening its links,"), tr("Browser not found, using default"), parent),
      m_rule(rule)
{
    // This cannot move into the base constructor: m_rule does not exist yet there, and virtual
    // calls would not reach this class.
    showRule(m_rule.name());
}

void AppRuleRow::setRule(const AppRule& rule, qsizetype index)
{
    // The index counts as well, because ruleProblem passes it to RuleCheck.
    if (rule == m_rule && index == m_index)
        return;
    m_rule = rule;
    m_index = index;
    showRule(m_rule.name());
}

QString AppRuleRow::ruleBrowserId() const
{
    // Browser and profile travel as one text, which chooseBrowser splits again with fromString.
    return BrowserChoice{m_rule.browserId(), m_rule.profile()}.toString();
}

void AppRuleRow::chooseBrowser(const QString& choice)
{
    const BrowserChoice chosen = BrowserChoice::fromString(choice);
    m_store.setBrowser(chosen.browserId, chosen.profile, m_rule);
}

void AppRuleRow::removeRule()
{
    m_store.remove(m_rule);
}

std::optional<RuleProblem> AppRuleRow::ruleProblem() const
{
    return RuleCheck(m_store).of(m_rule, m_index);
}
