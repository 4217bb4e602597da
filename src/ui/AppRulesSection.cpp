// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AppRulesSection.h"

#include "ui/AddAppMenu.h"
#include "ui/AppRuleRow.h"
#include "ui/Card.h"
#include "ui/EmptyRules.h"
#include "ui/RowList.h"
#include "ui/SectionBlock.h"

#include "model/Store.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Shows the app rules as a card that holds either the list of rows or the empty message. Each
// appRulesChanged runs showRules, which gives the list one key per rule; the two lambdas passed to
// the list create a row or update an existing one. Both read the rule from the Store by position,
// so the keys must stay in the order of appRules().
AppRulesSection::AppRulesSection(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_addApp(new AddAppMenu(store)),
      m_empty(new EmptyRules(u"square.stack.3d.up"_s, tr("No rules yet"),
                             tr("Add an app, like Slack, and choose where its links open."))),
      m_list(new RowList(
          kDividerInset,
          [this](int i) -> QWidget* {
              return new AppRuleRow(m_store, m_store.appRules().at(i), i);
          },
          [this](QWidget* row, int i) {
              // The cast holds because the lambda above creates nothing but AppRuleRow widgets.
              static_cast<AppRuleRow*>(row)->setRule(m_store.appRules().at(i), i);
          })),
      m_card(new Card(m_empty))
{
    m_block = new SectionBlock(
        tr("App rules"),
        tr("Links clicked in these apps skip the default and open in the browser you pick."),
        m_addApp, m_card, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_block);
    // The view not shown belongs to this section, not to the card.
    m_list->setParent(this);
    // Without an explicit hide, a child widget is shown along with its parent.
    m_list->hide();
    m_list->setTabPredecessor(m_addApp);

    connect(&m_store, &Store::appRulesChanged, this, &AppRulesSection::showRules);
    showRules();
}

void AppRulesSection::showRules()
{
    const QList<AppRule>& rules = m_store.appRules();
    QStringList identities;
    identities.reserve(rules.size());
    for (const AppRule& rule : rules)
        identities.append(rule.id());
    // The rows are brought up to date before the card switches to the list.
    m_list->sync(RowList::uniqueKeys(identities));
    // The cast gives both branches a common type, as the two widget classes do not convert to each
    // other.
    m_card->setContent(rules.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
}
