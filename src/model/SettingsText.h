// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <QVariantHash>

#include <optional>

// A quick reader of the settings file's text in the plain form QSettings writes it: one
// "[General]" heading, "key=value" lines with keys of letters, digits, "_", "-" and ".", and values
// that are a string (raw UTF-8, with the escapes QSettings writes: \" \\ \a \b \f \n \r \t \v and
// \0 and \x with up to four hex digits), quoted whole or not at all, or "@ByteArray(...)". It gives
// what QSettings would read from that text, each value a QString or a QByteArray.
//
// Nothing when the text holds anything else: a comment, a "\r", a second heading or another
// section, a key standing twice, a list, an escape or a type QSettings does not write, spaces it
// would trim, bytes that are not UTF-8. The caller then has QSettings read it, so whatever is odd
// in a file is read exactly as QSettings reads it.
namespace SettingsText {

// Every key and its value.
std::optional<QVariantHash> read(QByteArrayView text);
// Only the values of `keys` are decoded; the text is checked whole all the same, so the answer is
// nothing exactly when read(text) is nothing.
std::optional<QVariantHash> read(QByteArrayView text, const QStringList& keys);

} // namespace SettingsText
