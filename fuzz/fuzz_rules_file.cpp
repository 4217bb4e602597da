// SPDX-License-Identifier: GPL-3.0-or-later
// A rules file for `corvane import` may hold any bytes: reading must never crash, and a document
// that reads must write and read back to the same rules.
#include "model/RulesDocument.h"

#include <cstdlib>

namespace {

bool same(const RulesDocument& a, const RulesDocument& b)
{
    if (a.defaultBrowserId != b.defaultBrowserId ||
        a.defaultBrowserProfile != b.defaultBrowserProfile ||
        a.siteRules.size() != b.siteRules.size() || a.appRules != b.appRules)
        return false;
    for (qsizetype i = 0; i < a.siteRules.size(); ++i) {
        if (a.siteRules.at(i).domain() != b.siteRules.at(i).domain() ||
            a.siteRules.at(i).browserId() != b.siteRules.at(i).browserId() ||
            a.siteRules.at(i).profile() != b.siteRules.at(i).profile())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const Result<RulesDocument> document = RulesDocument::decode(bytes)) {
        const Result<RulesDocument> again = RulesDocument::decode(document->encode());
        if (!again || !same(document.value(), again.value()))
            std::abort();
    }
    return 0;
}
