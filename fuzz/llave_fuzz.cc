// The issuer's private key (.key, encrypted PKCS#8 DER) opened with the test
// password: the key check of the master data and the seal's reader.
//
// No bound of our own: the reader refuses a key asking for more derivation
// work than kMaxIteracionesLlave (PBKDF2, PBES1) or kMaxCostoScryptLlave
// (scrypt) before trying the password.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crypto/excepciones.h"
#include "crypto/pkcs8.h"
#include "fuzz/archivo_temporal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::crypto;
  static zorbel::fuzz::ArchivoTemporal archivo(".key");
  const auto& path = archivo.Escribir(data, size);
  (void)TPKCS8().OpenKey(path, "12345678a");
  TOpenSSL ssl;
  try {
    (void)ssl.LoadPrivateKey(path, "12345678a");
  } catch (const Exception&) {
    // Every refusal of the reader is one of its own exceptions.
  }
  return 0;
}
