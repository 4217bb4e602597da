// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/FeedSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace {

// Checks a detached Ed25519 signature with OpenSSL. Key and signature both pass through
// decodeBase64(), which demands an exact decoded size and reports failure as an empty array. The
// key is decoded once by decodePublicKey() and handed to verify() raw, while verify() decodes the
// signature itself.
constexpr qsizetype publicKeySize = 32;
constexpr qsizetype signatureSize = 64;

QByteArray decodeBase64(const QByteArray& text, qsizetype expectedSize)
{
    // Without the abort flag Qt skips characters outside the alphabet, and a damaged text could
    // still decode to something.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedSize)
        return {};
    return decoded.decoded;
}

const unsigned char* bytes(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

} // namespace

QByteArray FeedSignature::decodePublicKey(const QString& base64Key)
{
    // Characters outside Latin-1 become '?', which is not in the base64 alphabet, so such a key is
    // rejected.
    return decodeBase64(base64Key.toLatin1(), publicKeySize);
}

bool FeedSignature::verify(const QByteArray& document, const QByteArray& signature,
                           const QByteArray& publicKey)
{
    const QByteArray rawSignature = decodeBase64(signature, signatureSize);
    if (rawSignature.isEmpty() || publicKey.size() != publicKeySize)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    if (!key || !context)
        return false;
    // Ed25519 signs the message itself: no digest is named.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; a mismatch gives 0 and other errors may be negative, so the result
    // must not be used as a plain truth value.
    return EVP_DigestVerify(context.get(), bytes(rawSignature), size_t(rawSignature.size()),
                            bytes(document), size_t(document.size())) == 1;
}
