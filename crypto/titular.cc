/*
 * Reads who holds a certificate and who issued it from the X509 inside a TX509Certificate. Every
 * public function reaches that X509 through Certificado, which raises on an empty object. Entrada
 * then reads the first entry of a given kind from the subject or issuer name. The issuer checks
 * compare names only and never check a signature.
 */
#include "crypto/titular.h"

#include <openssl/asn1.h>
#include <openssl/obj_mac.h>
#include <openssl/x509.h>

#include <utility>

#include "crypto/excepciones.h"
#include "util/strings.h"

namespace zorbel::crypto {

namespace {

// Shared by all four public functions, so each raises the same EOpenSSL on an empty object.
const X509& Certificado(const TX509Certificate& cert) {
  const X509* x = cert.Handle();
  if (x == nullptr) throw EOpenSSL("No certificate loaded.");
  return *x;
}

// The first entry `nid` of the name as UTF-8; empty without one.
std::string Entrada(const X509_NAME* nombre, int nid) {
  const int i = X509_NAME_get_index_by_NID(nombre, nid, -1);
  if (i < 0) return "";
  const ASN1_STRING* valor = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nombre, i));
  unsigned char* utf8 = nullptr;
  // The library allocates the UTF-8 copy; it is freed with OPENSSL_free once it has been copied
  // into the string.
  const int n = ASN1_STRING_to_UTF8(&utf8, valor);
  if (n < 0) return "";
  std::string texto(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n));
  OPENSSL_free(utf8);
  return texto;
}

// Upper case without the Spanish accents, blanks trimmed: the SAT writes its
// name both as "SERVICIO DE ADMINISTRACION TRIBUTARIA" and as "Servicio de
// Administración Tributaria".
std::string Comparable(std::string texto) {
  static constexpr std::pair<const char*, const char*> kAcentos[] = {
      {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"},
      {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"}};
  for (auto [con, sin] : kAcentos) {
    texto = util::ReplaceText(texto, con, sin);
  }
  return util::ToUpperAscii(util::Trim(texto));
}

}  // namespace

std::string NombreDelEmisor(const TX509Certificate& cert) {
  const X509_NAME* emisor = X509_get_issuer_name(&Certificado(cert));
  std::string nombre = Entrada(emisor, NID_commonName);
  return nombre.empty() ? Entrada(emisor, NID_organizationName) : nombre;
}

bool Autoexpedido(const TX509Certificate& cert) {
  const X509& x = Certificado(cert);
  return X509_NAME_cmp(X509_get_issuer_name(&x), X509_get_subject_name(&x)) == 0;
}

bool ExpedidoPorSat(const TX509Certificate& cert) {
  // Checked before the name, so a self-issued certificate that calls itself the SAT is refused.
  if (Autoexpedido(cert)) return false;
  return Comparable(Entrada(X509_get_issuer_name(&Certificado(cert)), NID_organizationName)) ==
         "SERVICIO DE ADMINISTRACION TRIBUTARIA";
}

std::string RfcTitular(const TX509Certificate& cert) {
  std::string texto = Entrada(X509_get_subject_name(&Certificado(cert)), NID_x500UniqueIdentifier);
  // Cuts at the first '/' and then drops every blank, so "AAA010101AAA / BBB010101BBB" gives
  // "AAA010101AAA". With no '/', find gives npos and the whole text is kept; an absent entry stays
  // empty.
  texto = texto.substr(0, texto.find('/'));
  std::string rfc;
  for (char c : texto) {
    if (c != ' ') rfc += c;
  }
  return rfc;
}

}  // namespace zorbel::crypto
