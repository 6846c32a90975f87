#include "crypto/demo_certificado.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdexcept>

#include "crypto/openssl_ptr.h"

namespace zorbel::crypto {

namespace {

using BnPtr = OpenSslPtr<BIGNUM, BN_free>;
using Asn1IntPtr = OpenSslPtr<ASN1_INTEGER, ASN1_INTEGER_free>;
using CtxPtr = OpenSslPtr<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

[[noreturn]] void Falla(const std::string& paso) {
  char buf[256] = {0};
  ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
  throw std::runtime_error("No se pudo generar el certificado de demostración (" + paso +
                           "): " + buf);
}

void Exigir(int ok, const char* paso) {
  if (ok <= 0) Falla(paso);
}

std::string Der(int (*escribir)(BIO*, const X509*), X509* x) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || escribir(bio.get(), x) <= 0) Falla("DER");
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

void Agregar(X509* x, int nid, const char* valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  OpenSslPtr<X509_EXTENSION, X509_EXTENSION_free> ext(
      X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor));
  if (!ext || X509_add_ext(x, ext.get(), -1) <= 0) Falla("extensión");
}

}  // namespace

CertificadoDemo GenerarCertificadoDemo(const std::string& rfc, const std::string& razon_social,
                                       const std::string& numero, const std::string& clave,
                                       int dias) {
  if (numero.size() != 20 || numero.find_first_not_of("0123456789") != std::string::npos) {
    throw std::invalid_argument("El número de certificado debe tener 20 dígitos.");
  }
  EvpPkeyPtr llave(EVP_RSA_gen(2048));
  if (!llave) Falla("llave RSA");

  X509Ptr x(X509_new());
  if (!x) Falla("X509_new");
  Exigir(X509_set_version(x.get(), 2), "versión");
  // The certificate number is the ASCII text of the serial number.
  BnPtr bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(numero.data()),
                     static_cast<int>(numero.size()), nullptr));
  Asn1IntPtr serie(bn ? BN_to_ASN1_INTEGER(bn.get(), nullptr) : nullptr);
  if (!serie) Falla("número de serie");
  Exigir(X509_set_serialNumber(x.get(), serie.get()), "número de serie");
  if (X509_gmtime_adj(X509_getm_notBefore(x.get()), -24L * 3600) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(x.get()), static_cast<long>(dias) * 24 * 3600) ==
          nullptr) {
    Falla("vigencia");
  }
  X509_NAME* nombre = X509_get_subject_name(x.get());
  const std::string unico = rfc + " / ";
  auto poner = [&](int nid, const std::string& valor) {
    Exigir(X509_NAME_add_entry_by_NID(nombre, nid, MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char*>(valor.c_str()), -1, -1,
                                      0),
           "nombre");
  };
  poner(NID_commonName, razon_social);
  poner(NID_name, razon_social);
  poner(NID_organizationName, razon_social);
  poner(NID_x500UniqueIdentifier, unico);
  poner(NID_serialNumber, " / ");
  poner(NID_organizationalUnitName, "DEMO");
  Exigir(X509_set_issuer_name(x.get(), nombre), "emisor");
  Exigir(X509_set_pubkey(x.get(), llave.get()), "llave pública");
  Agregar(x.get(), NID_basic_constraints, "critical,CA:FALSE");
  Agregar(x.get(), NID_key_usage, "critical,digitalSignature,nonRepudiation");
  if (X509_sign(x.get(), llave.get(), EVP_sha256()) <= 0) Falla("firma");

  CertificadoDemo out;
  out.cer = Der(i2d_X509_bio, x.get());
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio) Falla("BIO");
  Exigir(i2d_PKCS8PrivateKey_bio(bio.get(), llave.get(), EVP_des_ede3_cbc(), clave.data(),
                                 static_cast<int>(clave.size()), nullptr, nullptr),
         "PKCS#8");
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  out.key.assign(data, static_cast<size_t>(n));
  return out;
}

}  // namespace zorbel::crypto

namespace zorbel::crypto {

std::string ClaveDemoDerivada(const std::string& secreto) {
  static constexpr char kEtiqueta[] = "zorbel demo: clave de la llave";
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (HMAC(EVP_sha256(), secreto.data(), static_cast<int>(secreto.size()),
           reinterpret_cast<const unsigned char*>(kEtiqueta), sizeof kEtiqueta - 1, mac,
           &n) == nullptr) {
    Falla("HMAC");
  }
  static constexpr char kLetras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  std::string clave;
  for (unsigned int i = 0; i < 16 && i < n; ++i) clave += kLetras[mac[i] % (sizeof kLetras - 1)];
  OPENSSL_cleanse(mac, sizeof mac);
  return clave;
}

}  // namespace zorbel::crypto
