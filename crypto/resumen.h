#pragma once
// Digests of the SAT's acknowledgements (SHA-512 and HMAC-SHA512, as Base64)
// and of files (SHA-256, as hex).

#include <string>
#include <string_view>

namespace zorbel::crypto {

// Lower-case hex of the SHA-256 digest of `bytes`.
std::string Sha256Hex(std::string_view bytes);
// Base64 of the SHA-512 digest of `bytes`.
std::string Sha512Base64(std::string_view bytes);
// Base64 of the HMAC-SHA512 of `bytes` under `clave`.
std::string HmacSha512Base64(std::string_view clave, std::string_view bytes);

}  // namespace zorbel::crypto
