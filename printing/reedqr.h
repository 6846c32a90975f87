#pragma once
// Reed-Solomon error correction of QR symbols: arithmetic in GF(256) over the
// field polynomial x^8 + x^4 + x^3 + x^2 + 1 (0x11D) through logarithm and
// antilogarithm tables, and the generator polynomial of each EC length.

#include <cstdint>
#include <span>

namespace zorbel::printing::reedqr {

// Largest number of EC codewords in one block of any QR version and level.
inline constexpr int kMaxEcCodewords = 30;

uint8_t Multiply(uint8_t a, uint8_t b);

// Coefficients of the generator polynomial (x - a^0)(x - a^1)...(x - a^(n-1))
// for 1 <= n <= kMaxEcCodewords, highest degree first, the leading 1 left out
// (n values).
std::span<const uint8_t> Generator(int n);

// Writes the `ec.size()` EC codewords of `data` (1 to kMaxEcCodewords) into `ec`.
void ErrorCorrection(std::span<const uint8_t> data, std::span<uint8_t> ec);

}  // namespace zorbel::printing::reedqr
