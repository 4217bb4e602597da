#include "ui/RowList.h"

#include "ui/Divider.h"

#include <QHash>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RowList::RowList(int dividerInset, QWidget* parent)
    : QWidget(parent), m_dividerInset(dividerInset), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

QStringList RowList::uniqueKeys(const QStringList& identities)
{
    QHash<QString, int> seen;
    QStringList keys;
    keys.reserve(identities.size());
    for (const QString& identity : identities) {
        const int occurrence = seen[identity]++;
        keys.append(occurrence == 0 ? identity : identity + u'\n' + QString::number(occurrence));
    }
    return keys;
}

void RowList::sync(const QStringList& keys, const Create& create, const Update& update)
{
    QHash<QString, Entry> kept;
    for (const Entry& entry : std::as_const(m_entries))
        kept.insert(entry.key, entry);

    QList<Entry> entries;
    entries.reserve(keys.size());
    bool orderChanged = keys.size() != m_entries.size();
    for (int i = 0; i < keys.size(); ++i) {
        const QString& key = keys.at(i);
        if (const auto found = kept.constFind(key); found != kept.cend()) {
            entries.append(*found);
            kept.erase(found);
            update(entries.last().row, i);
        } else {
            entries.append(Entry{key, new Divider(m_dividerInset, this), create(i)});
            entries.last().row->setParent(this);
        }
        orderChanged = orderChanged || m_entries.at(i).key != key;
    }

    // Rows whose keys went. A row may be going away from within one of its own handlers (its
    // remove button), so it is deleted once that has returned.
    for (const Entry& gone : std::as_const(kept)) {
        m_layout->removeWidget(gone.divider);
        m_layout->removeWidget(gone.row);
        gone.divider->hide();
        gone.row->hide();
        gone.divider->deleteLater();
        gone.row->deleteLater();
    }

    if (orderChanged) {
        for (const Entry& entry : std::as_const(entries)) {
            m_layout->removeWidget(entry.divider);
            m_layout->removeWidget(entry.row);
        }
        for (const Entry& entry : std::as_const(entries)) {
            m_layout->addWidget(entry.divider);
            m_layout->addWidget(entry.row);
        }
    }
    for (int i = 0; i < entries.size(); ++i) {
        entries.at(i).divider->setVisible(i > 0);
        entries.at(i).row->show();
    }
    m_entries = entries;
}
