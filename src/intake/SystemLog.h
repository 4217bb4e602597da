#pragma once

#include <QString>

// The one line a link that cannot be delivered leaves: written to the system log (journald
// collects syslog) and to standard error, always as literal text, never as a format.
namespace SystemLog {

void write(const QString& line);

} // namespace SystemLog
