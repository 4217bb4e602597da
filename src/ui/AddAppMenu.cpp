// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AddAppMenu.h"

#include "ui/AppIcon.h"
#include "ui/ApplicationChooser.h"
#include "ui/LightAppearance.h"
#include "ui/Mnemonics.h"

#include "model/Store.h"

#include <QMenu>

using namespace Qt::StringLiterals;

// A press runs popUp, which refills the one menu through rebuildMenu and then blocks in exec while
// it is open. The entries carry the action: a running application goes straight to the Store by
// its location, while the last entry opens the chooser through chooseApp. The signal used is
// pressed, so the menu opens as the mouse button goes down; the click() that AccessoryButton makes
// for Return emits it too.
AddAppMenu::AddAppMenu(Store& store, QWidget* parent)
    : AccessoryButton(tr("Add App"), parent), m_store(store), m_menu(new QMenu(this))
{
    LightAppearance::apply(m_menu);
    connect(this, &AddAppMenu::pressed, this, &AddAppMenu::popUp);
}

QMenu* AddAppMenu::rebuildMenu()
{
    // Clearing deletes the actions the menu owns, and their connections with them, so repeated
    // openings do not pile up entries.
    m_menu->clear();
    const QList<RunningApplication> candidates = m_store.runningCandidates();
    if (!candidates.isEmpty()) {
        m_menu->addSection(tr("Running apps"));
        const qreal ratio = devicePixelRatioF();
        for (const RunningApplication& app : candidates) {
            // Each candidate must carry a desktop entry, as it is dereferenced unchecked. The
            // lambda below captures this copy because it runs after the candidate list is gone.
            const QUrl location = *app.desktopEntry;
            // A missing name and an empty one both end up as the "App" label.
            QString name = app.name.value_or(QString());
            if (name.isEmpty())
                name = u"App"_s;
            QAction* item =
                m_menu->addAction(AppIcon::icon(m_store.workspace(), location, kIconSize, ratio),
                                  Mnemonics::escaped(name));
            item->setData(app.pid);
            connect(item, &QAction::triggered, this,
                    [this, location] { m_store.addAppRule(location); });
        }
        m_menu->addSeparator();
    }
    QAction* choose = m_menu->addAction(tr("Choose from Applications…"));
    connect(choose, &QAction::triggered, this, &AddAppMenu::chooseApp);
    return m_menu;
}

void AddAppMenu::chooseApp()
{
    ApplicationChooser chooser(m_store, window());
    if (chooser.exec() != QDialog::Accepted)
        return;
    for (const QUrl& location : chooser.chosenApplications())
        m_store.addAppRule(location);
}

void AddAppMenu::popUp()
{
    rebuildMenu();
    // Pull-down: the menu opens below the button, the button released once it has closed.
    m_menu->exec(mapToGlobal(QPoint(0, height())));
    // The open menu takes the mouse release that would normally end the press; without this the
    // button would stay dimmed.
    setDown(false);
}
