/*
 * Computes digests with OpenSSL's one-shot calls into a stack buffer of EVP_MAX_MD_SIZE bytes,
 * then formats them: SHA-256 as lower-case hex, SHA-512 and HMAC-SHA512 as Base64 through
 * util::EncodeBase64. Each raises crypto::Exception when the library call reports failure.
 */
#include "crypto/resumen.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "crypto/excepciones.h"
#include "util/texto.h"

namespace zorbel::crypto {

std::string Sha256Hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &largo, EVP_sha256(), nullptr) != 1) {
    throw Exception("No se pudo calcular el resumen SHA-256.");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < largo; ++i) {
    // High nibble first: the byte 0xA7 gives "a7", so a 32-byte SHA-256 digest gives 64
    // characters.
    hex += kHex[md[i] >> 4];
    hex += kHex[md[i] & 15];
  }
  return hex;
}

std::string Sha512Base64(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &largo, EVP_sha512(), nullptr) != 1) {
    throw Exception("No se pudo calcular el resumen SHA-512.");
  }
  return util::EncodeBase64(std::string_view(reinterpret_cast<const char*>(md), largo));
}

std::string HmacSha512Base64(std::string_view clave, std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (HMAC(EVP_sha512(), clave.data(), static_cast<int>(clave.size()),
           reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), md,
           &largo) == nullptr) {
    throw Exception("No se pudo calcular el HMAC-SHA512.");
  }
  return util::EncodeBase64(std::string_view(reinterpret_cast<const char*>(md), largo));
}

}  // namespace zorbel::crypto
