#include "printing/qrsegments.h"

#include <algorithm>

#include "printing/qrtables.h"

namespace zorbel::printing::qr {

namespace {

using Mode = TQRCodeEncoding;

// Run lengths that decide a mode change, per version group.
struct Thresholds {
  size_t alpha_start;       // alphanumeric non-digits at the start (T1)
  size_t digits_vs_byte;    // digits at the start, against byte (T2)
  size_t digits_vs_alpha;   // digits at the start, against alphanumeric (T3)
  size_t digits_end_alpha;  // digits that end an alphanumeric stretch (T4)
  size_t digits_end_byte;   // digits that end a byte stretch (T5)
  size_t alpha_end_byte;    // alphanumeric non-digits that end a byte stretch (T6)
};

constexpr Thresholds kThresholds[3] = {
    {6, 4, 6, 13, 6, 11},
    {7, 4, 7, 15, 8, 15},
    {8, 5, 8, 17, 9, 16},
};

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}
bool IsAlnum(uint8_t c) {
  return AlphaValue(c) >= 0;
}
bool IsAlnumNonDigit(uint8_t c) {
  return IsAlnum(c) && !IsDigit(c);
}

class AutoSegmenter {
 public:
  AutoSegmenter(std::span<const uint8_t> in, int group, bool kanji)
      : in_(in), t_(kThresholds[group]), kanji_(kanji) {}

  std::vector<Mode> Modes() {
    std::vector<Mode> modes(in_.size());
    enum { kInitial = -1 };
    int state = kInitial;
    size_t i = 0;
    while (i < in_.size()) {
      Mode m = state == kInitial ? Initial(i) : static_cast<Mode>(state);
      if (m == Mode::KANJI) {
        modes[i] = modes[i + 1] = Mode::KANJI;
        i += 2;
        state = kInitial;
        continue;
      }
      modes[i] = m;
      ++i;
      if (i < in_.size()) state = static_cast<int>(Next(m, i));
    }
    return modes;
  }

 private:
  // Length of the run of values of a class from `i`, counting at most `limit`.
  template <typename Pred>
  size_t Run(size_t i, size_t limit, Pred pred) const {
    size_t n = 0;
    while (n < limit && i + n < in_.size() && pred(in_[i + n])) ++n;
    return n;
  }

  bool Kanji(size_t i) const { return kanji_ && IsKanjiAt(in_, i); }
  // A value that byte mode needs: neither Kanji nor alphanumeric.
  bool PlainByte(size_t i) const { return !Kanji(i) && !IsAlnum(in_[i]); }

  Mode Initial(size_t i) const {
    if (Kanji(i)) return Mode::KANJI;
    const uint8_t c = in_[i];
    if (!IsAlnum(c)) return Mode::BYTE;
    if (!IsDigit(c)) {
      size_t run = Run(i, t_.alpha_start, IsAlnumNonDigit);
      size_t j = i + run;
      if (run >= t_.alpha_start || j == in_.size()) return Mode::ALPHA;
      return Kanji(j) ? Mode::ALPHA : Mode::BYTE;
    }
    size_t run = Run(i, std::max(t_.digits_vs_byte, t_.digits_vs_alpha), IsDigit);
    size_t j = i + run;
    if (j < in_.size()) {
      if (run < t_.digits_vs_byte && PlainByte(j)) return Mode::BYTE;
      if (run < t_.digits_vs_alpha && IsAlnum(in_[j])) return Mode::ALPHA;
    }
    return Mode::NUMERIC;
  }

  // The state for position `j` after a position in mode `m`.
  Mode Next(Mode m, size_t j) const {
    if (Kanji(j)) return Mode::KANJI;
    const uint8_t c = in_[j];
    switch (m) {
      case Mode::ALPHA:
        if (!IsAlnum(c)) return Mode::BYTE;
        if (Run(j, t_.digits_end_alpha, IsDigit) >= t_.digits_end_alpha) return Mode::NUMERIC;
        return Mode::ALPHA;
      case Mode::BYTE:
        if (Run(j, t_.digits_end_byte, IsDigit) >= t_.digits_end_byte) return Mode::NUMERIC;
        if (Run(j, t_.alpha_end_byte, IsAlnumNonDigit) >= t_.alpha_end_byte) return Mode::ALPHA;
        return Mode::BYTE;
      case Mode::NUMERIC:
        if (!IsAlnum(c)) return Mode::BYTE;
        if (!IsDigit(c)) return Mode::ALPHA;
        return Mode::NUMERIC;
      default:
        return m;
    }
  }

