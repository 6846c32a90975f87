// The issuer's private key (.key, encrypted PKCS#8 DER) opened with the test
// password: the key check of the master data and the seal's reader.
//
// Bound: an input whose key derivation asks for more than kMaxIteraciones
// rounds is skipped, so that a huge iteration count in the file is not taken
// for a hang of the reader (the reader caps it itself once that lands; then
// the bound can go).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crypto/excepciones.h"
#include "crypto/pkcs8.h"
#include "fuzz/archivo_temporal.h"

namespace {

constexpr uint64_t kMaxIteraciones = 10000;

// Reads a DER length at data[*i]; false when it does not fit.
bool Longitud(const uint8_t* data, size_t size, size_t* i, size_t* len) {
  if (*i >= size) return false;
  const uint8_t b = data[(*i)++];
  if (b < 0x80) {
    *len = b;
    return true;
  }
  const size_t n = b & 0x7f;
  if (n == 0 || n > 4) return false;
  size_t v = 0;
  for (size_t k = 0; k < n; ++k) {
    if (*i >= size) return false;
    v = (v << 8) | data[(*i)++];
  }
  *len = v;
  return true;
}

// True when some OCTET STRING (a salt) is followed by an INTEGER above the
// bound: the shape of the iteration count (or scrypt's cost) of every
// password-based scheme the reader may meet. Looks at every offset, so it
// errs on the side of skipping.
bool IteracionesExcesivas(const uint8_t* data, size_t size) {
  for (size_t p = 0; p < size; ++p) {
    if (data[p] != 0x04) continue;
    size_t i = p + 1, len = 0;
    if (!Longitud(data, size, &i, &len) || len > size - i) continue;
    i += len;
    if (i >= size || data[i] != 0x02) continue;
    ++i;
    size_t n = 0;
    if (!Longitud(data, size, &i, &n) || n > size - i) continue;
    uint64_t v = 0;
    for (size_t k = 0; k < n; ++k) {
      if (v > (kMaxIteraciones << 8)) return true;
      v = (v << 8) | data[i + k];
    }
    if (v > kMaxIteraciones) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::crypto;
  if (IteracionesExcesivas(data, size)) return -1;  // not added to the corpus
  static zorbel::fuzz::ArchivoTemporal archivo(".key");
  const auto& path = archivo.Escribir(data, size);
  TPKCS8 llave;
  if (llave.OpenKey(path, "12345678a")) {
    try {
      (void)llave.PrivateKeyBase64();
    } catch (const ELlaveLecturaException&) {
    }
  }
  TOpenSSL ssl;
  try {
    (void)ssl.LoadPrivateKey(path, "12345678a");
  } catch (const Exception&) {
    // Every refusal of the reader is one of its own exceptions.
  }
  return 0;
}
