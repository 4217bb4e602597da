// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// A link carried inside another, as a redirect page's parameter or Proofpoint's encoding holds it.
namespace PercentText {

// `text` with one level of escapes taken off where they stand for ASCII ("%3A" is ":", "%2541" is
// "%41"); an escape of a byte above 0x7f stays as written, so bytes that are no UTF-8 reach the
// browser as they were, and a "%" without two hex digits stays too.
QString decoded(QStringView text);

} // namespace PercentText
