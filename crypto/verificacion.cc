#include "crypto/verificacion.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cctype>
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
  EVP_PKEY* llave = X509_get0_pubkey(x);
  EvpMdCtxPtr ctx(EVP_MD_CTX_new());
  const bool ok = llave != nullptr && ctx &&
                  EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, llave) == 1 &&
                  EVP_DigestVerify(ctx.get(), firma.data(), firma.size(),
                                   reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size()) == 1;
  ERR_clear_error();
  return ok;
}

std::string RfcDelTitular(const TX509Certificate& cert) noexcept {
  const X509* x = cert.Handle();
  if (x == nullptr) return {};
  const X509_NAME* sujeto = X509_get_subject_name(x);
  const int i = X509_NAME_get_index_by_NID(sujeto, NID_x500UniqueIdentifier, -1);
  if (i < 0) return {};
  const ASN1_STRING* dato = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(sujeto, i));
  if (dato == nullptr) return {};
  const std::string_view texto(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dato)),
                               static_cast<size_t>(ASN1_STRING_length(dato)));
  std::string rfc;
  for (char c : texto) {
    if (c == ' ' || c == '/') {
      if (!rfc.empty()) break;
      continue;
    }
    rfc += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return rfc;
}

}  // namespace zorbel::crypto
