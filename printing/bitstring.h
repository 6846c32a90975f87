#pragma once
// TBitString: a growable sequence of bits, the data stream of a QR symbol
// before it is cut into codewords.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorbel::printing {

class TBitString {
 public:
  // Appends the low `bits` bits of `value` (0 to 32), most significant first.
  void Append(uint32_t value, int bits);

  // Number of bits held.
  size_t size() const { return end_ - begin_; }

  // Takes and removes the first `bits` bits (0 to 32) as a number, the first
  // bit most significant. When fewer than `bits` remain, the missing low bits
  // are ones.
  uint32_t TakeFirst(int bits);

  // Takes and removes the last `bits` bits (0 to 32) as a number; when fewer
  // remain, the number holds only those.
  uint32_t TakeLast(int bits);

  void Clear();

 private:
  int Bit(size_t pos) const { return (bytes_[pos >> 3] >> (7 - (pos & 7))) & 1; }

  std::vector<uint8_t> bytes_;
  size_t begin_ = 0;  // first bit still held
  size_t end_ = 0;    // one past the last bit
};

}  // namespace zorbel::printing
