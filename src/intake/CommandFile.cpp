// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/CommandFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Reads and writes whole files by path, taking regular files and pipes and turning down other
// kinds with a message. Pipes are opened without blocking, checked through the open descriptor,
// and made blocking just before the bytes move, so the open itself cannot hang. Regular files are
// written through a temporary that takes the target's place on commit, pipes in place. Failures
// from the system calls carry the text for errno, read before another call can change it.
QString systemError()
{
    return QString::fromLocal8Bit(::strerror(errno));
}

// An open descriptor, closed when it goes.
class Descriptor final {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        // A failed open leaves -1 here, which callers test through get(); there is then nothing to
        // close.
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

bool isUsable(mode_t mode)
{
    return S_ISREG(mode) || S_ISFIFO(mode);
}

const QString kNotUsable = u"not a regular file or a pipe"_s;

// The descriptor made blocking again: a pipe's other end is waited for as a shell user expects.
bool setBlocking(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    // Clears O_NONBLOCK and writes the other status flags back as they were.
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

namespace CommandFile {

Result<QByteArray> read(const QString& path, qsizetype maximum)
{
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return Result<QByteArray>::failure(systemError());
    struct stat status {};
    // Asks about the descriptor, not the path, so the answer is for the file that will be read.
    if (::fstat(file.get(), &status) != 0)
        return Result<QByteArray>::failure(systemError());
    if (!isUsable(status.st_mode))
        return Result<QByteArray>::failure(kNotUsable);
    if (!setBlocking(file.get()))
        return Result<QByteArray>::failure(systemError());
    QByteArray text;
    // Stops one byte past the limit. With a maximum of 100 and a file of 250 bytes, the first
    // chunk is 101 bytes, the size becomes 101 and the loop ends; the caller sees more than 100
    // and knows the file is too large.
    while (text.size() <= maximum) {
        const qsizetype had = text.size();
        const qsizetype chunk = std::min<qsizetype>(maximum + 1 - had, 64 * 1024);
        text.resize(had + chunk);
        const ssize_t got = ::read(file.get(), text.data() + had, size_t(chunk));
        if (got < 0 && errno == EINTR) {
            // The array was already grown for this chunk, so it goes back to its real length
            // before the retry.
            text.resize(had);
            continue;
        }
        if (got < 0)
            return Result<QByteArray>::failure(systemError());
        text.resize(had + got);
        // Zero is the end of a file, or a pipe with no writer left.
        if (got == 0)
            break;
    }
    return text;
}

Result<> writable(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT ? success() : Result<>::failure(systemError());
    return isUsable(status.st_mode) ? success() : Result<>::failure(kNotUsable);
}

Result<> write(const QString& path, const QByteArray& bytes)
{
    struct stat status {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &status) == 0;
    if (exists && !isUsable(status.st_mode))
        return Result<>::failure(kNotUsable);
    if (!exists || S_ISREG(status.st_mode)) {
        // The flush is checked on its own: commit() would rename a file whose buffered write
        // failed.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.flush() || !file.commit())
            return Result<>::failure(file.errorString());
        return success();
    }
    // A FIFO without a reader is refused rather than waited for; what was opened is checked
    // again, since the path may have changed in between.
    const Descriptor pipe(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (pipe.get() < 0)
        return Result<>::failure(errno == ENXIO ? u"a pipe that nothing reads"_s : systemError());
    if (::fstat(pipe.get(), &status) != 0 || !S_ISFIFO(status.st_mode))
        return Result<>::failure(kNotUsable);
    if (!setBlocking(pipe.get()))
        return Result<>::failure(systemError());
    // A pipe may take part of the bytes at a time, so each round continues after those already
    // accepted.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t wrote =
            ::write(pipe.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return Result<>::failure(systemError());
        done += wrote;
    }
    return success();
}

} // namespace CommandFile
