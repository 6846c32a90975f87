/*
 * Reads a certificate file into a summary (serial, validity, classification) that keeps the loaded
 * certificate shared, opens a private key with its password, and checks a certificate and key pair
 * for a given date. RevisarLlave first requires the date to fall within the certificate's
 * validity, then defers to crypto::RevisarCsd; every failure comes back as a message string, not
 * an exception.
 */
#include "facturacion/criptografia_openssl.h"

#include "crypto/csd.h"
#include "crypto/llave_abierta.h"
#include "crypto/x509_certificate.h"

namespace zorbel::facturacion {

CertificadoLeido CriptografiaOpenSSL::LeerCertificado(const std::filesystem::path& archivo) {
  auto cer = std::make_shared<crypto::TX509Certificate>();
  cer->LoadFromFile(archivo);
  CertificadoLeido r;
  r.SerialNumberText = cer->SerialNumberText();
  r.ValidFromUtc = cer->ValidFromUtc();
  r.ValidToUtc = cer->ValidToUtc();
  r.Tipo = crypto::ClassifyCertificate(*cer);
  // The certificate is moved in last, after every field has been read from it.
  r.Certificado = std::move(cer);
  return r;
}

std::shared_ptr<const crypto::LlaveAbierta> CriptografiaOpenSSL::AbrirLlave(
    const std::filesystem::path& archivo, const std::string& clave) {
  return std::make_shared<const crypto::LlaveAbierta>(crypto::LlaveAbierta::Abrir(archivo, clave));
}

namespace {

// Dates compared as numbers yyyymmddhhnnss.
long long Orden(const util::DateTime& d) {
  // Packs the date as digits, e.g. 2026-12-12 10:00:00 becomes 20261212100000, so plain integer
  // order is chronological order.
  return ((((d.year * 100LL + d.month) * 100 + d.day) * 100 + d.hour) * 100 + d.minute) * 100 +
         d.second;
}

}  // namespace

std::string CriptografiaOpenSSL::RevisarLlave(const crypto::TX509Certificate& cer,
                                              const crypto::LlaveAbierta& llave,
                                              const util::DateTime& fecha) {
  try {
    // Both bounds are inclusive: a date equal to ValidFrom or ValidTo passes.
    if (Orden(fecha) < Orden(cer.ValidFrom()) || Orden(fecha) > Orden(cer.ValidTo())) {
      return "El certificado " + cer.SerialNumberText() + " no está vigente el " + fecha.Display() +
             " (vigencia del " + cer.ValidFrom().Display() + " al " + cer.ValidTo().Display() +
             "). ";
    }
    // The same check as the installation's.
    return crypto::RevisarCsd(cer, llave);
  } catch (const std::exception& e) {
    // Any std::exception thrown by the checks becomes the returned message, so callers only handle
    // strings.
    return std::string("No se pudo revisar el certificado y la llave: ") + e.what() + ". ";
  }
}

}  // namespace zorbel::facturacion
