// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One line for the system log: a link that cannot be delivered, settings that could not be saved.
// Written to the system log (journald collects syslog) and to standard error, always as literal
// text, never as a format, and with control characters and line separators escaped
// (PrintableText): a value in it cannot forge a line of its own.
namespace SystemLog {

void write(const QString& line);

} // namespace SystemLog
