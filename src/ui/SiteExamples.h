// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The example sites the window shows: a well-known site's bare domain (the add-site field's
// placeholder, the empty list's hint, the first example of the rejection message) and a subdomain
// of another (the second example).
namespace SiteExamples {

inline QString domain()
{
    return QStringLiteral("github.com");
}

inline QString subdomain()
{
    return QStringLiteral("docs.google.com");
}

} // namespace SiteExamples
