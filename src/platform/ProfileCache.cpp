// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProfileCache.h"

#include "platform/BrowserProfiles.h"

#include <malloc.h>

namespace {

constexpr qint64 kTrimAfterBytes = 256 * 1024;

} // namespace

QList<BrowserProfile> ProfileCache::profiles(const DesktopEntry& entry) const
{
    const std::optional<BrowserProfiles::ListFile> list = BrowserProfiles::listFile(entry);
    if (!list)
        return {};
    const QMutexLocker lock(&m_mutex);
    const auto known = m_lists.constFind(list->path);
    if (known != m_lists.cend() && known->stamp == list->stamp)
        return known->profiles;
    const std::optional<QList<BrowserProfile>> read = BrowserProfiles::read(*list);
    if (!read)
        return known != m_lists.cend() ? known->profiles : QList<BrowserProfile>();
    m_lists.insert(list->path, Kept{list->stamp, *read});
    // Parsing a large list takes many times its size for a moment, which the allocator would
    // otherwise keep for the rest of the session.
    if (list->stamp.size > kTrimAfterBytes)
        malloc_trim(0);
    return *read;
}
