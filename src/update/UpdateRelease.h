// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

// The release an update feed announces.
struct UpdateRelease {
    QVersionNumber version;
    // The release's download page, always https.
    QUrl pageURL;
    // Plain text, possibly empty.
    QString notes;
    // Null when the feed names no date.
    QDate date;
};
