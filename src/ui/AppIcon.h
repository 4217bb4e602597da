#pragma once

#include <QPixmap>
#include <QUrl>

class AppRule;
class Browser;
class Workspace;

// Application icons for the window, drawn from the Icon of a desktop entry (Workspace::iconName:
// a theme icon name or an absolute file path) into a new square image. HiDPI aware: the image has
// size × size device-independent pixels at the given device pixel ratio. When the entry names no
// icon, or the name resolves to nothing, the generic application icon is drawn. Nothing is
// cached; every call draws afresh.
namespace AppIcon {

// The icon of the application whose entry is at `location`.
QPixmap image(const Workspace& workspace, const QUrl& location, qreal size, qreal devicePixelRatio);
// The same at the application's device pixel ratio (QGuiApplication::devicePixelRatio()).
QPixmap image(const Workspace& workspace, const QUrl& location, qreal size);

// A browser's icon, 18 × 18, as the browser picker shows it.
QPixmap icon(const Workspace& workspace, const Browser& browser);
// An app rule's icon, 30 × 30, as the rule rows show it (from the rule's entry path).
QPixmap icon(const Workspace& workspace, const AppRule& rule);

} // namespace AppIcon
