#include "crypto/llave_abierta.h"

#include <openssl/evp.h>

#include "crypto/excepciones.h"
#include "crypto/openssl_ptr.h"
#include "crypto/pkcs8.h"
#include "crypto/sello.h"
#include "crypto/x509_certificate.h"

namespace zorbel::crypto {

void LlaveAbierta::Liberar::operator()(evp_pkey_st* key) const {
  // For an RSA key the library frees each private number with BN_clear_free.
  EVP_PKEY_free(key);
}

LlaveAbierta LlaveAbierta::Abrir(const std::filesystem::path& path, std::string_view password) {
  TOpenSSL ssl;
  EvpPkeyPtr key = ssl.LoadPrivateKey(path, password);
  return LlaveAbierta(key.release());
}

bool LlaveAbierta::EsRsa() const {
  return key_ && IsRsaKey(*key_);
}

int LlaveAbierta::Bits() const {
  return key_ ? EVP_PKEY_get_bits(key_.get()) : 0;
}

bool LlaveAbierta::CorrespondeA(const TX509Certificate& certificado) const {
  return key_ && KeyMatchesCertificate(certificado, *key_);
}

std::string LlaveAbierta::FirmarSha256(std::string_view bytes) const {
  if (!key_) throw Exception("No hay llave privada abierta");
  return crypto::FirmarSha256(*key_, bytes);
}

}  // namespace zorbel::crypto
