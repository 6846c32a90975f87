#include "printing/qrcode.h"

#include <algorithm>

#include "printing/qrtables.h"
#include "printing/reedqr.h"

namespace zorbel::printing {

namespace {

int LevelIndex(TQRCodeECLevel level) {
  return static_cast<int>(level);
}

// The two format bits of a level: L 01, M 00, Q 11, H 10.
int EcIndicator(TQRCodeECLevel level) {
  static constexpr int kIndicator[4] = {1, 0, 3, 2};
  return kIndicator[LevelIndex(level)];
}

int DataCapacity(int version, TQRCodeECLevel level) {
  return qr::Version(version).level[LevelIndex(level)].data_codewords();
}

// The stream cut into the data codewords of a symbol of `capacity`
// codewords: terminator, zero bits to the byte boundary, codewords, then the
// pad codewords 236 and 17 in turn.
std::vector<uint8_t> DataCodewords(TBitString& bits, int capacity) {
  const size_t capacity_bits = static_cast<size_t>(capacity) * 8;
  bits.Append(0, static_cast<int>(std::min<size_t>(4, capacity_bits - bits.size())));
  size_t boundary = (bits.size() + 7) / 8 * 8;
  bits.Append(0, static_cast<int>(std::min(boundary, capacity_bits) - bits.size()));
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(capacity));
  while (bits.size() > 0) out.push_back(static_cast<uint8_t>(bits.TakeFirst(8)));
  for (uint8_t pad = 236; out.size() < static_cast<size_t>(capacity); pad ^= 236 ^ 17) {
    out.push_back(pad);
  }
  return out;
}

// Splits the data codewords into the version's blocks, adds each block's
// error correction and interleaves: the data of all blocks codeword by
// codeword, then their error correction the same way.
std::vector<uint8_t> FinalCodewords(const std::vector<uint8_t>& data, int version,
                                    TQRCodeECLevel level) {
  const qr::VersionInfo& info = qr::Version(version);
  const qr::BlockLayout& layout = info.level[LevelIndex(level)];
  TArrayVector data_blocks;
  TArrayVector ec_blocks;
  size_t pos = 0;
  std::vector<uint8_t> block;
  std::vector<uint8_t> ec(static_cast<size_t>(layout.ec_per_block));
  for (int b = 0; b < layout.blocks(); ++b) {
    int length = b < layout.short_blocks ? layout.short_data : layout.long_data;
    block.assign(data.begin() + static_cast<long>(pos),
                 data.begin() + static_cast<long>(pos) + length);
    pos += static_cast<size_t>(length);
    reedqr::ErrorCorrection(block, ec);
    data_blocks.addElement(TQRVector(block.begin(), block.end()));
    ec_blocks.addElement(TQRVector(ec.begin(), ec.end()));
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(info.total_codewords));
  for (const TArrayVector* blocks : {&data_blocks, &ec_blocks}) {
    size_t longest = 0;
    for (int b = 0; b < blocks->size(); ++b) {
      longest = std::max(longest, blocks->elementAt(b).size());
    }
    for (size_t i = 0; i < longest; ++i) {
      for (int b = 0; b < blocks->size(); ++b) {
        const TQRVector& v = blocks->elementAt(b);
        if (i < v.size()) out.push_back(static_cast<uint8_t>(v[i]));
      }
    }
  }
  return out;
}

}  // namespace

void TArrayVector::addElement(TQRVector v) {
  if (items_.size() == items_.capacity()) items_.reserve(items_.capacity() + 100);
  items_.push_back(std::move(v));
}

const char* LevelName(TQRCodeECLevel level) {
  static constexpr const char* kNames[4] = {"L", "M", "Q", "H"};
  return kNames[LevelIndex(level)];
}

void TQRCode::set_code(std::string_view text) {
  code_.assign(text);
  use_binary_ = false;
}

void TQRCode::setCodeBinary(const TQRIntegerArray& values) {
  binary_ = values;
  use_binary_ = true;
}

bool TQRCode::Input(std::vector<uint8_t>* values, std::string* err) const {
  if (!use_binary_) {
    values->assign(code_.begin(), code_.end());
    return true;
  }
  values->clear();
  values->reserve(binary_.size());
  for (size_t i = 0; i < binary_.size(); ++i) {
    if (binary_[i] < 0 || binary_[i] > 255) {
      if (err) {
        *err = "el valor " + std::to_string(binary_[i]) + " en la posición " +
               std::to_string(i + 1) + " no es un byte (0 a 255)";
      }
      return false;
    }
    values->push_back(static_cast<uint8_t>(binary_[i]));
  }
  return true;
}

bool TQRCode::BuildStream(const std::vector<uint8_t>& values, int group, TBitString* out) const {
  out->Clear();
  if (structuredAppend) {
    uint32_t parity = 0;
    for (uint8_t v : values) parity ^= v;  // a Kanji character adds both its bytes
    out->Append(qr::kModeStructuredAppend, 4);
    out->Append(static_cast<uint32_t>(structuredAppendIndex - 1), 4);
    out->Append(static_cast<uint32_t>(structuredAppendCounter - 1), 4);
    out->Append(parity, 8);
  }
  if (eci >= 0) {
    out->Append(qr::kModeEci, 4);
    if (eci < 128) {
      out->Append(static_cast<uint32_t>(eci), 8);
    } else if (eci < 16384) {
      out->Append(0b10u << 14 | static_cast<uint32_t>(eci), 16);
    } else {
      out->Append(0b110u << 21 | static_cast<uint32_t>(eci), 24);
    }
  }
  if (fnc1Mode == TQRCodeFNC1Mode::FIRST) {
    out->Append(qr::kModeFnc1First, 4);
  } else if (fnc1Mode == TQRCodeFNC1Mode::SECOND) {
    out->Append(qr::kModeFnc1Second, 4);
    out->Append(static_cast<uint32_t>(applicationIndicator), 8);
  }
  auto segments = qr::Segments(values, encoding, group, autoKanji);
  return qr::AppendSegments(values, segments, group, out);
}

