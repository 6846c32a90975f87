#pragma once
// The certificate and the opened key kept warm: a Criptografia that reads
// a certificate and decrypts a key (PBKDF2, costly on purpose) once per
// file and password, not once per document. A file is known by its path,
// size, modification time and the SHA-256 of its content, so a replaced
// certificate or key is read again at once. The opened key stays the
// opaque crypto::LlaveAbierta; the password is kept only as its SHA-256.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "facturacion/certificado_llave.h"

namespace zorbel::servicio {

class CriptografiaRecordada final : public facturacion::Criptografia {
 public:
  // `real` does the reading and opening; it must outlive this object.
  explicit CriptografiaRecordada(facturacion::Criptografia& real) : real_(real) {}

  facturacion::CertificadoLeido LeerCertificado(const std::filesystem::path& archivo) override;
  std::shared_ptr<const crypto::LlaveAbierta> AbrirLlave(const std::filesystem::path& archivo,
                                                         const std::string& clave) override;
  std::string RevisarLlave(const crypto::TX509Certificate& certificado,
                           const crypto::LlaveAbierta& llave, const util::DateTime& fecha) override;

  // Forgets everything kept (a reload).
  void Olvidar();
  // How many times a key was really decrypted (for the tests).
  int aperturas() const;

 private:
  facturacion::Criptografia& real_;
  mutable std::mutex mutex_;
  std::map<std::string, facturacion::CertificadoLeido> certificados_;
  std::map<std::string, std::shared_ptr<const crypto::LlaveAbierta>> llaves_;
  int aperturas_ = 0;
};

}  // namespace zorbel::servicio
