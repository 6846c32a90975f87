#pragma once
// TQRBitMap: the module matrix of one QR symbol. Each cell holds a module
// code that says what the module belongs to and its colour:
//
//   -1 not yet set (counts as light data)
//   64 / 4  finder pattern dark / light       3  separator and alignment light
//   48      alignment dark                    32 / 1  timing dark / light
//   80 / 5  format information dark / light (the dark module is 80)
//   96 / 6  version information dark / light  16 / 0  data dark / light
//
// A module is dark when its code is set and any of bits 4 to 7 is.

#include <cstdint>
#include <span>
#include <vector>

namespace zorbel::printing {

namespace modulo {
inline constexpr int kUnset = -1;
inline constexpr int kFinderDark = 64;
inline constexpr int kFinderLight = 4;
inline constexpr int kSeparatorLight = 3;  // also the light ring of alignment patterns
inline constexpr int kAlignmentDark = 48;
inline constexpr int kTimingDark = 32;
inline constexpr int kTimingLight = 1;
inline constexpr int kFormatDark = 80;
inline constexpr int kFormatLight = 5;
inline constexpr int kVersionDark = 96;
inline constexpr int kVersionLight = 6;
inline constexpr int kDataDark = 16;
inline constexpr int kDataLight = 0;
}  // namespace modulo

class TQRBitMap {
 public:
  // A matrix of `version` (1 to 40) holding the function patterns: finders
  // with separators, timing, alignment, the dark module, and the format and
  // version information areas filled light.
  explicit TQRBitMap(int version);

  int version() const { return version_; }
  // Modules per side, in x and in y.
  int getMaxX() const { return size_; }
  int getMaxY() const { return size_; }

  // The module code at column `x`, row `y` (both 0 to size - 1).
  int getBit(int x, int y) const { return cells_[Index(x, y)]; }
  bool isBlack(int x, int y) const { return isBlackValue(getBit(x, y)); }
  bool isDataBlack(int x, int y) const { return getBit(x, y) == modulo::kDataDark; }
  static bool isBlackValue(int code) { return code != modulo::kUnset && (code & 0xF0) != 0; }

  // Places the codewords bit by bit, most significant first, upward and
  // downward in two-module columns from the bottom right, skipping every cell
  // already set. Bits beyond the free cells are dropped; free cells beyond
  // the bits stay unset.
  void placeCodewords(std::span<const uint8_t> codewords);

  // Chooses the mask with the lowest penalty (the lowest pattern number on a
  // tie), writes the format information for `ec_indicator` (L 1, M 0, Q 3,
  // H 2) and that mask, the version information (versions 7 and up), and
  // applies the mask to every data cell. Returns the mask chosen.
  int placeMask(int ec_indicator);

  // The mask written by placeMask, -1 before.
  int mask() const { return mask_; }

  // Penalty of an n x n matrix of modules (row-major, 1 dark, 0 light):
  // runs longer than 5 add their length - 2, every one-coloured 2 x 2 square
  // adds 3, every dark-light-dark-dark-dark-light-dark sequence with light or
  // the border on both sides adds 40, and the share of dark modules adds 10
  // for every 5 points it lies from 50 % (a distance that is an exact
  // multiple of 5 counts one less).
  static int Penalty(const uint8_t* dark, int n);

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * size_ + x; }
  void Set(int x, int y, int code) { cells_[Index(x, y)] = static_cast<int8_t>(code); }
  void PlaceFinder(int left, int top);
  void PlaceAlignment(int cx, int cy);
  void PlaceFormat(int ec_indicator, int mask);
  void PlaceVersion();

  int version_;
  int size_;
  int mask_ = -1;
  std::vector<int8_t> cells_;  // row-major: y * size + x
};

}  // namespace zorbel::printing
