// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/UpdateRelease.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

// Corvane's update feed: a small JSON object
//
//     {"version": "0.2.0", "url": "https://…", "notes": "…", "date": "2025-03-01"}
//
// served beside a detached signature at the same address with ".sig" appended to the path. Only a
// verified document is parsed. See docs/updates.md.
class UpdateFeed final {
public:
    // Largest feed document (and signature file) that is read; a larger answer is refused.
    static constexpr qsizetype maximumSize = 1024 * 1024;

    // The address of the detached signature of the feed at `feedURL`.
    static QUrl signatureURL(const QUrl& feedURL);

    // A dotted numeric version ("1", "0.2.0"); nothing when `text` is anything else.
    static std::optional<QVersionNumber> parseVersion(const QString& text);

    // The release a verified feed document announces. When the document is unusable, returns
    // nothing and sets `error` to one sentence saying why.
    static std::optional<UpdateRelease> parse(const QByteArray& document, QString& error);
};
