// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "workspace/Result.h"

#include <QByteArray>
#include <QString>

// The files a command line names (a rules file to import, a file to export to), read and written
// by the process the user ran, never by the instance: a path names what the caller sees, and a
// FIFO or a device must not stop the instance. What a shell's process substitution gives
// (`import <(...)`, `export >(...)`) is a pipe, read or written in place.
namespace CommandFile {

// At most `maximum` bytes of the regular file or pipe at `path`, and one more when it holds more.
// Opened without blocking: a FIFO that nothing writes to reads as empty. Devices, folders and
// sockets are refused.
Result<QByteArray> read(const QString& path, qsizetype maximum);

// Whether `path` may be written: absent (it is then made), a regular file, or a pipe. Anything
// else (a device such as /dev/null, a folder, a socket) is refused.
Result<> writable(const QString& path);
// `bytes` as the whole content of `path`: a regular file is replaced at once (the old content or
// the new, never a part); a pipe, which must have a reader, gets them written into it.
Result<> write(const QString& path, const QByteArray& bytes);

} // namespace CommandFile
