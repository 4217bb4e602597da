// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString cannotWrite(const QString& path, const QString& reason)
{
    return u"cannot write "_s + path + u": "_s + reason;
}

} // namespace

namespace FileWrite {

std::optional<QString> makeFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error)
        return u"cannot create "_s + folder + u": "_s + QString::fromStdString(error.message());
    return std::nullopt;
}

std::optional<QString> replace(const QString& path, const QByteArray& contents)
{
    if (std::optional<QString> error = makeFolder(QFileInfo(path).absolutePath()))
        return error;
    // flush() is checked on its own: commit() renames a file whose buffered write failed. So is
    // fsync(): some file systems (NFS, quotas) report a failed write only then; commit() does not
    // look. A file system that cannot sync (EINVAL) has nothing more to report. An uncommitted
    // QSaveFile removes what it wrote.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.flush())
        return cannotWrite(path, file.errorString());
    if (::fsync(file.handle()) != 0) {
        if (const int error = errno; error != EINVAL)
            return cannotWrite(path,
                               QString::fromStdString(std::generic_category().message(error)));
    }
    if (!file.commit())
        return cannotWrite(path, file.errorString());
    return std::nullopt;
}

} // namespace FileWrite
