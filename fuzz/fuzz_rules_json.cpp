// SPDX-License-Identifier: GPL-3.0-or-later
// Stored rule lists are read back with whatever bytes the settings file holds: reading must never
// crash, must read as a parsed document reads (the rules kept and those left out alike), and
// whatever reads must write and read back to the same list.
#include "model/AppRule.h"
#include "model/JsonList.h"
#include "model/RuleLimits.h"
#include "model/SiteRule.h"

#include <cstdlib>

namespace {

template <typename Rule> void check(const QByteArray& bytes)
{
    const auto reading = Rule::readList(bytes);
    if (reading != JsonList::readDocument<Rule>(bytes, RuleLimits::kMaximumRules) ||
        Rule::decodeList(bytes) != JsonList::decodeDocument<Rule>(bytes))
        std::abort();
    if (reading && Rule::decodeList(Rule::encodeList(reading->items)) != reading->items)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check<AppRule>(bytes);
    check<SiteRule>(bytes);
    return 0;
}
