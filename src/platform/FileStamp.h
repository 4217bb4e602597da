// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <optional>

#include <sys/stat.h>

// Which file a path named, and how it was when looked at: device and inode, size and
// modification time. The same stamp again: the same file, most likely unchanged.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    // The stamp of the file `status` describes (from stat(2) or fstat(2)), when it is a regular
    // file.
    static std::optional<FileStamp> ofRegular(const struct stat& status)
    {
        if (!S_ISREG(status.st_mode))
            return std::nullopt;
        return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                         status.st_mtim.tv_nsec};
    }

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
