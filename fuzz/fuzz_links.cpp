// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever link arrives: unwrapping and dropping tracking parameters never crash, an unwrapped link
// is an http or https link to a host, and dropping is done in one pass and only ever shortens.
#include "model/LinkUnwrapper.h"
#include "model/TrackingParameters.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LinkText link = LinkText::read(text);

    const LinkUnwrapper::Result unwrapped = LinkUnwrapper::unwrap(link);
    if (unwrapped.wrappers.size() > LinkUnwrapper::MaximumDepth)
        std::abort();
    if (!unwrapped.wrappers.isEmpty()) {
        if (unwrapped.link.kind() != LinkText::Kind::Web || unwrapped.link.host().isEmpty())
            std::abort();
    } else if (unwrapped.link.text() != link.text()) {
        std::abort();
    }

    const TrackingParameters::Result stripped = TrackingParameters::strip(text);
    if (stripped.dropped.isEmpty() != (stripped.link == text))
        std::abort();
    if (stripped.link.size() > text.size())
        std::abort();
    if (!TrackingParameters::strip(stripped.link).dropped.isEmpty())
        std::abort();
    return 0;
}
