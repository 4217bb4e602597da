// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/RuleRowFrame.h"

#include "model/AppRule.h"

// One app rule: the application's icon and name, "Opens links in" (or "Browser not found, using
// default" while the rule's browser is not installed), its browser picker and remove button.
// Holds a copy of its rule; every change goes through the Store.
class AppRuleRow final : public RuleRowFrame {
    Q_OBJECT

public:
    // `index` is the rule's place in its list of the Store.
    AppRuleRow(Store& store, const AppRule& rule, qsizetype index, QWidget* parent = nullptr);

    const AppRule& rule() const { return m_rule; }
    // Shows another state of the same rule (a new browser, another place in the list); nothing
    // happens when it is the same.
    void setRule(const AppRule& rule, qsizetype index);

private:
    QString ruleBrowserId() const override;
    void chooseBrowser(const QString& choice) override;
    void removeRule() override;
    std::optional<RuleProblem> ruleProblem() const override;

    AppRule m_rule;
};
