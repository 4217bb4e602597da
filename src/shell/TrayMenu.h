// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

class QMenu;
class QObject;
class TrayHost;
class Updater;

// The tray icon's menu: "Open Corvane…", the recent links (see RecentLinksMenu), "Check for
// Updates…", "Start at Login" (checked while the session starts Corvane: AutostartEntry),
// "Restore Previous Default Browser" (while Corvane is the default browser), a separator, "Quit
// Corvane".
namespace TrayMenu {

QMenu* build(TrayHost& host, Updater& updater, QObject* parent);
// The tray icon: the installed symbolic icon by name, else the bundled symbol; drawn from images
// made at build time.
QIcon icon();
// The name the symbolic icon is installed under in the hicolor theme.
QString iconName();

} // namespace TrayMenu
