#include "app/criptografia_openssl.h"

#include "crypto/excepciones.h"
#include "crypto/pkcs8.h"
#include "crypto/x509_certificate.h"

namespace zorbel::app {

CertificadoLeido CriptografiaOpenSSL::LeerCertificado(const std::filesystem::path& archivo) {
  crypto::TX509Certificate cer;
  cer.LoadFromFile(archivo);
  CertificadoLeido r;
  r.SerialNumberText = cer.SerialNumberText();
  r.ValidFrom = cer.ValidFrom();
  r.ValidTo = cer.ValidTo();
  r.Tipo = crypto::ClassifyCertificate(cer.ContentBase64());
  return r;
}

std::string CriptografiaOpenSSL::AbrirLlave(const std::filesystem::path& archivo,
                                            const std::string& clave) {
  crypto::TPKCS8 llave;
  if (!llave.OpenKey(archivo, clave)) {
    throw crypto::ELlaveLecturaException("La llave privada no se pudo abrir con la clave dada");
  }
  return llave.PrivateKeyBase64();
}

}  // namespace zorbel::app
