// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever text a desktop hands over: reading it never crashes, what a browser would get is never
// empty, never longer than the limit and never in the shape of an option, a URL's text holds only
// printable ASCII, and reading that text again gives the same link.
#include "model/LinkText.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString given =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LinkText link = LinkText::read(given);
    if (link.excerpt().size() > 201)
        std::abort();
    if (!link.canOpen()) {
        if (!link.text().isEmpty() || !link.host().isEmpty())
            std::abort();
        return 0;
    }
    const QString& text = link.text();
    if (text.isEmpty() || text.size() > LinkText::kMaxLength || text.startsWith(u'-'))
        std::abort();
    if (link.kind() != LinkText::Kind::Web && !link.host().isEmpty())
        std::abort();
    if (!link.isUrl())
        return 0;
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            std::abort();
    }
    const LinkText again = LinkText::read(text);
    if (again.text() != text || again.host() != link.host() || again.kind() != link.kind())
        std::abort();
    return 0;
}
