// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Edits the Exec line of a desktop entry as text, so that GIO still expands its field codes and
// quotes the link itself.
namespace ExecLine {

// `exec` with `arguments` inserted as words of their own just before the link: before the first
// %u, %U, %f or %F word, or before the "@@u"/"@@" that opens a Flatpak's forwarded list around it;
// at the end when the line has none. Each argument is quoted, and its "%" written "%%", so that
// GIO passes it on exactly as given. The rest of the line is kept as written. Nothing when the
// line does not parse (an unterminated quote) or has no program.
std::optional<QString> withArgumentsBeforeLink(const QString& exec, const QStringList& arguments);

} // namespace ExecLine
