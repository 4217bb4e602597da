// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class StoreOwner;

// The recent links below the tray menu's first item, between separators: each shows its host and
// path, shortened, and opens a submenu with "Open in" and the installed browsers and their
// profiles (with their icons, long names shortened as the pickers shorten them), and "Copy Link".
// Rebuilt each time the menu opens; nothing shows while no link has been routed or the list is
// turned off.
class RecentLinksMenu final : public QObject {
    Q_OBJECT

public:
    // Longer labels are shortened in the middle to this many characters.
    static constexpr qsizetype kLabelLength = 48;

    RecentLinksMenu(StoreOwner& stores, QMenu* menu);

    // Puts the current recent links below the menu's first item, replacing the ones there.
    void rebuild();

    // The host and path of the link `text` as a browser's address bar shows them, or a local
    // file's path, shortened in the middle; the text itself, shortened, for a link without a host.
    static QString label(const QString& text);

private:
    StoreOwner& m_stores;
    QMenu* m_menu;
    QList<QAction*> m_actions;
};
