// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class AddAppMenu;
class Card;
class EmptyRules;
class RowList;
class SectionBlock;
class Store;

// "App rules": one row per app rule of the Store, in its order, or the placeholder while there
// is none, with the add-app menu in the title row.
class AppRulesSection final : public QWidget {
    Q_OBJECT

public:
    explicit AppRulesSection(Store& store, QWidget* parent = nullptr);

    SectionBlock* block() const { return m_block; }
    Card* card() const { return m_card; }
    EmptyRules* placeholder() const { return m_empty; }
    RowList* list() const { return m_list; }
    AddAppMenu* addAppMenu() const { return m_addApp; }

    // Where the dividers between rows start: the row's margin, the icon and the gap after it.
    static constexpr int kDividerInset = 14 + 30 + 12;

private:
    void showRules();

    Store& m_store;
    AddAppMenu* m_addApp;
    EmptyRules* m_empty;
    RowList* m_list;
    Card* m_card;
    SectionBlock* m_block;
};
