// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ApplicationChooser.h"

#include "ui/AppIcon.h"
#include "ui/Fonts.h"
#include "ui/LightAppearance.h"

#include "model/Store.h"
#include "workspace/Workspace.h"

#include <QCollator>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The workspace's name wins when it is there and not empty. Otherwise the file name serves without
// its last suffix only, so "org.example.Tool.desktop" is shown as "org.example.Tool".
QString nameOf(const std::optional<ApplicationInfo>& info, const QUrl& location)
{
    if (info && !info->name.isEmpty())
        return info->name;
    return QFileInfo(location.toLocalFile()).completeBaseName();
}

// Corvane itself never gets an app rule: it is not offered.
bool isCorvane(const Workspace& workspace, const QUrl& location,
               const std::optional<ApplicationInfo>& info, const std::optional<QString>& ownId)
{
    if (location == workspace.ownDesktopEntry())
        return true;
    // A second desktop entry with the same application id is caught here, though its location
    // differs. Without an own id, or without info for the entry, the location alone decides.
    return ownId && info && info->applicationId == *ownId;
}

// Rules are matched by application id, not by location. An entry whose info cannot be had counts
// as having no rule and stays choosable.
bool hasRule(const Store& store, const std::optional<ApplicationInfo>& info)
{
    const QList<AppRule>& rules = store.appRules();
    return info && std::any_of(rules.cbegin(), rules.cend(), [&](const AppRule& rule) {
               return rule.applicationId() == info->applicationId;
           });
}

} // namespace

// Fills the list once, from the store as it is now; later changes to the rules or the installed
// applications do not reach an open dialog. The selection in the list is the only record of what
// is chosen: the Add button follows it and chosenApplications() reads it.
ApplicationChooser::ApplicationChooser(const Store& store, QWidget* parent)
    : QDialog(parent), m_search(new QLineEdit(this)), m_list(new QListWidget(this)),
      m_buttons(new QDialogButtonBox(this))
{
    setWindowModality(Qt::WindowModal);
    // Modal to the window: it may grow, but is not minimised on its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Applications"));
    LightAppearance::apply(this);
    setFont(Fonts::ui(Fonts::kControlSize));
    resize(420, 480);

    struct Entry {
        QUrl location;
        QString name;
        bool hasRule;
    };
    // Gathered before any row is made, because the rows are appended in sorted order and that
    // order is also the one chosenApplications() returns.
    QList<Entry> entries;
    const Workspace& workspace = store.workspace();
    const std::optional<QString> ownId = workspace.ownApplicationId();
    for (const QUrl& location : workspace.installedApplications()) {
        const std::optional<ApplicationInfo> info = workspace.applicationInfo(location);
        if (isCorvane(workspace, location, info, ownId))
            continue;
        entries.append({location, nameOf(info, location), hasRule(store, info)});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case, such as "Files" and "files", compare equal; the stable sort
    // keeps them in the workspace's order.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        return collator.compare(a.name, b.name) < 0;
    });

    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setIconSize(QSize(kIconSize, kIconSize));
    m_list->setUniformItemSizes(true);
    const qreal ratio = devicePixelRatioF();
    for (const Entry& entry : std::as_const(entries)) {
        // Given the list as parent, the item is appended to it and owned by it.
        auto* item = new QListWidgetItem(AppIcon::icon(workspace, entry.location, kIconSize, ratio),
                                         entry.name, m_list);
        // The location travels with the row, since two applications may share a name.
        item->setData(Qt::UserRole, entry.location);
        if (entry.hasRule) {
            // choosableItems() tests the selectable flag, so clearing it also keeps the row from
            // the keyboard shortcuts in the search field.
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            const QString why = tr("Already has an app rule");
            item->setToolTip(why);
            item->setData(Qt::AccessibleDescriptionRole, why);
        }
    }

    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(tr("Search applications"));
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &ApplicationChooser::filter);

    // The platform orders the buttons, as in the add-site sheet.
    m_buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* add = m_buttons->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
    add->setDefault(true);
    add->setEnabled(false);
    // Deselection by the search arrives here too, so Add goes off when the last chosen row is
    // hidden.
    connect(m_list, &QListWidget::itemSelectionChanged, add,
            [this, add] { add->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_list);
    layout->addWidget(m_buttons);
}

// Rows are hidden, not removed, so widening the search brings them back, though unselected. Blanks
// around the text are ignored: " fire " finds "Firefox", and blanks alone show every row.
void ApplicationChooser::filter(const QString& text)
{
    // What the search hides is no longer chosen either.
    const QString wanted = text.trimmed();
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        const bool shown = item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        // chosenApplications() does not look at visibility, so a hidden row left selected would
        // still be returned.
        if (!shown)
            item->setSelected(false);
    }
}

QList<QListWidgetItem*> ApplicationChooser::choosableItems() const
{
    QList<QListWidgetItem*> items;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        if (!item->isHidden() && (item->flags() & Qt::ItemIsSelectable))
            items.append(item);
    }
    return items;
}

bool ApplicationChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QList<QListWidgetItem*> items = choosableItems();
    // Down goes on into the list, at its first application that can be chosen.
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
        m_list->setFocus(Qt::TabFocusReason);
        if (!items.isEmpty() && !m_list->currentItem())
            m_list->setCurrentItem(items.first());
        // The key is used up here and does not reach the search field.
        return true;
    }
    // Return with the search down to one application takes it.
    const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Greyed rows do not count: with two rows shown, one of them greyed, Return takes the other.
    // With a selection already made, the key goes on to the dialog's usual handling instead.
    if (isReturn && m_list->selectedItems().isEmpty() && items.size() == 1) {
        // Selected before accepting, because the caller reads the result from the selection.
        items.first()->setSelected(true);
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QList<QUrl> ApplicationChooser::chosenApplications() const
{
    // Walks the rows because selectedItems() promises no order. Cancel does not clear the
    // selection, so the dialog's result tells whether this list counts.
    QList<QUrl> chosen;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        if (item->isSelected())
            chosen.append(item->data(Qt::UserRole).toUrl());
    }
    return chosen;
}
