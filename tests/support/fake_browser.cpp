// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a browser or any other application in tests. Each run appends one JSON line to
// the file named by CORVANE_FAKE_BROWSER_LOG: {"program": NAME, "args": [...], "pid": PID,
// "time_us": START} with the name it was run as and every argument after it, exactly as received,
// the variables GIO_LAUNCHED_DESKTOP_FILE(_PID), XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID when
// they are set, the descriptors it was given above the standard three ("descriptors"), and its
// blocked and ignored signals ("blocked", "ignored", as /proc shows them).
//
//   NAME --stay                  records, then sleeps until killed (a running application)
//   NAME --spawn PROGRAM ARGS... records with "child": PID, runs PROGRAM as its child, then
//                                sleeps until killed (an application with a helper below it)
//   NAME --exit STATUS ...       records, then exits with STATUS (a browser that fails at once)
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QJsonArray args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    QJsonObject record{
        {QStringLiteral("program"), QFileInfo(QFile::decodeName(argv[0])).fileName()},
        {QStringLiteral("args"), args},
        {QStringLiteral("pid"), qint64(getpid())},
        // When it started, in microseconds since the epoch: what the latency benchmark reads.
        {QStringLiteral("time_us"), qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000}};

    // Before anything of this program's own opens one.
    int descriptors = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(folder)) {
            const int fd = std::atoi(entry->d_name);
            descriptors += fd > 2 && fd != dirfd(folder);
        }
        closedir(folder);
    }
    record.insert(QStringLiteral("descriptors"), descriptors);
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("SigBlk:"))
                record.insert(QStringLiteral("blocked"),
                              QString::fromLatin1(line.mid(7).trimmed()));
            else if (line.startsWith("SigIgn:"))
                record.insert(QStringLiteral("ignored"),
                              QString::fromLatin1(line.mid(7).trimmed()));
        }
    }

    for (const char* name :
         {"GIO_LAUNCHED_DESKTOP_FILE", "GIO_LAUNCHED_DESKTOP_FILE_PID", "XDG_ACTIVATION_TOKEN",
          "DESKTOP_STARTUP_ID", "DBUS_SESSION_BUS_ADDRESS"}) {
        if (const char* value = std::getenv(name))
            record.insert(QString::fromLatin1(name), QString::fromLocal8Bit(value));
    }

    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    const bool spawn = argc > 2 && std::strcmp(argv[1], "--spawn") == 0;
    if (spawn) {
        const pid_t child = fork();
        if (child == 0) {
            execv(argv[2], argv + 2);
            _exit(127);
        }
        record.insert(QStringLiteral("child"), qint64(child));
    }

    const QByteArray path = qgetenv("CORVANE_FAKE_BROWSER_LOG");
    if (!path.isEmpty()) {
        QFile log(QFile::decodeName(path));
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
    }
    if (argc > 2 && std::strcmp(argv[1], "--exit") == 0)
        return std::atoi(argv[2]);
    if (stay || spawn) {
        for (;;)
            pause();
    }
    return 0;
}
