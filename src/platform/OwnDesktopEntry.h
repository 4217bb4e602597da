#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Corvane's own desktop entry. An installed Corvane brings org.corvane.Corvane.desktop; a build
// run from its tree has none, and writes a user-level one for its executable before it asks to
// become the default browser, since desktops only accept an installed entry as a handler.
namespace OwnDesktopEntry {

// Corvane's application ID.
QString id();
// Where the user-level entry lives: $XDG_DATA_HOME/applications/org.corvane.Corvane.desktop.
QString userPath();
// One argument of an Exec line, quoted as the desktop entry format asks: in double quotes, with
// '"', '`', '$' and '\' escaped by a backslash, and '%' doubled.
QString quoteExecArgument(const QString& argument);
// The user-level entry for `executable`: "Exec=EXECUTABLE -- %U", a handler of http, https and
// web pages. Not D-Bus activatable: a tree build has no service file.
QByteArray text(const QString& executable);
// Writes the user-level entry for `executable` and refreshes that folder's mimeinfo.cache with
// update-desktop-database (run directly, no shell). Returns an error description on failure.
std::optional<QString> install(const QString& executable);

} // namespace OwnDesktopEntry