bool TQRCode::Encode(std::string* err) {
  matrix_.reset();
  auto fail = [err](std::string message) {
    if (err) *err = std::move(message);
    return false;
  };
  std::vector<uint8_t> values;
  if (!Input(&values, err)) return false;
  if (structuredAppend &&
      (structuredAppendIndex < 1 || structuredAppendIndex > 16 || structuredAppendCounter < 1 ||
       structuredAppendCounter > 16 || structuredAppendIndex > structuredAppendCounter)) {
    return fail("el símbolo " + std::to_string(structuredAppendIndex) + " de " +
                std::to_string(structuredAppendCounter) +
                " de la secuencia está fuera del intervalo 1 a 16");
  }
  if (eci > 999999) return fail("el designador ECI " + std::to_string(eci) + " pasa de 999999");
  if (fnc1Mode == TQRCodeFNC1Mode::SECOND &&
      (applicationIndicator < 0 || applicationIndicator > 255)) {
    return fail("el indicador de aplicación " + std::to_string(applicationIndicator) +
                " está fuera del intervalo 0 a 255");
  }
  const std::string level = LevelName(correctionLevel);

  int version = std::max(preferredVersion, 0);
  selected_version_ = version;
  TBitString bits;
  if (autoConfigurate) {
    // Version 0 holds nothing; the search starts at 1.
    version = std::max(version, 1);
    int group = qr::Group(std::min(version, kMaxAutoVersion));
    bool usable = BuildStream(values, group, &bits);
    bool found = false;
    for (; version <= kMaxAutoVersion; ++version) {
      if (usable &&
          (bits.size() + 7) / 8 <= static_cast<size_t>(DataCapacity(version, correctionLevel))) {
        found = true;
        break;
      }
      // At the last version of a group the counts widen: rebuild.
      if (version == 9 || version == 26) usable = BuildStream(values, ++group, &bits);
    }
    if (!found) {
      return fail(
          "el texto (" + std::to_string(values.size()) +
          " bytes) no cabe en un código QR hasta la versión 39 con el nivel de corrección " +
          level);
    }
  } else {
    if (version < 1 || version > qr::kMaxVersion) {
      return fail("la versión QR " + std::to_string(version) + " está fuera del intervalo 1 a 40");
    }
    if (!BuildStream(values, qr::Group(version), &bits) ||
        (bits.size() + 7) / 8 > static_cast<size_t>(DataCapacity(version, correctionLevel))) {
      return fail("el texto (" + std::to_string(values.size()) +
                  " bytes) no cabe en un código QR de la versión " + std::to_string(version) +
                  " con el nivel de corrección " + level);
    }
  }
  selected_version_ = version;

  std::vector<uint8_t> data = DataCodewords(bits, DataCapacity(version, correctionLevel));
  std::vector<uint8_t> codewords = FinalCodewords(data, version, correctionLevel);
  auto matrix = std::make_unique<TQRBitMap>(version);
  matrix->placeCodewords(codewords);
  matrix->placeMask(EcIndicator(correctionLevel));
  matrix_ = std::move(matrix);
  return true;
}

void TQRCode::Draw(Raster& canvas) {
  canvas.FillRect(offsetX, offsetY, Width, Height, backColor);
  if (!matrix_) return;
  const int n = matrix_->getMaxX();
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      if (!matrix_->isBlack(x, y)) continue;
      canvas.FillRect(marginPixels + offsetX + x * moduleWidth,
                      marginPixels + offsetY + y * moduleWidth, moduleWidth, moduleWidth, barColor);
    }
  }
  current_x_ = n * moduleWidth + offsetX + 2 * marginPixels;
  current_y_ = n * moduleWidth + offsetY + 2 * marginPixels;
}

bool TQRCode::paintBarcode(Raster* canvas, std::string* err) {
  if (canvas == nullptr) return true;
  bool ok = Encode(err);
  Draw(*canvas);
  return ok;
}

bool TQRCode::paintBarcodeAutoSize(Raster* canvas, std::string* err) {
  if (canvas == nullptr) return true;
  bool ok = Encode(err);
  canvas->FillRect(0, 0, Width, Height, backColor);
  if (!ok) return false;
  // CurrentX and CurrentY of this symbol, as a first painting would leave them.
  const int n = matrix_->getMaxX();
  current_x_ = n * moduleWidth + offsetX + 2 * marginPixels;
  current_y_ = n * moduleWidth + offsetY + 2 * marginPixels;
  Raster intermediate(current_x_ + marginPixels, current_y_ + marginPixels);
  Draw(intermediate);
  canvas->StretchFrom(intermediate, 0, 0, Width, Height);
  return true;
}

bool TQRCode::Paint(Raster* canvas, std::string* err) {
  if (canvas == nullptr) return true;
  if (AutoFit) return paintBarcodeAutoSize(canvas, err);
  Raster off_screen(Width, Height);
  bool ok = paintBarcode(&off_screen, err);
  canvas->StretchFrom(off_screen, 0, 0, Width, Height);
  return ok;
}

}  // namespace zorbel::printing
