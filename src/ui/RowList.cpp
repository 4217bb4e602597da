// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RowList.h"

#include "ui/Palette.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>

#include <algorithm>

namespace {

// Rows built beyond each edge of the viewport, so a small scroll finds them ready.
constexpr int kSpareRows = 2;

// The controls of a row that Tab stops at, in the row's own order.
QList<QWidget*> tabStops(QWidget* row)
{
    QList<QWidget*> stops;
    for (QWidget* child : row->findChildren<QWidget*>()) {
        // The bit test also accepts the wider policies that include Tab, such as StrongFocus.
        // isHidden() leaves out a control hidden by itself, not one out of sight because an
        // ancestor is.
        if ((child->focusPolicy() & Qt::TabFocus) && !child->isHidden())
            stops.append(child);
    }
    return stops;
}

} // namespace

RowList::RowList(int dividerInset, Create create, Update update, QWidget* parent)
    : QWidget(parent), m_dividerInset(dividerInset), m_create(std::move(create)),
      m_update(std::move(update))
{
    // The height is fixed to sizeHint(), which counts unbuilt rows too, so the scroll range is
    // right from the few rows that exist.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QStringList RowList::uniqueKeys(const QStringList& identities)
{
    QHash<QString, int> seen;
    QStringList keys;
    keys.reserve(identities.size());
    for (const QString& identity : identities) {
        // Takes the count before this element: "a", "b", "a" become "a", "b" and "a", line break,
        // "1". A first occurrence keeps its plain identity as key.
        const int occurrence = seen[identity]++;
        keys.append(occurrence == 0 ? identity : identity + u'\n' + QString::number(occurrence));
    }
    return keys;
}

void RowList::sync(const QStringList& keys)
{
    QHash<QString, int> position;
    position.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i)
        position.insert(keys.at(i), i);

    std::map<int, QWidget*> kept;
    for (const auto& [index, row] : m_built) {
        // The indices in m_built still refer to the old m_keys, so that list may only be replaced
        // after this loop. When "a", "b", "c" becomes "b", "c", the row of "b" moves from 1 to 0
        // and that of "a" finds -1 and goes.
        const int now = position.value(m_keys.at(index), -1);
        if (now >= 0) {
            kept.emplace(now, row);
        } else {
            // A row may be going away from within one of its own handlers (its remove button),
            // so it is deleted once that has returned.
            row->hide();
            row->deleteLater();
        }
    }
    const bool resized = keys.size() != m_keys.size();
    m_keys = keys;
    m_built = std::move(kept);
    // Only rows that were kept need this; those updateRows() builds below get their element's
    // state from m_create.
    for (const auto& [index, row] : m_built)
        m_update(row, index);
    if (resized)
        updateGeometry();
    updateRows();
    update();
}

void RowList::setTabPredecessor(QWidget* before)
{
    m_tabPredecessor = before;
    chainTabOrder();
}

QWidget* RowList::row(int index) const
{
    const auto found = m_built.find(index);
    return found == m_built.end() ? nullptr : found->second;
}

QWidget* RowList::showRow(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Without a row height rowRect() would put every row at the top, so one row is built to
    // measure it.
    if (m_rowHeight == 0)
        build(0);
    if (auto* area = qobject_cast<QScrollArea*>(m_scrollArea.data()); area && area->widget()) {
        const QRect slot = rowRect(index);
        const QPoint centre = mapTo(area->widget(), slot.center());
        // Asks for the centre with half a row and 1 px above and below, so that the whole row
        // comes into view: 26 px each way for a row of 50.
        area->ensureVisible(centre.x(), centre.y(), 0, slot.height() / 2 + 1);
    }
    // Scrolling reaches updateRows() through the event filter, but nothing moves if the row was
    // already in view.
    updateRows();
    if (QWidget* built = row(index))
        return built;
    // While the list is not visible, updateRows() leaves out most middle rows, so this one is
    // built directly. A later updateRows() may drop it again.
    return build(index);
}

QRect RowList::rowRect(int index) const
{
    // Each row takes its height plus 1 px for a divider. With rows 50 px high, row 2 starts at 102
    // and its divider lies at 101, right below row 1.
    return {0, index * (m_rowHeight + 1), width(), m_rowHeight};
}

QRect RowList::dividerRect(int index) const
{
    return {0, index * (m_rowHeight + 1) - 1, width(), 1};
}

QSize RowList::sizeHint() const
{
    const int rows = count();
    return {m_rowHint.width(), rows == 0 ? 0 : rows * m_rowHeight + rows - 1};
}

QSize RowList::minimumSizeHint() const
{
    int width = 0;
    // updateRows() keeps row 0 built for as long as the list has rows, so it can speak for the
    // others.
    if (const QWidget* first = row(0))
        width = first->minimumSizeHint().width();
    return {width, sizeHint().height()};
}

