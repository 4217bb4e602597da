#include "shell/TrayMenu.h"

#include "shell/TrayHost.h"
#include "ui/Palette.h"
#include "ui/Symbol.h"
#include "update/Updater.h"

#include <QApplication>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace TrayMenu {

QMenu* build(TrayHost& host, Updater& updater, QObject* parent)
{
    // The menu is not a widget child of anything: its lifetime follows `parent`.
    auto* menu = new QMenu();
    QObject::connect(parent, &QObject::destroyed, menu, &QObject::deleteLater);

    QAction* open = menu->addAction(QCoreApplication::translate("TrayMenu", "Open Corvane…"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(open, &QAction::triggered, &host, &TrayHost::showWindow);

    // Enabled or not once, as the update service was configured when the menu was built.
    QAction* updates =
        menu->addAction(QCoreApplication::translate("TrayMenu", "Check for Updates…"));
    updates->setEnabled(updater.isConfigured());
    QObject::connect(updates, &QAction::triggered, &updater, &Updater::checkForUpdates);

    menu->addSeparator();

    QAction* quit = menu->addAction(QCoreApplication::translate("TrayMenu", "Quit Corvane"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    return menu;
}

QIcon icon()
{
    // The program's blue reads on light and dark panels alike.
    return Symbol::icon(u"arrow.triangle.branch"_s, Palette::accent());
}

} // namespace TrayMenu
