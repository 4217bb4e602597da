// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

class AccessoryButton;
class AddSiteSheet;
class Card;
class EmptyRules;
class RowList;
class SectionBlock;
class Store;

// "Site rules": one row per site rule of the Store, in its order, or the placeholder while there
// is none, with the "Add Site" button in the title row. The button presents a fresh add-site
// sheet over the window.
class SiteRulesSection final : public QWidget {
    Q_OBJECT

public:
    explicit SiteRulesSection(Store& store, QWidget* parent = nullptr);

    SectionBlock* block() const { return m_block; }
    Card* card() const { return m_card; }
    EmptyRules* placeholder() const { return m_empty; }
    RowList* list() const { return m_list; }
    AccessoryButton* addButton() const { return m_add; }

    // Whether the add-site sheet is shown, and the sheet while it is.
    bool isAdding() const;
    AddSiteSheet* sheet() const;

    static constexpr int kDividerInset = 14 + 30 + 12;

private:
    void showRules();
    void presentSheet();

    Store& m_store;
    AccessoryButton* m_add;
    EmptyRules* m_empty;
    RowList* m_list;
    Card* m_card;
    SectionBlock* m_block;
    QPointer<AddSiteSheet> m_sheet;
};
