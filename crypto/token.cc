/*
 * Makes random lower-case hex tokens with OpenSSL's generator. Compares two texts through their
 * SHA-256 digests, so the comparison does not stop at the first differing byte.
 */
#include "crypto/token.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <vector>

#include "util/plataforma.h"

namespace zorbel::crypto {

std::optional<std::string> HexAleatorio(size_t bytes) {
  std::vector<unsigned char> crudo(bytes);
  // With zero bytes the generator is not called, and the result is the empty string.
  if (bytes > 0 && RAND_bytes(crudo.data(), static_cast<int>(bytes)) != 1) return std::nullopt;
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes);
  for (unsigned char b : crudo) {
    // High nibble first: a byte 0xA7 becomes "a" then "7".
    hex.push_back(kDigitos[b >> 4]);
    hex.push_back(kDigitos[b & 0x0f]);
  }
  util::BorrarSecreto(crudo.data(), crudo.size());
  return hex;
}

bool IgualesEnTiempoConstante(std::string_view a, std::string_view b) {
  unsigned char da[SHA256_DIGEST_LENGTH], db[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(a.data()), a.size(), da);
  SHA256(reinterpret_cast<const unsigned char*>(b.data()), b.size(), db);
  return CRYPTO_memcmp(da, db, sizeof da) == 0;
}

}  // namespace zorbel::crypto
