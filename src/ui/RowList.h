#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class Divider;
class QVBoxLayout;

// A column of rows with a divider above every row but the first, kept in step with a list whose
// elements have keys: a row whose key stays keeps its widget (and its hover state) and is only
// told of its element; rows whose keys go are removed, new keys get new rows.
class RowList final : public QWidget {
    Q_OBJECT

public:
    using Create = std::function<QWidget*(int index)>;
    using Update = std::function<void(QWidget* row, int index)>;

    // Dividers start `dividerInset` px from the leading edge.
    explicit RowList(int dividerInset, QWidget* parent = nullptr);

    // Brings the rows in line with `keys` (unique), creating, updating and removing rows.
    void sync(const QStringList& keys, const Create& create, const Update& update);

    int count() const { return static_cast<int>(m_entries.size()); }
    QWidget* row(int index) const { return m_entries.at(index).row; }
    // The divider above a row; the first row's is hidden.
    Divider* divider(int index) const { return m_entries.at(index).divider; }

    // Keys for a list whose identities may repeat (lists read back from storage are used as they
    // are): the second element with the same identity gets its own key, and so on.
    static QStringList uniqueKeys(const QStringList& identities);

private:
    struct Entry {
        QString key;
        Divider* divider = nullptr;
        QWidget* row = nullptr;
    };

    int m_dividerInset;
    QVBoxLayout* m_layout;
    QList<Entry> m_entries;
};
