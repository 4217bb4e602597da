// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkClaim.h"

#include "intake/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// offer() and path() both build the file name here, so the side that lays a claim and the side
// that removes it agree: the third link of request N is N-2.
std::string pathOf(const std::string& folder, const std::string& name, std::size_t index)
{
    return folder + '/' + name + '-' + std::to_string(index);
}

} // namespace

namespace LinkClaim {

std::optional<std::string> directory(bool make)
{
    return RuntimeFolder::own("corvane-claims", make);
}

// The name ends up in a file path, so the digit check also keeps out '/' and "..".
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
    const std::optional<std::string> where = directory(true);
    if (!where)
        return std::nullopt;
    unsigned char bytes[kNameLength / 2];
    // A short read counts as failure too, so no name is built from unfilled bytes.
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return std::nullopt;
    // Spelt out here: printf's machinery is more than a forwarder's start would otherwise load.
    constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (const unsigned char byte : bytes) {
        // High half first: byte 0x3f becomes "3f", and 16 bytes give the 32 digits isName() asks
        // for.
        name += kHex[byte >> 4];
        name += kHex[byte & 0xf];
    }
    for (std::size_t index = 0; index < count; ++index) {
        const std::string path = pathOf(*where, name, index);
        // O_EXCL refuses a file that already exists, so two requests never share a claim.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // All claims or none: a failure at index 2 removes 1, then 0.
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
    const std::optional<std::string> where = directory(false);
    return where ? std::optional(pathOf(*where, name, index)) : std::nullopt;
}

bool take(const std::string& name, std::size_t index)
{
    const std::optional<std::string> file = path(name, index);
    // A second caller finds no file, so its unlink fails and it gets false.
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
    // Only a snapshot: the claim may go right afterwards, so removing the file still decides.
    return file && ::lstat(file->c_str(), &info) == 0 ? file : std::nullopt;
}

} // namespace LinkClaim
