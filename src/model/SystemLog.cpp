// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SystemLog.h"

#include "model/PrintableText.h"

#include <QByteArray>

#include <cstdio>
#include <syslog.h>

namespace SystemLog {

void write(const QString& line)
{
    // Whatever a link or a desktop entry put in it, one line, that no terminal acts on.
    const QByteArray text = PrintableText::escaped(line).toUtf8();
    syslog(LOG_USER | LOG_WARNING, "%s", text.constData());
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

} // namespace SystemLog
