// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Proofpoint URL Defense rewrites every link of a message into a link to its own checking service
// that carries the original in one of its own encodings. These read the original back; nothing
// when the text is not well formed.
namespace ProofpointLink {

// The "u" parameter of a version 2 link (`urldefense.proofpoint.com/v2/url?u=…`), as it stands in
// the query: the original with every "%" written "-" and every "/" written "_".
std::optional<QString> decodeVersion2(QStringView parameter);

// The encoded path and query of a version 3 link, from its "/v3/__" on:
// `/v3/__ORIGINAL__;TOKEN!…`. ORIGINAL is the link with each character that could not stay
// written "*" (a run of 2 to 65 of them "**" and a letter: A for 2, B for 3, …); TOKEN holds
// those characters in order, UTF-8 in unpadded URL-safe base64.
std::optional<QString> decodeVersion3(QStringView pathAndQuery);

} // namespace ProofpointLink
