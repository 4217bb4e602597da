// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkClaim.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// $XDG_RUNTIME_DIR/corvane-claims, when the runtime directory is an absolute path; made, and
// checked to be a folder of this user's that only they can use.
std::optional<std::string> folder(bool make)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return std::nullopt;
    std::string path = std::string(runtime) + "/corvane-claims";
    if (make && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
        return std::nullopt;
    return path;
}

std::string pathOf(const std::string& folder, const std::string& name, std::size_t index)
{
    return folder + '/' + name + '-' + std::to_string(index);
}

} // namespace

namespace LinkClaim {

std::optional<std::string> directory(bool make)
{
    return folder(make);
}

bool isName(const std::string& name)
{
    if (name.size() != kNameLength)
        return false;
    for (const char c : name) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::optional<std::string> offer(std::size_t count)
{
    const std::optional<std::string> where = folder(true);
    if (!where)
        return std::nullopt;
    unsigned char bytes[kNameLength / 2];
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return std::nullopt;
    std::string name;
    for (const unsigned char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        name += digits;
    }
    for (std::size_t index = 0; index < count; ++index) {
        const std::string path = pathOf(*where, name, index);
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            while (index > 0)
                ::unlink(pathOf(*where, name, --index).c_str());
            return std::nullopt;
        }
        ::close(fd);
    }
    return name;
}

std::optional<std::string> path(const std::string& name, std::size_t index)
{
    if (!isName(name))
        return std::nullopt;
    const std::optional<std::string> where = folder(false);
    return where ? std::optional(pathOf(*where, name, index)) : std::nullopt;
}

bool take(const std::string& name, std::size_t index)
{
    const std::optional<std::string> file = path(name, index);
    return file && ::unlink(file->c_str()) == 0;
}

bool isOpen(const std::string& name, std::size_t index)
{
    return openPath(name, index).has_value();
}

std::optional<std::string> openPath(const std::string& name, std::size_t index)
{
    std::optional<std::string> file = path(name, index);
    struct stat info {};
    return file && ::lstat(file->c_str(), &info) == 0 ? file : std::nullopt;
}

} // namespace LinkClaim
