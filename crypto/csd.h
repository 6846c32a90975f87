#pragma once
// Whether a certificate and its opened key can seal: the one check that
// "zorbel-admin certificado instalar" and every run apply, so that what is
// installed is exactly what the run will use.

#include <string>

#include "crypto/llave_abierta.h"
#include "crypto/x509_certificate.h"

namespace zorbel::crypto {

// The smallest RSA key a seal certificate carries.
inline constexpr int kBitsMinimosCsd = 2048;

// The empty text when `cert` and `llave` can seal, or the first reason why
// not, a Spanish sentence ending in ". ": the certificate number is not 20
// digits (it names the installed files and goes into NoCertificado), no key
// is held, the key is not RSA or has fewer than kBitsMinimosCsd bits, the
// certificate lacks the key usage of a seal certificate (digitalSignature
// and nonRepudiation) or is a certification authority, or the key is not
// the certificate's. Validity and RFC are the caller's: they depend on the
// date and the company. Raises EOpenSSL when `cert` holds no certificate.
std::string RevisarCsd(const TX509Certificate& cert, const LlaveAbierta& llave);

}  // namespace zorbel::crypto
