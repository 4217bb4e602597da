// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/TrayMenu.h"

#include "model/Store.h"
#include "model/StoreOwner.h"
#include "model/SystemLog.h"
#include "platform/AutostartEntry.h"
#include "shell/NamedIconEngine.h"
#include "shell/RecentLinksMenu.h"
#include "shell/TrayHost.h"
#include "ui/IconTheme.h"
#include "update/Updater.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QMenu>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace TrayMenu {

namespace {

// One set of the images drawn at build time ("accent", "symbolic"), at every size drawn.
QIcon images(const QString& set)
{
    QIcon result;
    const QDir folder(u":/corvane/tray"_s);
    // Chosen by prefix: a name filter would compile a regular expression.
    const QString prefix = set + u'-';
    for (const QString& file : folder.entryList(QDir::Files)) {
        if (!file.startsWith(prefix))
            continue;
        // Read as PNG, which Qt itself reads: a reader left to find the format asks every image
        // plugin first, and so loads them all (the SVG one with its renderer).
        QImageReader reader(folder.filePath(file), "png");
        reader.setAutoDetectImageFormat(false);
        result.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return result;
}

// Whether the symbolic icon is installed where Corvane installs it: in the hicolor theme, which
// every theme falls back to. Looked for as a file: asking the icon themes would read their
// indexes, which only the window needs.
bool symbolicInstalled()
{
    return IconTheme::hasFile(QIcon::themeSearchPaths(),
                              u"hicolor/symbolic/apps/"_s + iconName() + u".svg"_s);
}

} // namespace

QMenu* build(TrayHost& host, Updater& updater, QObject* parent)
{
    // The menu is not a widget child of anything: its lifetime follows `parent`. Its items carry
    // no keys: a tray menu has no focus to take them, and the window holds its own.
    auto* menu = new QMenu();
    QObject::connect(parent, &QObject::destroyed, menu, &QObject::deleteLater);

    QAction* open = menu->addAction(QCoreApplication::translate("TrayMenu", "Open Corvane…"));
    QObject::connect(open, &QAction::triggered, &host, &TrayHost::showWindow);

    // Enabled or not once, as the update service was configured when the menu was built.
    QAction* updates =
        menu->addAction(QCoreApplication::translate("TrayMenu", "Check for Updates…"));
    updates->setEnabled(updater.isConfigured());
    QObject::connect(updates, &QAction::triggered, &updater, &Updater::checkForUpdates);

    // Checked as the autostart entry is, each time the menu opens: the user may have removed it
    // in the desktop's own settings meanwhile.
    const AutostartEntry autostart(QCoreApplication::applicationFilePath());
    QAction* login = menu->addAction(QCoreApplication::translate("TrayMenu", "Start at Login"));
    login->setCheckable(true);
    login->setChecked(autostart.isEnabled());
    QObject::connect(menu, &QMenu::aboutToShow, login, [login, autostart] {
        const QSignalBlocker blocker(login);
        login->setChecked(autostart.isEnabled());
    });
    QObject::connect(login, &QAction::toggled, login, [login, autostart](bool checked) {
        if (const Result<> changed = autostart.setEnabled(checked); !changed) {
            SystemLog::write(u"Corvane: could not change starting at login: "_s + changed.error());
            const QSignalBlocker blocker(login);
            login->setChecked(autostart.isEnabled());
        }
    });

    // Offered while Corvane is the default browser, as the Store sees it when the menu opens.
    QAction* restore = menu->addAction(
        QCoreApplication::translate("TrayMenu", "Restore Previous Default Browser"));
    StoreOwner& stores = host.stores();
    restore->setVisible(stores.hasStore() && stores.store().isDefaultBrowser());
    QObject::connect(menu, &QMenu::aboutToShow, restore, [restore, &stores] {
        restore->setVisible(stores.store().isDefaultBrowser());
    });
    QObject::connect(restore, &QAction::triggered, restore, [&stores] {
        Store& store = stores.store();
        QObject::connect(
            &store, &Store::restoreDefaultBrowserFinished, &store,
            [](const Result<>& outcome) {
                if (!outcome)
                    SystemLog::write(u"Corvane: could not give the default browser back: "_s +
                                     outcome.error());
            },
            Qt::SingleShotConnection);
        store.restoreDefaultBrowser();
    });

    menu->addSeparator();

    QAction* quit = menu->addAction(QCoreApplication::translate("TrayMenu", "Quit Corvane"));
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);

    // Below "Open Corvane…", once links have been routed.
    new RecentLinksMenu(host.stores(), menu);
    return menu;
}

QString iconName()
{
    return u"org.corvane.Corvane-symbolic"_s;
}

QIcon icon()
{
    // The theme's monochrome icon, by name, so the panel can recolour it to its own text colour;
    // without one installed, the bundled symbol in the program's blue, which reads on light and
    // dark panels alike. Both are drawn from images made when Corvane was built, which look as
    // the SVG files do, so that no SVG renderer is loaded for them.
    if (symbolicInstalled())
        return QIcon(new NamedIconEngine(iconName(), images(u"symbolic"_s)));
    return images(u"accent"_s);
}

} // namespace TrayMenu
