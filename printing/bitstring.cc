#include "printing/bitstring.h"

namespace zorbel::printing {

void TBitString::Append(uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) {
    if ((end_ & 7) == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_[end_ >> 3] |= static_cast<uint8_t>(0x80 >> (end_ & 7));
    ++end_;
  }
}

uint32_t TBitString::TakeFirst(int bits) {
  uint32_t v = 0;
  for (int i = 0; i < bits; ++i) {
    v <<= 1;
    if (begin_ < end_) {
      v |= static_cast<uint32_t>(Bit(begin_++));
    } else {
      v |= 1;
    }
  }
  return v;
}

uint32_t TBitString::TakeLast(int bits) {
  size_t n = static_cast<size_t>(bits) < size() ? static_cast<size_t>(bits) : size();
  uint32_t v = 0;
  for (size_t pos = end_ - n; pos < end_; ++pos) v = (v << 1) | static_cast<uint32_t>(Bit(pos));
  end_ -= n;
  // Bits past the end must read as zero when appending again.
  for (size_t pos = end_; pos < end_ + n && (pos >> 3) < bytes_.size(); ++pos) {
    bytes_[pos >> 3] &= static_cast<uint8_t>(~(0x80 >> (pos & 7)));
  }
  bytes_.resize((end_ + 7) >> 3);
  return v;
}

void TBitString::Clear() {
  bytes_.clear();
  begin_ = end_ = 0;
}

}  // namespace zorbel::printing
