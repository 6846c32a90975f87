/*
 * Checks a Base64 SHA-256 signature against the public key of a held certificate, using OpenSSL's
 * one-shot digest verify. Every failure answers false instead of raising.
 */
#include "crypto/verificacion.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <vector>

#include "crypto/openssl_ptr.h"
#include "util/texto.h"

namespace zorbel::crypto {

bool VerificarSha256(const TX509Certificate& cert, std::string_view bytes,
                     std::string_view firma_base64) noexcept {
  const X509* x = cert.Handle();
  if (x == nullptr) return false;
  const std::vector<uint8_t> firma = util::Base64ToBytes(firma_base64);
  if (firma.empty()) return false;
  // A borrowed key (get0) that belongs to the certificate and is not freed here.
  EVP_PKEY* llave = X509_get0_pubkey(x);
  EvpMdCtxPtr ctx(EVP_MD_CTX_new());
  const bool ok =
      llave != nullptr && ctx &&
      EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, llave) == 1 &&
      EVP_DigestVerify(ctx.get(), firma.data(), firma.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
  // A failed verify leaves entries in OpenSSL's error queue; they are cleared so later calls do
  // not see them.
  ERR_clear_error();
  return ok;
}

}  // namespace zorbel::crypto
