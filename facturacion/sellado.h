#pragma once
// The seal of a CFD document object: NoCertificado and Certificado from the
// certificate, then Sello over the document's cadena original (RSA PKCS#1
// v1.5, SHA-256, Base64). The crypto side lives in crypto/sello.h; this is
// where it meets the document model.

#include <filesystem>
#include <string>
#include <string_view>

#include "cfdi/cfd.h"
#include "crypto/llave_abierta.h"
#include "crypto/x509_certificate.h"

namespace zorbel::facturacion {

// Seals `cfd` with the certificate file (DER) and a key opened before.
// Returns "OK", or the message of the failure (the certificate and signing
// messages of the crypto code, the cadena's error, or, for a document whose
// version is neither 4.0 nor 3.3, a message naming it); on failure Sello is
// not set. Never throws.
std::string SealDocument(cfdi::TCFD& cfd, const std::filesystem::path& certificado,
                         const crypto::LlaveAbierta& llave);
// The same with the certificate read before: the file is not read again.
std::string SealDocument(cfdi::TCFD& cfd, const crypto::TX509Certificate& certificado,
                         const crypto::LlaveAbierta& llave);

// The same, opening the encrypted key file with `clave` first; a key that
// does not open gives the crypto code's message.
std::string SealDocument(cfdi::TCFD& cfd, const std::filesystem::path& certificado,
                         const std::filesystem::path& llave, std::string_view clave);

}  // namespace zorbel::facturacion
