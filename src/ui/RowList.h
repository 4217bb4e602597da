// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>

class QAbstractScrollArea;

// A column of rows of one height with a 1-px divider above every row but the first, kept in step
// with a list whose elements have keys. Only the rows in and near the enclosing scroll area's
// viewport exist as widgets, with the first, the last and the one holding the focus, so a list of
// thousands costs a screenful of rows; the others are built when they scroll into view and go
// again when they leave it. A built row whose key stays keeps its widget (and its hover state)
// and is only told of its element's new state.
class RowList final : public QWidget {
    Q_OBJECT

public:
    using Create = std::function<QWidget*(int index)>;
    using Update = std::function<void(QWidget* row, int index)>;

    // Dividers start `dividerInset` px from the leading edge. `create` makes the row of an element,
    // `update` shows a built row its element's current state.
    RowList(int dividerInset, Create create, Update update, QWidget* parent = nullptr);

    // Brings the list in line with `keys` (unique): built rows whose keys stay are updated, rows
    // whose keys went are removed.
    void sync(const QStringList& keys);
    // Tab moves from `before` into the rows, in their order, and on to what followed it.
    void setTabPredecessor(QWidget* before);

    int count() const { return static_cast<int>(m_keys.size()); }
    int dividerInset() const { return m_dividerInset; }
    // The row of an element if it is built, else null.
    QWidget* row(int index) const;
    // Scrolls the row of an element into view and returns it, built.
    QWidget* showRow(int index);
    int builtCount() const { return static_cast<int>(m_built.size()); }
    // Where a row and the divider above it (index > 0) lie in the list.
    QRect rowRect(int index) const;
    QRect dividerRect(int index) const;
    int rowHeight() const { return m_rowHeight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Keys for a list whose identities may repeat (lists read back from storage are used as they
    // are): the second element with the same identity gets its own key, and so on.
    static QStringList uniqueKeys(const QStringList& identities);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Builds the rows that should exist, drops the others and places them.
    void updateRows();
    void watchScrollArea();
    QWidget* build(int index);
    int focusedIndex() const;
    void chainTabOrder();

    int m_dividerInset;
    Create m_create;
    Update m_update;
    QStringList m_keys;
    std::map<int, QWidget*> m_built;
    int m_rowHeight = 0;
    QSize m_rowHint;
    QPointer<QWidget> m_tabPredecessor;
    QPointer<QAbstractScrollArea> m_scrollArea;
    QList<QPointer<QWidget>> m_watched;
};