bool RowList::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watchScrollArea();
        break;
    case QEvent::Show:
        // ParentChange tells only of the list's own parent. An ancestor further up may have been
        // moved to another place since, so the chain is walked again.
        watchScrollArea();
        updateRows();
        break;
    case QEvent::Move:
        updateRows();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool RowList::eventFilter(QObject* watched, QEvent* event)
{
    // An ancestor moved (the column scrolled) or changed size: other rows are in view.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        updateRows();
    return QWidget::eventFilter(watched, event);
}

void RowList::paintEvent(QPaintEvent* event)
{
    if (m_rowHeight == 0)
        return;
    QPainter painter(this);
    const int slot = m_rowHeight + 1;
    const int first = std::max(1, event->rect().top() / slot);
    // A divider belongs to the row below it, hence the + 1: with a slot of 51, divider 2 lies at
    // 101, and 101 / 51 is only 1.
    const int last = std::min(count() - 1, event->rect().bottom() / slot + 1);
    const bool leftToRight = layoutDirection() == Qt::LeftToRight;
    for (int i = first; i <= last; ++i) {
        painter.fillRect(dividerRect(i).adjusted(leftToRight ? m_dividerInset : 0, 0,
                                                 leftToRight ? 0 : -m_dividerInset, 0),
                         Palette::hairline());
    }
}

void RowList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateRows();
}

void RowList::watchScrollArea()
{
    // The old filters go first, or former ancestors would keep triggering updates. An ancestor
    // deleted meanwhile reads as null.
    for (const QPointer<QWidget>& watched : std::as_const(m_watched)) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    m_scrollArea.clear();
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(ancestor)) {
            m_scrollArea = area;
            break;
        }
        // Reached for every ancestor below the scroll area, including its viewport and the widget
        // that moves when it scrolls.
        ancestor->installEventFilter(this);
        m_watched.append(ancestor);
    }
}

QWidget* RowList::build(int index)
{
    QWidget* row = m_create(index);
    // Changing the parent hides a widget, which is why show() follows below.
    row->setParent(this);
    if (m_rowHeight == 0) {
        // Every row has the height of the first one built.
        m_rowHint = row->sizeHint();
        m_rowHeight = std::max(m_rowHint.height(), row->minimumSizeHint().height());
        updateGeometry();
    }
    row->setGeometry(rowRect(index));
    row->show();
    // emplace() would not replace an entry, so callers build only an index that has no row yet.
    m_built.emplace(index, row);
    return row;
}

int RowList::focusedIndex() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return -1;
    for (const auto& [index, row] : m_built) {
        if (row == focus || row->isAncestorOf(focus))
            return index;
    }
    return -1;
}

void RowList::updateRows()
{
    const int rows = count();
    if (rows == 0) {
        for (const auto& [index, row] : m_built) {
            row->hide();
            row->deleteLater();
        }
        m_built.clear();
        return;
    }
    if (m_rowHeight == 0)
        build(0);

    // The rows in and near the viewport; with no scroll area around, all of them.
    QRect area = rect();
    if (m_scrollArea) {
        const QWidget* viewport = m_scrollArea->viewport();
        // The viewport in the list's own coordinates, cut to the list. With a slot of 51 and 510
        // to 909 in view, rows 10 to 17 show and 8 to 19 are built.
        area &= QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    }
    const int slot = m_rowHeight + 1;
    // An empty range, kept while the list is hidden or scrolled out of view: then just the first,
    // last and focused rows are wanted.
    int first = 0;
    int last = -1;
    if (isVisible() && !area.isEmpty()) {
        first = std::max(0, area.top() / slot - kSpareRows);
        last = std::min(rows - 1, area.bottom() / slot + kSpareRows);
    }
    // Tab reaches the first and last rows from the controls before and after the list, and the
    // row holding the focus stays while it is scrolled away.
    const int focused = focusedIndex();
    const auto wanted = [&](int index) {
        return (index >= first && index <= last) || index == 0 || index == rows - 1 ||
               index == focused;
    };

    bool changed = false;
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (wanted(it->first)) {
            ++it;
            continue;
        }
        it->second->hide();
        it->second->deleteLater();
        it = m_built.erase(it);
        changed = true;
    }
    const auto ensure = [&](int index) {
        // The check also covers a list of one row, where first and last are the same.
        if (!m_built.contains(index)) {
            build(index);
            changed = true;
        }
    };
    ensure(0);
    ensure(rows - 1);
    for (int i = first; i <= last; ++i)
        ensure(i);

    // Rows that stayed need this too: the width or, after sync(), their index may have changed.
    for (const auto& [index, row] : m_built)
        row->setGeometry(rowRect(index));
    if (changed)
        chainTabOrder();
}

void RowList::chainTabOrder()
{
    if (!m_tabPredecessor)
        return;
    QWidget* previous = m_tabPredecessor;
    // The map is sorted by index, so Tab runs from top to bottom whatever order the rows were
    // built in.
    for (const auto& [index, row] : m_built) {
        for (QWidget* stop : tabStops(row)) {
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}
