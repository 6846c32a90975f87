// The issuer's certificate (.cer): read from a file (DER or PEM) and from
// Base64, then every value the invoice takes from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crypto/excepciones.h"
#include "crypto/x509_certificate.h"
#include "fuzz/archivo_temporal.h"

namespace {

void Consultar(const zorbel::crypto::TX509Certificate& c) {
  try {
    (void)c.SerialNumberText();
    (void)c.ContentBase64();
    (void)c.KeyUsageByte();
    (void)c.ExtendedKeyUsageText();
    (void)c.ValidFrom();
    (void)c.ValidTo();
  } catch (const zorbel::crypto::EOpenSSL&) {
    // A date the calendar cannot hold: refused with its message.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::crypto;
  static zorbel::fuzz::ArchivoTemporal archivo(".cer");
  TX509Certificate c;
  try {
    c.LoadFromFile(archivo.Escribir(data, size));
    Consultar(c);
  } catch (const EOpenSSL&) {
  }
  TX509Certificate b;
  try {
    b.LoadFromBase64(std::string_view(reinterpret_cast<const char*>(data), size));
    Consultar(b);
  } catch (const EOpenSSL&) {
  }
  return 0;
}
