// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// Text that goes out as one line, to the system log or a terminal, from whatever a link, a
// desktop entry or a file held: control characters (C0, DEL and C1, tabs and line breaks
// included), the Unicode line and paragraph separators and the bidirectional marks, embeddings,
// overrides and isolates are written as escapes ("\x1b", "\u2028", "\u202e"), so nothing printed
// can start a line of its own, move a terminal's cursor, cut the text short or show its
// characters in another order. Everything else, a backslash included, stays as it is.
namespace PrintableText {

QString escaped(QStringView text);

} // namespace PrintableText
