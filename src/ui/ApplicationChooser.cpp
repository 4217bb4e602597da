#include "ui/ApplicationChooser.h"

#include "ui/AppIcon.h"
#include "ui/Fonts.h"
#include "ui/LightAppearance.h"

#include "workspace/Workspace.h"

#include <QCollator>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString nameOf(const Workspace& workspace, const QUrl& location)
{
    if (const std::optional<ApplicationInfo> info = workspace.applicationInfo(location);
        info && !info->name.isEmpty())
        return info->name;
    return QFileInfo(location.toLocalFile()).completeBaseName();
}

} // namespace

ApplicationChooser::ApplicationChooser(const Workspace& workspace, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Cancel, this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Applications"));
    LightAppearance::apply(this);
    setFont(Fonts::ui(Fonts::kControlSize));
    resize(420, 480);

    struct Entry {
        QUrl location;
        QString name;
    };
    QList<Entry> entries;
    for (const QUrl& location : workspace.installedApplications())
        entries.append({location, nameOf(workspace, location)});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        return collator.compare(a.name, b.name) < 0;
    });

    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setIconSize(QSize(kIconSize, kIconSize));
    m_list->setUniformItemSizes(true);
    const qreal ratio = devicePixelRatioF();
    for (const Entry& entry : std::as_const(entries)) {
        auto* item = new QListWidgetItem(AppIcon::icon(workspace, entry.location, kIconSize, ratio),
                                         entry.name, m_list);
        item->setData(Qt::UserRole, entry.location);
    }

    QPushButton* add = m_buttons->addButton(tr("Add"), QDialogButtonBox::AcceptRole);
    add->setDefault(true);
    add->setEnabled(false);
    connect(m_list, &QListWidget::itemSelectionChanged, add,
            [this, add] { add->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(m_buttons);
}

QList<QUrl> ApplicationChooser::chosenApplications() const
{
    QList<QUrl> chosen;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        if (item->isSelected())
            chosen.append(item->data(Qt::UserRole).toUrl());
    }
    return chosen;
}
