/*
 * Shows one app rule as a row and hands the user's actions to the Store: a choice in the picker
 * sets the rule's browser, a click on the remove button removes the rule. Neither handler touches
 * the row's own m_rule; new state comes in through setRule(), which refreshes title, picker and
 * subtitle. A change of the installed browsers refreshes the subtitle alone.
 */
#include "ui/RuleRow.h"

#include "ui/AppIcon.h"
#include "ui/BrowserPicker.h"
#include "ui/ElidedLabel.h"
#include "ui/RemoveButton.h"

#include "model/Store.h"

#include <QGuiApplication>
#include <QLabel>

namespace {

QLabel* iconOf(const Store& store, const AppRule& rule)
{
    auto* icon = new QLabel;
    icon->setPixmap(AppIcon::image(store.workspace(), QUrl::fromLocalFile(rule.path()),
                                   RuleRowFrame::kBadgeSize, qGuiApp->devicePixelRatio()));
    return icon;
}

} // namespace

RuleRow::RuleRow(Store& store, const AppRule& rule, QWidget* parent)
    : RuleRowFrame(store, iconOf(store, rule), Qt::ElideRight, parent), m_rule(rule)
{
    connect(&m_store, &Store::browsersChanged, this, &RuleRow::showSubtitle);
    // m_rule is read when the signal arrives, so after setRule() the handlers act on the new rule.
    connect(picker(), &BrowserPicker::chosen, this,
            [this](const QString& browserID) { m_store.setBrowser(browserID, m_rule); });
    connect(removeButton(), &RemoveButton::clicked, this, [this] { m_store.remove(m_rule); });
    showRule();
}

void RuleRow::setRule(const AppRule& rule)
{
    if (rule == m_rule)
        return;
    m_rule = rule;
    showRule();
}

void RuleRow::showRule()
{
    titleLabel()->setText(m_rule.name());
    picker()->setSelection(m_rule.browserID());
    showSubtitle();
}

void RuleRow::showSubtitle()
{
    subtitleLabel()->setText(m_store.browser(m_rule.browserID())
                                 ? tr("Opens links in")
                                 : tr("Browser not found, using default"));
}
