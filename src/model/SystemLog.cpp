#include "model/SystemLog.h"

#include <QByteArray>

#include <cstdio>
#include <syslog.h>

namespace SystemLog {

void write(const QString& line)
{
    const QByteArray text = line.toUtf8();
    syslog(LOG_USER | LOG_WARNING, "%s", text.constData());
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

} // namespace SystemLog
