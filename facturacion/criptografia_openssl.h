#pragma once
// The crypto library behind the Criptografia seam of the certificate and
// key steps: crypto::TX509Certificate and crypto::LlaveAbierta.

#include "facturacion/certificado_llave.h"

namespace zorbel::facturacion {

class CriptografiaOpenSSL final : public Criptografia {
 public:
  // Raises crypto::EOpenSSL when the file cannot be read.
  CertificadoLeido LeerCertificado(const std::filesystem::path& archivo) override;
  // Raises the crypto::Exception of crypto::LlaveAbierta::Abrir when the key
  // does not open with `clave` (wrong or blank password, not an encrypted
  // PKCS#8 key, too costly a derivation).
  std::shared_ptr<const crypto::LlaveAbierta> AbrirLlave(const std::filesystem::path& archivo,
                                                         const std::string& clave) override;
  std::string RevisarLlave(const crypto::TX509Certificate& certificado,
                           const crypto::LlaveAbierta& llave, const util::DateTime& fecha) override;
};

}  // namespace zorbel::facturacion
