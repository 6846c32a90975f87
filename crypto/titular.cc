#include "crypto/titular.h"

#include <openssl/asn1.h>
#include <openssl/obj_mac.h>
#include <openssl/x509.h>

#include "crypto/excepciones.h"

namespace zorbel::crypto {

std::string RfcTitular(const TX509Certificate& cert) {
  const X509* x = cert.Handle();
  if (x == nullptr) throw EOpenSSL("No certificate loaded.");
  const X509_NAME* nombre = X509_get_subject_name(x);
  const int i = X509_NAME_get_index_by_NID(nombre, NID_x500UniqueIdentifier, -1);
  if (i < 0) return "";
  const ASN1_STRING* valor = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nombre, i));
  unsigned char* utf8 = nullptr;
  const int n = ASN1_STRING_to_UTF8(&utf8, valor);
  if (n < 0) return "";
  std::string texto(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n));
  OPENSSL_free(utf8);
  texto = texto.substr(0, texto.find('/'));
  std::string rfc;
  for (char c : texto) {
    if (c != ' ') rfc += c;
  }
  return rfc;
}

}  // namespace zorbel::crypto
