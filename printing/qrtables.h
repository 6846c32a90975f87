#pragma once
// The fixed tables of QR Code Model 2: codeword counts and error correction
// blocks per version and level, alignment pattern centres, format and
// version information, character count widths and the alphanumeric set.
// Versions are 1 to 40; callers check the range before asking.

#include <cstdint>
#include <span>
#include <string_view>

namespace zorbel::printing::qr {

inline constexpr int kMaxVersion = 40;

// Error correction blocks of one version at one level: `ec_per_block` EC
// codewords after each block; `short_blocks` blocks of `short_data` data
// codewords, then `long_blocks` blocks of `short_data` + 1 (`long_data`).
struct BlockLayout {
  int ec_per_block;
  int short_blocks;
  int short_data;
  int long_blocks;
  int long_data;

  int blocks() const { return short_blocks + long_blocks; }
  int data_codewords() const { return short_blocks * short_data + long_blocks * long_data; }
};

struct VersionInfo {
  int total_codewords;
  BlockLayout level[4];  // by level index: L, M, Q, H
};

const VersionInfo& Version(int version);

// Modules per side.
inline constexpr int Size(int version) {
  return 17 + 4 * version;
}

// Row and column centres of the alignment patterns, ascending.
std::span<const int> AlignmentCentres(int version);

// The 15 format bits for a level indicator (M 0, L 1, H 2, Q 3) and a mask 0 to 7.
uint16_t FormatBits(int ec_indicator, int mask);

// The 18 version bits of versions 7 to 40.
uint32_t VersionBits(int version);

// Version groups 1-9, 10-26, 27-40: index 0, 1, 2.
inline constexpr int Group(int version) {
  return version <= 9 ? 0 : version <= 26 ? 1 : 2;
}

// Character count indicator widths per group.
inline constexpr int kCountBitsNumeric[3] = {10, 12, 14};
inline constexpr int kCountBitsAlpha[3] = {9, 11, 13};
inline constexpr int kCountBitsByte[3] = {8, 16, 16};
inline constexpr int kCountBitsKanji[3] = {8, 10, 12};

// Mode indicators.
inline constexpr int kModeNumeric = 0b0001;
inline constexpr int kModeAlpha = 0b0010;
inline constexpr int kModeStructuredAppend = 0b0011;
inline constexpr int kModeByte = 0b0100;
inline constexpr int kModeFnc1First = 0b0101;
inline constexpr int kModeEci = 0b0111;
inline constexpr int kModeKanji = 0b1000;
inline constexpr int kModeFnc1Second = 0b1001;

// The 45 characters of alphanumeric mode; a character's value is its index.
inline constexpr std::string_view kAlphanumeric = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

// Value 0 to 44 of an alphanumeric character, -1 for any other byte.
int AlphaValue(uint8_t c);

}  // namespace zorbel::printing::qr
