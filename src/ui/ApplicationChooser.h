// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QUrl>

class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class Store;

// Lets the user pick installed applications: the workspace's visible applications but Corvane
// itself, with icon and name, sorted by name, narrowed by a search field, several selectable,
// confirmed with "Add"; the buttons in the platform's order. An application has one app rule at
// most: one that has it already is listed, greyed, and cannot be chosen. Down in the search field
// goes on into the list; Return there, with the search down to one application, adds it.
class ApplicationChooser final : public QDialog {
    Q_OBJECT

public:
    explicit ApplicationChooser(const Store& store, QWidget* parent = nullptr);

    QLineEdit* search() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QDialogButtonBox* buttons() const { return m_buttons; }

    // The selected applications, in the order they are listed.
    QList<QUrl> chosenApplications() const;

    static constexpr int kIconSize = 24;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The listed applications that can be chosen: shown and without a rule.
    QList<QListWidgetItem*> choosableItems() const;
    // Shows only the applications whose names hold `text`, ignoring case.
    void filter(const QString& text);

    QLineEdit* m_search;
    QListWidget* m_list;
    QDialogButtonBox* m_buttons;
};
