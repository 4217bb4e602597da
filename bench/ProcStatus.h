// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <sys/types.h>

// What /proc says about a process's memory, and the machine's load.
namespace ProcStatus {

// In MB: VmRSS with its anonymous and file-backed parts (status), and PSS (smaps_rollup).
struct Memory {
    double vmRss = 0;
    double rssAnon = 0;
    double rssFile = 0;
    double pss = 0;
};

// All zero when the process is gone.
Memory memoryOf(pid_t pid);
// /proc/loadavg, which every time figure depends on.
QByteArray loadAverage();

} // namespace ProcStatus
