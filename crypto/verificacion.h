#pragma once
// Whether a seal verifies with a certificate's public key.

#include <string>
#include <string_view>

#include "crypto/x509_certificate.h"

namespace zorbel::crypto {

// True when `firma_base64` is an RSA PKCS#1 v1.5 signature over the SHA-256
// digest of `bytes` made with the key of `cert`. False for anything else
// (bad Base64, another key, no certificate held). Raises nothing.
bool VerificarSha256(const TX509Certificate& cert, std::string_view bytes,
                     std::string_view firma_base64) noexcept;

}  // namespace zorbel::crypto
