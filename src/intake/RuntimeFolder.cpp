// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

// Builds the path, creates the folder if asked, then checks what is there, so an existing folder
// passes the same test as a new one.
std::optional<std::string> own(const char* name, bool make)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return std::nullopt;
    std::string path = std::string(runtime) + '/' + name;
    if (make && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat info {};
    // lstat does not follow symbolic links, so a link to a folder fails S_ISDIR.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
        return std::nullopt;
    return path;
}

} // namespace RuntimeFolder
