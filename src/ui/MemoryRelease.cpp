// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MemoryRelease.h"

#include <QPixmapCache>

#include <malloc.h>

namespace MemoryRelease {

// Empties Qt's pixmap cache first, so that malloc_trim() can return the memory this frees to the
// system as well.
void afterWindowClosed()
{
    QPixmapCache::clear();
    malloc_trim(0);
}

} // namespace MemoryRelease
