#pragma once
// TQRCode: the QR Code Model 2 component of the printed invoice. It encodes
// its input (a text of single-byte characters, or integer values 0 to 255)
// into a symbol and paints the symbol on a Raster.
//
// Beyond the standard it fixes: the automatic segmentation (AUTO), the
// search of the smallest version from `preferredVersion` up to 39 (never 40),
// and the mask penalty (see TQRBitMap::Penalty). Every paint call encodes
// afresh.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printing/qrbitmap.h"
#include "printing/qrsegments.h"
#include "printing/raster.h"

namespace zorbel::printing {

using TQRVector = std::vector<int32_t>;
using TQRIntegerArray = std::vector<int>;

enum class TQRCodeECLevel { LEVEL_L, LEVEL_M, LEVEL_Q, LEVEL_H };
enum class TQRCodeFNC1Mode { NO, FIRST, SECOND };

// A growable list of vectors (the data and error correction blocks of a
// symbol); its capacity starts at 100 and grows by 100.
class TArrayVector {
 public:
  TArrayVector() { items_.reserve(100); }
  int size() const { return static_cast<int>(items_.size()); }
  const TQRVector& elementAt(int i) const { return items_[static_cast<size_t>(i)]; }
  void addElement(TQRVector v);

 private:
  std::vector<TQRVector> items_;
};

class TQRCode {
 public:
  // Largest version that the version search produces.
  static constexpr int kMaxAutoVersion = 39;

  TQRCode() = default;

  // Published properties, read by every paint call.
  int Width = 200;   // control size: the area filled by paintBarcode and the
  int Height = 200;  // target of paintBarcodeAutoSize
  int offsetX = 0;
  int offsetY = 0;
  int marginPixels = 30;  // quiet zone in pixels on each side
  bool structuredAppend = false;
  int structuredAppendCounter = 1;  // symbols in the sequence, 1 to 16
  int structuredAppendIndex = 1;    // this symbol's position, 1 to 16
  int moduleWidth = 4;              // pixels per module
  Color barColor = kBlack;
  Color backColor = kWhite;
  int preferredVersion = 1;  // first version tried; the fixed one without autoConfigurate
  int eci = -1;              // ECI designator, 0 to 999999; negative writes none
  bool autoConfigurate = true;
  TQRCodeEncoding encoding = TQRCodeEncoding::AUTO;
  // Whether AUTO may write Kanji segments. Off for texts of single-byte
  // characters meant for any reader: a pair such as "é" "A" (0xE9 0x41)
  // falls in the Shift JIS range and would be read as one Kanji.
  bool autoKanji = true;
  TQRCodeFNC1Mode fnc1Mode = TQRCodeFNC1Mode::NO;
  int applicationIndicator = 0;  // 0 to 255, written with FNC1 in second position
  TQRCodeECLevel correctionLevel = TQRCodeECLevel::LEVEL_L;
  bool AutoFit = false;

  // The text to encode: each byte is one input value (single-byte text,
  // Windows-1252 for this system). Setting it makes the text the input again
  // after setCodeBinary.
  const std::string& code() const { return code_; }
  void set_code(std::string_view text);

  // Sets the input values directly; the encoder then ignores `code` until it
  // is set again. Values outside 0 to 255 make the encoding fail.
  void setCodeBinary(const TQRIntegerArray& values);

  // Horizontal and vertical extent in pixels of the last painting: symbol
  // size + offset + 2 x marginPixels.
  int CurrentX() const { return current_x_; }
  int CurrentY() const { return current_y_; }
  // The version of the last encoding (-1 before the first).
  int selectedVersion() const { return selected_version_; }

  // Encodes the current input into a new matrix. On failure (input that
  // fits no version up to 39 at the level, or a fixed version too small,
  // values out of range) returns false with a Spanish `*err` and clears the
  // matrix: a failed encoding never leaves an older symbol in place.
  bool Encode(std::string* err);

  // The matrix of the last successful encoding, or null.
  const TQRBitMap* matrix() const { return matrix_.get(); }

  // Encodes and paints the symbol at moduleWidth pixels a module: fills the
  // Width x Height rectangle at (offsetX, offsetY) with backColor and draws
  // each dark module as a square of barColor, the symbol's top-left corner
  // at (marginPixels + offsetX, marginPixels + offsetY). A null canvas does
  // nothing (true). When the encoding fails, the rectangle is left filled
  // with backColor and the result is false with `*err` set.
  bool paintBarcode(Raster* canvas, std::string* err = nullptr);

  // Encodes and paints the symbol scaled to Width x Height at (0, 0): the
  // symbol is painted as by paintBarcode on an image of CurrentX +
  // marginPixels by CurrentY + marginPixels pixels, which is stretched over
  // the whole Width x Height rectangle after filling it with backColor.
  // Null canvas and failures as for paintBarcode.
  bool paintBarcodeAutoSize(Raster* canvas, std::string* err = nullptr);

  // The control painting itself: with AutoFit paintBarcodeAutoSize on
  // `canvas`, otherwise paintBarcode on a Width x Height image copied onto it.
  bool Paint(Raster* canvas, std::string* err = nullptr);

 private:
  // Draws the current matrix as paintBarcode does, without encoding.
  void Draw(Raster& canvas);
  bool Input(std::vector<uint8_t>* values, std::string* err) const;
  bool BuildStream(const std::vector<uint8_t>& values, int group, TBitString* out) const;

  std::string code_;
  TQRIntegerArray binary_;
  bool use_binary_ = false;
  int current_x_ = 0;
  int current_y_ = 0;
  int selected_version_ = -1;
  std::unique_ptr<TQRBitMap> matrix_;
};

// The level's name ("L", "M", "Q", "H").
const char* LevelName(TQRCodeECLevel level);

}  // namespace zorbel::printing
