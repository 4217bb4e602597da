// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuRows.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace MenuRows {

// Walks a menu's own actions in order, without entering submenus, to list their texts or find the
// first with a given tag.
QStringList texts(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions())
        result.append(action->isSeparator() && action->text().isEmpty() ? u"-"_s : action->text());
    return result;
}

QAction* tagged(const QMenu* menu, const QString& tag)
{
    for (QAction* action : menu->actions()) {
        // Unset data reads as an empty string, so an empty tag matches it.
        if (action->data().toString() == tag)
            return action;
    }
    return nullptr;
}

} // namespace MenuRows
