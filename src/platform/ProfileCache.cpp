// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProfileCache.h"

#include "platform/BrowserProfiles.h"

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
    return *read;
}
