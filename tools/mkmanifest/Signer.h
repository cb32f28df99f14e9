// Manifest signing for publishers: the private key file and signatures.
//
// The key file is an unencrypted PKCS#8 PEM ("-----BEGIN PRIVATE KEY-----")
// holding an EC P-256 key with its public point, as OpenSSL writes it. The
// native tool signs with OpenSSL, mkmanifest.exe with CNG; both read and
// write the same files. Failures raise ECryptoError with a reason.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "updater/Crypto.h"

class ManifestSigner {
public:
    ~ManifestSigner();
    ManifestSigner(ManifestSigner&&) noexcept;
    ManifestSigner& operator=(ManifestSigner&&) noexcept;

    static ManifestSigner Generate();
    static ManifestSigner FromPem(std::string_view pem);

    std::string PrivateKeyPem() const;
    const P256PublicKey& PublicKey() const { return publicKey_; }
    P256Signature Sign(const Sha256Digest& digest) const;

private:
    struct Impl;
    explicit ManifestSigner(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    P256PublicKey publicKey_{};
};

// The form the build setting UPDATER_PUBLIC_KEYS takes: base64 of X || Y.
std::string PublicKeyText(const P256PublicKey& key);

// The signed form of a manifest body: "#serial" (and "#expires") lines first,
// the body (ended with CR LF when it is not ended already), the signature line.
// Raises ECryptoError when the body already carries any of these lines.
std::string SignManifestText(std::string_view body, uint64_t serial, std::optional<int64_t> expires,
                             const ManifestSigner& signer);
