// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"
#include "workspace/BrowserProfile.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

class DesktopEntry;

// Browsers' profiles, each profile list read once per change of its file (BrowserProfiles):
// what was read is kept while the list's path names the same file with the same size and
// modification time, so asking again costs a stat(2). A list replaced while it was being read
// keeps the answer read before. Any thread; one list is read at a time.
class ProfileCache final {
public:
    QList<BrowserProfile> profiles(const DesktopEntry& entry) const;

private:
    struct Kept {
        FileStamp stamp;
        QList<BrowserProfile> profiles;
    };
    mutable QMutex m_mutex;
    // By the list's path: one for each install of a browser KnownBrowsers knows.
    mutable QHash<QString, Kept> m_lists;
};
