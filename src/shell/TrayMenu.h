#pragma once

#include <QIcon>
#include <QString>

class QMenu;
class QObject;
class TrayHost;
class Updater;

// The tray icon's menu: the recent links (see RecentLinksMenu), "Open Corvane…", "Check for
// Updates…", "Start at Login" (checked while the session starts Corvane: AutostartEntry), a
// separator, "Quit Corvane".
namespace TrayMenu {

QMenu* build(TrayHost& host, Updater& updater, QObject* parent);
// The tray icon's image: the installed symbolic icon, else the bundled symbol.
QIcon icon();
// The name the symbolic icon is installed under in the hicolor theme.
QString iconName();

} // namespace TrayMenu
