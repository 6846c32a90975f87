#pragma once
// The issuer's private key: the encrypted PKCS#8 .key (DER) that comes with
// the CSD, opened with its password.
//
// Secrets: the password and the clear key are never logged; every buffer of
// this folder that held them is cleansed before it is released. The caller
// owns (and must cleanse) what it receives from PrivateKeyBase64.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/openssl_ptr.h"
#include "crypto/x509_certificate.h"

namespace zorbel::crypto {

// The most key-derivation iterations an encrypted key may ask for (the
// SAT's files use 2048); a key asking for more is refused at once.
inline constexpr long kMaxIteracionesLlave = 100000;
// The same for a key enciphered with scrypt: the most N·r·p it may ask for
// (OpenSSL writes 16384·8·1).
inline constexpr long kMaxCostoScryptLlave = 1L << 20;

// The key check of the master data: opens the key, or says it does not open.
class TPKCS8 {
 public:
  TPKCS8();  // initialises the crypto library; holds no key
  TPKCS8(const TPKCS8&) = delete;
  TPKCS8& operator=(const TPKCS8&) = delete;

  // True when the file exists, is an encrypted PKCS#8 key (DER or PEM) and
  // decrypts with `password` (all of its bytes); the key is then held. False
  // otherwise, and at once for a key asking for more than
  // kMaxIteracionesLlave iterations (the key held before, if any, stays). Never raises for a bad
  // file or password.
  bool OpenKey(const std::filesystem::path& path, std::string_view password);

  const EVP_PKEY* Handle() const { return key_.get(); }

 private:
  EvpPkeyPtr key_;
};

// The key and certificate reading of the seal. Every failure raises one of
// the exceptions of crypto/excepciones.h with its user-facing message.
class TOpenSSL {
 public:
  TOpenSSL();  // initialises the crypto library
  TOpenSSL(const TOpenSSL&) = delete;
  TOpenSSL& operator=(const TOpenSSL&) = delete;

  // The text of the oldest queued library error, removing it.
  std::string LastErrorText();

  // Decrypts the key file, an encrypted PKCS#8 key in DER (as the SAT gives
  // it) or PEM. Checks, in this order: file missing
  // (ENoExisteArchivoException "El archivo de llave privada no existe."),
  // file not readable (ELlaveLecturaException), password blank
  // (ELlavePrivadaClaveIncorrectaException "La clave de la llave privada esta
  // vacia"), not an encrypted PKCS#8 key (ELlaveLecturaException "El archivo
  // no es una llave privada cifrada legible (PKCS#8 en DER o PEM)."), more than
  // kMaxIteracionesLlave iterations (ELlaveLecturaException), wrong password
  // (ELlavePrivadaClaveIncorrectaException "La clave de la llave privada fue
  // incorrecta"), encryption the library does not offer (ELlavePareceSerFiel
  // "Al parecer la llave privada pertenece a la FIEL"), anything else
  // (ELlaveLecturaException "Error desconocido al desencriptar llave privada:
  // ..."). No message carries the library's own error text. The password is
  // used as given, blanks included.
  Pkcs8InfoPtr DecryptKeyFile(const std::filesystem::path& path, std::string_view password);

  // The key of DecryptKeyFile as a usable private key. Raises as
  // DecryptKeyFile, or ELlaveLecturaException when the decrypted content is
  // not a key.
  EvpPkeyPtr LoadPrivateKey(const std::filesystem::path& path, std::string_view password);

  // The certificate read as DER or PEM, or nullptr when it cannot be loaded
  // for a reason other than its content (a missing file). Content that is
  // not a certificate raises ECertificadoFallaLecturaException "No fue
  // posible leer certificado".
  std::unique_ptr<TX509Certificate> LoadCertificate(const std::filesystem::path& path);
};

// True for an RSA key.
bool IsRsaKey(const EVP_PKEY& key);

// True when `key` is the private key of the certificate's public key.
bool KeyMatchesCertificate(const TX509Certificate& cert, const EVP_PKEY& key);

}  // namespace zorbel::crypto
