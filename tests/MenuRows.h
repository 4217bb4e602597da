// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QMenu;

// Reading menus in widget tests.
namespace MenuRows {

// Each action's text; "-" for a plain separator.
QStringList texts(const QMenu* menu);
// The action whose data is `tag`, or none.
QAction* tagged(const QMenu* menu, const QString& tag);

} // namespace MenuRows