  std::span<const uint8_t> in_;
  const Thresholds& t_;
  bool kanji_;
};

// End of the stretch from `begin` (at most `limit`) that `mode` can hold.
size_t Holds(std::span<const uint8_t> in, Mode mode, size_t begin, size_t limit) {
  size_t i = begin;
  switch (mode) {
    case Mode::NUMERIC:
      while (i < limit && IsDigit(in[i])) ++i;
      break;
    case Mode::ALPHA:
      while (i < limit && IsAlnum(in[i])) ++i;
      break;
    case Mode::KANJI:
      while (i + 1 < limit && IsKanjiAt(in, i)) i += 2;
      break;
    default:
      i = limit;
      break;
  }
  return i;
}

int CountBits(Mode mode, int group) {
  switch (mode) {
    case Mode::NUMERIC:
      return kCountBitsNumeric[group];
    case Mode::ALPHA:
      return kCountBitsAlpha[group];
    case Mode::KANJI:
      return kCountBitsKanji[group];
    default:
      return kCountBitsByte[group];
  }
}

}  // namespace

bool IsKanjiAt(std::span<const uint8_t> in, size_t i) {
  if (i + 1 >= in.size()) return false;
  const unsigned v = (unsigned{in[i]} << 8) | in[i + 1];
  const unsigned second = in[i + 1];
  if (second < 0x40 || second > 0xFC || second == 0x7F) return false;
  return (v >= 0x8140 && v <= 0x9FFC) || (v >= 0xE040 && v <= 0xEBBF);
}

std::vector<Segment> Segments(std::span<const uint8_t> in, TQRCodeEncoding encoding, int group,
                              bool kanji) {
  std::vector<Segment> out;
  if (encoding != Mode::AUTO) {
    out.push_back({encoding, 0, Holds(in, encoding, 0, in.size())});
    return out;
  }
  const std::vector<Mode> modes = AutoSegmenter(in, group, kanji).Modes();
  size_t p = 0;
  while (p < in.size()) {
    size_t q = p + 1;
    while (q < in.size() && modes[q] == modes[p]) ++q;
    size_t e = Holds(in, modes[p], p, q);
    // The mode choice only gives a mode to values it holds; should a run
    // still stop short, its first value goes out as a byte.
    if (e == p) {
      out.push_back({Mode::BYTE, p, p + 1});
      p = p + 1;
    } else {
      out.push_back({modes[p], p, e});
      p = e;
    }
  }
  // Neighbours of the same mode (after a short stop) form one segment.
  std::vector<Segment> merged;
  for (const Segment& s : out) {
    if (!merged.empty() && merged.back().mode == s.mode && merged.back().end == s.begin) {
      merged.back().end = s.end;
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

bool AppendSegments(std::span<const uint8_t> in, std::span<const Segment> segments, int group,
                    TBitString* out) {
  for (const Segment& s : segments) {
    size_t length = s.end - s.begin;
    size_t count = s.mode == Mode::KANJI ? length / 2 : length;
    int count_bits = CountBits(s.mode, group);
    if (count >= (size_t{1} << count_bits)) return false;
    const uint8_t* d = in.data() + s.begin;
    switch (s.mode) {
      case Mode::NUMERIC: {
        out->Append(kModeNumeric, 4);
        out->Append(static_cast<uint32_t>(count), count_bits);
        size_t i = 0;
        for (; i + 3 <= length; i += 3) {
          out->Append((d[i] - '0') * 100u + (d[i + 1] - '0') * 10u + (d[i + 2] - '0'), 10);
        }
        if (length - i == 2) out->Append((d[i] - '0') * 10u + (d[i + 1] - '0'), 7);
        if (length - i == 1) out->Append(d[i] - '0', 4);
        break;
      }
      case Mode::ALPHA: {
        out->Append(kModeAlpha, 4);
        out->Append(static_cast<uint32_t>(count), count_bits);
        size_t i = 0;
        for (; i + 2 <= length; i += 2) {
          out->Append(static_cast<uint32_t>(AlphaValue(d[i]) * 45 + AlphaValue(d[i + 1])), 11);
        }
        if (i < length) out->Append(static_cast<uint32_t>(AlphaValue(d[i])), 6);
        break;
      }
      case Mode::KANJI: {
        out->Append(kModeKanji, 4);
        out->Append(static_cast<uint32_t>(count), count_bits);
        for (size_t i = 0; i + 1 < length; i += 2) {
          unsigned v = (unsigned{d[i]} << 8) | d[i + 1];
          v -= v <= 0x9FFC ? 0x8140 : 0xC140;
          out->Append((v >> 8) * 0xC0 + (v & 0xFF), 13);
        }
        break;
      }
      default:
        out->Append(kModeByte, 4);
        out->Append(static_cast<uint32_t>(count), count_bits);
        for (size_t i = 0; i < length; ++i) out->Append(d[i], 8);
        break;
    }
  }
  return true;
}

}  // namespace zorbel::printing::qr
