// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Query parameters that only tell an advertiser or a mailing service who clicked where.
namespace TrackingParameters {

// A longer query (in encoded characters) is kept as it is.
inline constexpr qsizetype MaximumLength = 32768;

struct Result {
    // The link's text without its tracking parameters.
    QString link;
    // The names of the parameters dropped, in the order they stood.
    QStringList dropped;
};

// Whether a parameter of this (decoded) name is one of them.
bool isTracking(QStringView name);

// The text of a link without its tracking parameters; it changes in nothing else. A link whose
// only parameters were tracking ones loses its "?" as well. Only the query is looked at: not the
// fragment, nor a "?" inside it. A signed query (one with a parameter named "signature", "sig" or
// ending in "signature", in any case: X-Amz-Signature, X-Goog-Signature, CloudFront's Signature,
// Azure's sig) is kept whole, since the server checks every parameter against the signature.
Result strip(QStringView link);

} // namespace TrackingParameters
