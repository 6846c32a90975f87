#pragma once
// The digital seal of a CFDI: the RSA signature (PKCS#1 v1.5) over the
// SHA-256 digest of the document's cadena original, as Base64 in `Sello`,
// with `NoCertificado` and `Certificado` taken from the certificate.
//
// The document itself is reached through DocumentoSellable, so this folder
// needs nothing of the document model; the CFD document object is adapted
// to it where both meet (the program's seal step).

#include <openssl/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "crypto/llave_abierta.h"
#include "crypto/x509_certificate.h"

namespace zorbel::crypto {

// What the seal reads from and writes into a document.
class DocumentoSellable {
 public:
  virtual ~DocumentoSellable() = default;
  // The Comprobante's `Version` attribute ("4.0", "3.3", ...).
  virtual std::string Version() const = 0;
  virtual void SetNoCertificado(const std::string& value) = 0;
  virtual void SetCertificado(const std::string& value) = 0;
  virtual void SetSello(const std::string& value) = 0;
  // The cadena original of the document as it stands now, UTF-8.
  virtual std::string CadenaOriginal() = 0;
};

// RSA PKCS#1 v1.5 signature over the SHA-256 digest of `bytes`, as standard
// Base64 on one line (344 characters for a 2048-bit key). Raises
// crypto::Exception when the library cannot sign with `key`.
std::string FirmarSha256(EVP_PKEY& key, std::string_view bytes);

// Seals `doc` with a key opened before: reads the certificate (DER), sets
// NoCertificado and Certificado, signs the cadena original and sets Sello.
// Returns "OK", or the message of the failure ("No fue posible leer
// certificado", "No hay llave privada abierta", ...); on failure the
// attributes keep whatever was set before it and Sello is not set. A
// document whose Version is neither "4.0" nor "3.3" is not sealed. Raises
// nothing.
std::string SealDocument(DocumentoSellable& doc, const std::filesystem::path& certificado,
                         const LlaveAbierta& llave) noexcept;
// The same with the certificate read before (the file is not read again).
std::string SealDocument(DocumentoSellable& doc, const TX509Certificate& certificado,
                         const LlaveAbierta& llave) noexcept;

// The same, opening the key file with `password` first (LlaveAbierta::Abrir);
// a key that does not open gives its message ("La clave de la llave privada
// fue incorrecta", ...).
std::string SealDocument(DocumentoSellable& doc, const std::filesystem::path& certificado,
                         const std::filesystem::path& llave, std::string_view password) noexcept;

}  // namespace zorbel::crypto
