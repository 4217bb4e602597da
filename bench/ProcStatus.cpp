// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcStatus.h"

#include <QFile>
#include <QString>

using namespace Qt::StringLiterals;

namespace ProcStatus {

namespace {

// Reads whole /proc files as text and picks single values out of their lines. An unreadable file
// gives empty text and a missing key gives 0, so failures show as zeros, not as errors.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "Key:   1234 kB" of a /proc file, in MB.
double field(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        // The colon stops a key from matching a longer one. "VmRSS:   2048 kB" gives 2.0.
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).simplified().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

Memory memoryOf(pid_t pid)
{
    const QString folder = u"/proc/%1/"_s.arg(pid);
    const QByteArray status = read(folder + u"status"_s);
    return {field(status, "VmRSS"), field(status, "RssAnon"), field(status, "RssFile"),
            field(read(folder + u"smaps_rollup"_s), "Pss")};
}

QByteArray loadAverage()
{
    return read(u"/proc/loadavg"_s).trimmed();
}

} // namespace ProcStatus
