// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every message Qt's logging prints (qDebug, qWarning, the categories --verbose turns on) goes
// out with its text escaped as PrintableText escapes it: an application ID, a desktop entry's
// evidence or a link in a debug line can neither start a line of its own nor act on the
// terminal.
namespace LogEscaping {

// Puts the escaping in front of the message handler in place; installing it again does nothing.
void install();

} // namespace LogEscaping
