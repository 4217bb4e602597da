// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/RecentLinks.h"

void RecentLinks::add(const QString& link, const QString& meant)
{
    // Copied before the removal, as the arguments may refer to strings inside an entry that goes.
    const Entry entry{link, meant};
    // Both texts must match for an entry to count as the same.
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    while (m_entries.size() > kLimit)
        m_entries.removeLast();
    Q_EMIT changed();
}

void RecentLinks::clear()
{
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    Q_EMIT changed();
}
