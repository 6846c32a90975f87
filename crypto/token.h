#pragma once
// The bearer token of the service: random bytes made by OpenSSL's generator,
// and a comparison whose time does not depend on where two texts differ.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorbel::crypto {

// `bytes` random bytes from the system's generator (RAND_bytes) as
// lower-case hex (2 × `bytes` digits); nothing when the generator failed.
std::optional<std::string> HexAleatorio(size_t bytes);

// Whether `a` and `b` are the same text, in a time that depends on neither
// their contents nor where they differ (both digested with SHA-256, the
// digests compared with CRYPTO_memcmp): a guessed token learns nothing from
// how long the refusal took.
bool IgualesEnTiempoConstante(std::string_view a, std::string_view b);

}  // namespace zorbel::crypto
