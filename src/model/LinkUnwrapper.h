// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/LinkText.h"

#include <QStringList>

// Many links people click lead through a redirect page that carries the link they mean: mail
// security services, search results, chat and social sites. This reads that link back.
namespace LinkUnwrapper {

// Wrappers inside wrappers are taken off up to this depth; the link the last one carries is
// taken as it is, even when it is a wrapper too.
inline constexpr int MaximumDepth = 16;
// A longer link (in encoded characters) is taken as it is.
inline constexpr qsizetype MaximumLength = 32768;

struct Result {
    // The innermost link reached; the given link when it is no wrapper.
    LinkText link;
    // The names of the wrappers taken off, outermost first.
    QStringList wrappers;
};

// Whether a link to `host` (ASCII, lower case) may be a wrapper: a quick look before reading the
// whole link.
bool mayBeWrapper(QStringView host);

// The link `link` leads to when it is a known wrapper carrying an http or https link, with the
// wrappers nested inside it taken off as well. Every link, outer and inner, is read as browsers
// read it (LinkText): its host, and its path with backslashes as slashes and "." and ".."
// segments resolved. The inner link is the carried value with its escapes taken off, then read
// as a link clicked, so it keeps every escape it had. A carried value that is anything else (a
// search term, another scheme, a value the wrapper's encoding cannot have produced) ends the
// unwrapping.
Result unwrap(const LinkText& link);

} // namespace LinkUnwrapper
