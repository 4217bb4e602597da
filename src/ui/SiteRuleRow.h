// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/RuleRowFrame.h"

#include "model/SiteRule.h"

// One site rule: the globe badge and the domain, "Always opens in" (or "Browser not found, using
// other rules" while the rule's browser is not installed), its browser picker and remove button.
// Holds a copy of its rule; every change goes through the Store.
class SiteRuleRow final : public RuleRowFrame {
    Q_OBJECT

public:
    // `index` is the rule's place in its list of the Store.
    SiteRuleRow(Store& store, const SiteRule& rule, qsizetype index, QWidget* parent = nullptr);

    const SiteRule& rule() const { return m_rule; }
    // Shows another state of the same rule (a new browser, another place in the list); nothing
    // happens when it is the same.
    void setRule(const SiteRule& rule, qsizetype index);

private:
    QString ruleBrowserId() const override;
    void chooseBrowser(const QString& choice) override;
    void removeRule() override;
    std::optional<RuleProblem> ruleProblem() const override;

    SiteRule m_rule;
};
