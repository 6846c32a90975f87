#pragma once
// What a checker needs from a certificate beyond reading it: whether a seal
// verifies with its public key, and the RFC it was issued to.

#include <string>
#include <string_view>

#include "crypto/x509_certificate.h"

namespace zorbel::crypto {

// True when `firma_base64` is an RSA PKCS#1 v1.5 signature over the SHA-256
// digest of `bytes` made with the key of `cert`. False for anything else
// (bad Base64, another key, no certificate held). Raises nothing.
bool VerificarSha256(const TX509Certificate& cert, std::string_view bytes,
                     std::string_view firma_base64) noexcept;

// The RFC the certificate was issued to: the first word of the subject's
// x500UniqueIdentifier ("EKU9003173C9 / XIQB891116MGRMZR05" gives
// "EKU9003173C9"), upper case; empty when the subject carries none or no
// certificate is held. Raises nothing.
std::string RfcDelTitular(const TX509Certificate& cert) noexcept;

}  // namespace zorbel::crypto
