// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever the user types: normalising never crashes, an accepted domain holds only the allowed
// characters, and it is its own normal form unless it still begins with "www.".
#include "model/SiteRule.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString typed =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QString> domain = SiteRule::normalize(typed);
    if (!domain)
        return 0;
    for (const QChar c : *domain) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-'))
            std::abort();
    }
    if (domain->isEmpty() || domain->startsWith(u'.') || domain->endsWith(u'.'))
        std::abort();
    if (!domain->startsWith(u"www."_s) && SiteRule::normalize(*domain) != domain)
        std::abort();
    return 0;
}
