// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SiteRulesSection.h"

#include "ui/AccessoryButton.h"
#include "ui/AddSiteSheet.h"
#include "ui/Card.h"
#include "ui/EmptyRules.h"
#include "ui/RowList.h"
#include "ui/SectionBlock.h"
#include "ui/SiteExamples.h"
#include "ui/SiteRuleRow.h"

#include "model/Store.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Keeps the displayed rules in step with the Store. Every siteRulesChanged runs showRules, which
// passes the list one key per rule and puts either the list or the placeholder into the card. The
// two functions given to the list make or refresh a row by reading the Store at the row's index,
// so keys and rules must agree in order and number. The add-site sheet is followed through
// m_sheet, which is null while none is open.
SiteRulesSection::SiteRulesSection(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_add(new AccessoryButton(tr("Add Site"))),
      m_empty(new EmptyRules(u"globe"_s, tr("No site rules yet"),
                             tr("Add a site, like %1, to always open it in one browser.")
                                 .arg(SiteExamples::domain()))),
      m_list(new RowList(
          kDividerInset,
          [this](int i) -> QWidget* {
              return new SiteRuleRow(m_store, m_store.siteRules().at(i), i);
          },
          [this](QWidget* row, int i) {
              static_cast<SiteRuleRow*>(row)->setRule(m_store.siteRules().at(i), i);
          })),
      m_card(new Card(m_empty))
{
    m_block = new SectionBlock(tr("Site rules"),
                               tr("These win over app rules. A site also covers its subdomains."),
                               m_add, m_card, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_block);
    // The list is created without a parent and the card starts with the placeholder; a parent here
    // gives the list an owner and keeps it from becoming a window of its own.
    m_list->setParent(this);
    m_list->hide();
    m_list->setTabPredecessor(m_add);

    connect(m_add, &AccessoryButton::clicked, this, &SiteRulesSection::presentSheet);
    connect(&m_store, &Store::siteRulesChanged, this, &SiteRulesSection::showRules);
    // Rules already in the Store send no signal, so the first fill is made by hand.
    showRules();
}

void SiteRulesSection::showRules()
{
    const QList<SiteRule>& rules = m_store.siteRules();
    QStringList identities;
    identities.reserve(rules.size());
    for (const SiteRule& rule : rules)
        identities.append(rule.id().toString(QUuid::WithoutBraces));
    // Synced before the card shows it, so the list never appears with outdated rows. The keys come
    // from the rules' ids, not from their positions.
    m_list->sync(RowList::uniqueKeys(identities));
    m_card->setContent(rules.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
}

bool SiteRulesSection::isAdding() const
{
    return !m_sheet.isNull();
}

AddSiteSheet* SiteRulesSection::sheet() const
{
    return m_sheet.data();
}

void SiteRulesSection::presentSheet()
{
    if (m_sheet)
        return;
    // A fresh sheet each time, modal to the settings window; it goes away when dismissed.
    m_sheet = new AddSiteSheet(m_store, window());
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // WA_DeleteOnClose deletes the sheet only later, so the pointer is cleared at once: isAdding
    // is then false and the button can open a new sheet straight away.
    connect(m_sheet, &QDialog::finished, this, [this] { m_sheet.clear(); });
    m_sheet->open();
}
