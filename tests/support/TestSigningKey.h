// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

// A throw-away Ed25519 key pair made with OpenSSL, for signing test feeds.
class TestSigningKey final {
public:
    TestSigningKey();
    ~TestSigningKey();

    // The public key in the form of the build setting: base64 of the raw 32 bytes.
    QString publicKeyBase64() const;
    // The detached signature of `document` in the form of a .sig file: base64 of the raw 64 bytes.
    QByteArray sign(const QByteArray& document) const;

private:
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> m_key;
};
