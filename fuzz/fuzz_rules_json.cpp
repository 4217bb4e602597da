// SPDX-License-Identifier: GPL-3.0-or-later
// Stored rule lists are read back with whatever bytes the settings file holds: reading must never
// crash, must read as a parsed document reads, and whatever reads must write and read back to the
// same list.
#include "model/AppRule.h"
#include "model/JsonList.h"
#include "model/SiteRule.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (AppRule::decodeList(bytes) != JsonList::decodeDocument<AppRule>(bytes) ||
        SiteRule::decodeList(bytes) != JsonList::decodeDocument<SiteRule>(bytes))
        std::abort();
    if (const auto rules = AppRule::decodeList(bytes)) {
        if (AppRule::decodeList(AppRule::encodeList(*rules)) != rules)
            std::abort();
    }
    if (const auto rules = SiteRule::decodeList(bytes)) {
        if (SiteRule::decodeList(SiteRule::encodeList(*rules)) != rules)
            std::abort();
    }
    return 0;
}
