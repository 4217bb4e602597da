#include "app/StatusMenu.h"

#include "app/AppDelegate.h"
#include "app/Updater.h"
#include "ui/Palette.h"
#include "ui/Symbol.h"

#include <QApplication>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace StatusMenu {

QMenu* build(AppDelegate& delegate, QObject* parent)
{
    // The menu is not a widget child of anything: its lifetime follows `parent`.
    auto* menu = new QMenu();
    QObject::connect(parent, &QObject::destroyed, menu, &QObject::deleteLater);

    QAction* open = menu->addAction(u"Open Corvane…"_s);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(open, &QAction::triggered, &delegate, &AppDelegate::showWindow);

    // Enabled or not once, as the update service was configured when the menu was built.
    QAction* updates = menu->addAction(u"Check for Updates…"_s);
    updates->setEnabled(Updater::shared().isConfigured());
    QObject::connect(updates, &QAction::triggered, &Updater::shared(), &Updater::checkForUpdates);

    menu->addSeparator();

    QAction* quit = menu->addAction(u"Quit Corvane"_s);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    return menu;
}

QIcon statusIcon()
{
    // The program's blue reads on light and dark panels alike.
    return Symbol::icon(u"arrow.triangle.branch"_s, Palette::accent());
}

} // namespace StatusMenu
