// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 signatures over the exact bytes of an update feed (OpenSSL).
//
// The public key is the base64 of the raw 32-byte key; the signature is the base64 of the raw
// 64-byte signature, surrounding white space allowed. See docs/updates.md.
class FeedSignature final {
public:
    // The raw key, or an empty array when `base64Key` is not a well-formed Ed25519 public key.
    static QByteArray decodePublicKey(const QString& base64Key);
    // True when `signature` is a valid signature of `document` by `publicKey` (raw, 32 bytes).
    static bool verify(const QByteArray& document, const QByteArray& signature,
                       const QByteArray& publicKey);
};
