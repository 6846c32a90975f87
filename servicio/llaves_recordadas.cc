/*
 * Caches results in front of a real Criptografia. Each call first builds an identity string for
 * the file. A hit returns the kept certificate or shared key; a miss asks real_ and keeps the
 * result. mutex_ guards the maps and the counter but is not held during the calls to real_.
 */
#include "servicio/llaves_recordadas.h"

#include <filesystem>
#include <optional>

#include "crypto/resumen.h"
#include "util/file.h"
#include "util/ruta.h"

namespace zorbel::servicio {

namespace {

// The file's identity: path, size, modification time and content; nothing
// when it cannot be read (then it is never kept).
std::optional<std::string> Identidad(const std::filesystem::path& archivo) {
  std::error_code ec;
  const auto tamano = std::filesystem::file_size(archivo, ec);
  if (ec) return std::nullopt;
  const auto hora = std::filesystem::last_write_time(archivo, ec);
  if (ec) return std::nullopt;
  const std::optional<std::string> contenido = util::ReadFile(archivo);
  if (!contenido) return std::nullopt;
  // Identidad runs on every call, so even a hit reads and hashes the whole file; what it skips is
  // the key decryption.
  return util::Utf8DeRuta(archivo) + '\n' + std::to_string(tamano) + '\n' +
         std::to_string(hora.time_since_epoch().count()) + '\n' + crypto::Sha256Hex(*contenido);
}

}  // namespace

facturacion::CertificadoLeido CriptografiaRecordada::LeerCertificado(
    const std::filesystem::path& archivo) {
  const std::optional<std::string> id = Identidad(archivo);
  if (id) {
    std::lock_guard<std::mutex> l(mutex_);
    if (auto it = certificados_.find(*id); it != certificados_.end()) return it->second;
  }
  facturacion::CertificadoLeido leido = real_.LeerCertificado(archivo);
  // Only a result with a certificate is kept, so a failed read is tried again on the next call.
  if (id && leido.Certificado) {
    std::lock_guard<std::mutex> l(mutex_);
    certificados_[*id] = leido;
  }
  return leido;
}

std::shared_ptr<const crypto::LlaveAbierta> CriptografiaRecordada::AbrirLlave(
    const std::filesystem::path& archivo, const std::string& clave) {
  std::optional<std::string> id = Identidad(archivo);
  if (id) {
    *id += '\n' + crypto::Sha256Hex(clave);
    std::lock_guard<std::mutex> l(mutex_);
    if (auto it = llaves_.find(*id); it != llaves_.end()) return it->second;
  }
  // A wrong password raises here and is never kept.
  std::shared_ptr<const crypto::LlaveAbierta> llave = real_.AbrirLlave(archivo, clave);
  std::lock_guard<std::mutex> l(mutex_);
  // The counter is raised only after real_ returns, so it counts successful openings only.
  ++aperturas_;
  if (id) llaves_[*id] = llave;
  return llave;
}

std::string CriptografiaRecordada::RevisarLlave(const crypto::TX509Certificate& certificado,
                                                const crypto::LlaveAbierta& llave,
                                                const util::DateTime& fecha) {
  return real_.RevisarLlave(certificado, llave, fecha);
}

void CriptografiaRecordada::Olvidar() {
  std::lock_guard<std::mutex> l(mutex_);
  certificados_.clear();
  llaves_.clear();
}

int CriptografiaRecordada::aperturas() const {
  std::lock_guard<std::mutex> l(mutex_);
  return aperturas_;
}

}  // namespace zorbel::servicio
