#pragma once

#include <QIcon>

class AppDelegate;
class QMenu;
class QObject;

// The tray item's menu: "Open Corvane…", "Check for Updates…", a separator, "Quit Corvane".
namespace StatusMenu {

QMenu* build(AppDelegate& delegate, QObject* parent);
// The tray item's image.
QIcon statusIcon();

} // namespace StatusMenu
