#pragma once
// The crypto library behind the Criptografia seam of the certificate and
// key steps: crypto::TX509Certificate and crypto::TPKCS8.

#include "app/certificado_llave.h"

namespace zorbel::app {

class CriptografiaOpenSSL final : public Criptografia {
 public:
  // Raises crypto::EOpenSSL when the file cannot be read.
  CertificadoLeido LeerCertificado(const std::filesystem::path& archivo) override;
  // Raises crypto::ELlaveLecturaException when the key does not open with
  // `clave` (wrong password, not an encrypted PKCS#8 key).
  std::string AbrirLlave(const std::filesystem::path& archivo, const std::string& clave) override;
  std::string RevisarLlave(const std::filesystem::path& certificado,
                           const std::filesystem::path& llave, const std::string& clave,
                           const util::DateTime& fecha) override;
};

}  // namespace zorbel::app
