// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSigningKey.h"

#include <openssl/evp.h>

// The unique_ptr's deleter is a plain function pointer, so it has to be passed here next to the
// key.
TestSigningKey::TestSigningKey()
    : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
{
    Q_ASSERT(m_key);
}

TestSigningKey::~TestSigningKey() = default;

QString TestSigningKey::publicKeyBase64() const
{
    QByteArray raw(32, '\0');
    // Holds the buffer's capacity going in and the number of bytes written coming out.
    size_t size = size_t(raw.size());
    EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size);
    return QString::fromLatin1(raw.left(qsizetype(size)).toBase64());
}

QByteArray TestSigningKey::sign(const QByteArray& document) const
{
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    // No digest is named because Ed25519 hashes the message itself. It also signs in one shot
    // only, so EVP_DigestSign gets the whole document and no Update/Final pair is used.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(document.constData()),
                   size_t(document.size()));
    return signature.left(qsizetype(size)).toBase64() + '\n';
}
