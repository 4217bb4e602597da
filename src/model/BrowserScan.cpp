// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/BrowserScan.h"

#include "workspace/Workspace.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

QUrl BrowserScan::probeUrl()
{
    return QUrl(u"https://example.com/"_s);
}

BrowserScan BrowserScan::of(const Workspace& workspace)
{
    // Without an ID of its own, the scan filters nothing out and isDefaultBrowser stays false.
    const std::optional<QString> ownId = workspace.ownApplicationId();
    const QUrl probe = probeUrl();

    BrowserScan scan;
    const QList<QUrl> locations = workspace.applicationsToOpen(probe);
    QSet<QString> seen;
    seen.reserve(locations.size());
    scan.browsers.reserve(locations.size());
    for (const QUrl& location : locations) {
        const std::optional<ApplicationInfo> info = workspace.applicationInfo(location);
        // The ID is what duplicates, profiles and the default are matched by, so an application
        // without one cannot be listed.
        if (!info || info->applicationId.isEmpty())
            continue;
        if (ownId && *ownId == info->applicationId)
            continue;
        // The first location of an ID wins; a later one neither adds a browser nor replaces the
        // profiles already stored.
        if (seen.contains(info->applicationId))
            continue;
        seen.insert(info->applicationId);
        scan.browsers.append(Browser(info->applicationId, info->name, location));
        if (QList<BrowserProfile> profiles = workspace.profiles(location); !profiles.isEmpty())
            scan.profiles.insert(info->applicationId, std::move(profiles));
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so names that compare equal, such as "Firefox" and "firefox", keep the order the
    // workspace gave them.
    std::stable_sort(scan.browsers.begin(), scan.browsers.end(),
                     [&](const Browser& a, const Browser& b) {
                         return collator.compare(a.name(), b.name()) < 0;
                     });

    if (const std::optional<QUrl> current = workspace.defaultApplicationToOpen(probe)) {
        // Asked of the workspace rather than looked up in scan.browsers: the loop skipped the
        // application with our own ID, so it would not be found there when it is the default.
        if (const std::optional<ApplicationInfo> info = workspace.applicationInfo(*current);
            info && !info->applicationId.isEmpty()) {
            scan.systemDefaultId = info->applicationId;
            scan.isDefaultBrowser = ownId && *ownId == info->applicationId;
        }
    }
    return scan;
}
