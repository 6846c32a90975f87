#include "printing/qrbitmap.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>

#include "printing/qrtables.h"

namespace zorbel::printing {

namespace {

constexpr int kMaxSize = qr::Size(qr::kMaxVersion);
constexpr int kLineBits = 192;  // kMaxSize rounded up to whole 64-bit words
static_assert(kLineBits >= kMaxSize && kLineBits % 64 == 0);

// One line of modules (a row or a column) as bits, bit k for module k.
using Line = std::bitset<kLineBits>;

bool MaskCondition(int m, int i, int j) {
  switch (m) {
    case 0:
      return (i + j) % 2 == 0;
    case 1:
      return i % 2 == 0;
    case 2:
      return j % 3 == 0;
    case 3:
      return (i + j) % 3 == 0;
    case 4:
      return (i / 2 + j / 3) % 2 == 0;
    case 5:
      return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
      return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
      return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
  }
}

// The clones are chosen at load time through an ELF indirect function; a
// Windows program has no such thing and counts bits the portable way.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define POPCNT_CLONES [[gnu::target_clones("popcnt", "default")]]
#else
#define POPCNT_CLONES
#endif

// Every mask pattern repeats every 12 modules down and across (its terms
// are i and j modulo 2, 3, 4 or 6), so the modules that pattern m inverts in
// row i are those of row i % 12, and that row is its first 12 modules over
// and over. rows[m][r] holds row r of pattern m across a whole line;
// columns[m][r] column r down a whole line (patterns 1, 2 and 4 are not
// symmetric under swapping rows and columns). Built once, for every size.
constexpr int kMaskPeriod = 12;
struct MaskLines {
  Line rows[8][kMaskPeriod];
  Line columns[8][kMaskPeriod];
};

const MaskLines& Masks() {
  static const MaskLines t = [] {
    MaskLines l;
    for (int m = 0; m < 8; ++m) {
      for (int a = 0; a < kMaskPeriod; ++a) {
        Line& row = l.rows[m][a];
        Line& column = l.columns[m][a];
        for (int b = 0; b < kMaskPeriod; ++b) {
          if (MaskCondition(m, a, b)) row.set(b);     // row a, column b
          if (MaskCondition(m, b, a)) column.set(b);  // column a, row b
        }
        for (int width = kMaskPeriod; width < kLineBits; width *= 2) {
          row |= row << width;
          column |= column << width;
        }
      }
    }
    return l;
  }();
  return t;
}

bool IsDataCode(int code) {
  return code == modulo::kDataDark || code == modulo::kDataLight || code == modulo::kUnset;
}

// The first `n` bits set.
Line FirstBits(int n) {
  Line l;
  for (int i = 0; i < n; ++i) l.set(i);
  return l;
}

// Rules 1 and 3 along one line of `n` modules.
[[gnu::always_inline]] inline int LinePenalty(const Line& r, int n) {
  static const auto kFirst = [] {
    std::vector<Line> v(kLineBits + 1);
    for (int i = 0; i <= kLineBits; ++i) v[i] = FirstBits(i);
    return v;
  }();
  // Rule 1: e has bit k when modules k and k + 1 have one colour. A run of
  // length L > 5 holds L - 5 windows of six equal modules (bits of six) and
  // one start (six without an equal pair before it): L - 5 + 3 = L - 2.
  const Line e = ~(r ^ (r >> 1)) & kFirst[n - 1];
  const Line six = e & (e >> 1) & (e >> 2) & (e >> 3) & (e >> 4);
  const Line starts = six & ~(e << 1);
  int p = static_cast<int>(six.count() + 3 * starts.count());
  // Rule 3: dark, light, dark, dark, dark, light, dark from k, with light or
  // the border at k - 1 and k + 7 (bits beyond the line are light).
  if (n >= 7) {
    const Line f = r & ~(r >> 1) & (r >> 2) & (r >> 3) & (r >> 4) & ~(r >> 5) & (r >> 6) &
                   ~(r >> 7) & ~(r << 1) & kFirst[n - 6];
    p += 40 * static_cast<int>(f.count());
  }
  return p;
}

// The penalty of a symbol given as its rows and its columns. Counting
// bits is most of its work: where the processor has an instruction for it
// (nearly every x86-64 since 2008) a copy built to use it is chosen when the
// program loads; elsewhere the portable copy.
POPCNT_CLONES int LinesPenalty(const std::vector<Line>& rows, const std::vector<Line>& columns,
                               int n) {
  int p = 0;
  size_t dark = 0;
  for (int k = 0; k < n; ++k) {
    p += LinePenalty(rows[k], n);
    p += LinePenalty(columns[k], n);
    dark += rows[k].count();
  }
  // Rule 2: one-coloured 2 x 2 squares, by their top-left module.
  const Line first = FirstBits(n - 1);
  for (int y = 0; y + 1 < n; ++y) {
    const Line& a = rows[y];
    const Line& b = rows[y + 1];
    const Line same = ~(a ^ b) & ~(a ^ (a >> 1)) & ~(b ^ (b >> 1)) & first;
    p += 3 * static_cast<int>(same.count());
  }
  // Rule 4: 10 for every full 5 points between the dark share and 50 %.
  int k = static_cast<int>(100 * dark / (static_cast<size_t>(n) * n));
  int d = std::abs(k - 50);
  if (d > 0 && d % 5 == 0) --d;
  return p + 10 * (d / 5);
}

}  // namespace

TQRBitMap::TQRBitMap(int version)
    : version_(version),
      size_(qr::Size(version)),
      cells_(static_cast<size_t>(size_) * size_, modulo::kUnset) {
  PlaceFinder(0, 0);
  PlaceFinder(size_ - 7, 0);
  PlaceFinder(0, size_ - 7);
  for (int i = 8; i < size_ - 8; ++i) {
    int code = i % 2 == 0 ? modulo::kTimingDark : modulo::kTimingLight;
    Set(i, 6, code);
    Set(6, i, code);
  }
  auto centres = qr::AlignmentCentres(version);
  const int last = size_ - 7;
  for (int cy : centres) {
    for (int cx : centres) {
      // The three corners taken by the finder patterns get none.
      if ((cx == 6 && cy == 6) || (cx == 6 && cy == last) || (cx == last && cy == 6)) continue;
      PlaceAlignment(cx, cy);
    }
  }
  for (int i = 0; i <= 8; ++i) {
    if (i == 6) continue;
    Set(i, 8, modulo::kFormatLight);
    Set(8, i, modulo::kFormatLight);
  }
  for (int i = 0; i < 8; ++i) Set(size_ - 1 - i, 8, modulo::kFormatLight);
  for (int i = 0; i < 7; ++i) Set(8, size_ - 1 - i, modulo::kFormatLight);
  Set(8, size_ - 8, modulo::kFormatDark);  // the dark module
  if (version >= 7) {
    for (int i = 0; i < 18; ++i) {
      Set(size_ - 11 + i % 3, i / 3, modulo::kVersionLight);
      Set(i / 3, size_ - 11 + i % 3, modulo::kVersionLight);
    }
  }
}

void TQRBitMap::PlaceFinder(int left, int top) {
  for (int dy = -1; dy <= 7; ++dy) {
    for (int dx = -1; dx <= 7; ++dx) {
      int x = left + dx;
      int y = top + dy;
      if (x < 0 || y < 0 || x >= size_ || y >= size_) continue;
      int d = std::max(std::abs(dx - 3), std::abs(dy - 3));
      int code = d == 4   ? modulo::kSeparatorLight
                 : d == 2 ? modulo::kFinderLight
                          : modulo::kFinderDark;
      Set(x, y, code);
    }
  }
}

void TQRBitMap::PlaceAlignment(int cx, int cy) {
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      int d = std::max(std::abs(dx), std::abs(dy));
      Set(cx + dx, cy + dy, d == 1 ? modulo::kSeparatorLight : modulo::kAlignmentDark);
    }
  }
}

void TQRBitMap::placeCodewords(std::span<const uint8_t> codewords) {
  const size_t total_bits = codewords.size() * 8;
  size_t bit = 0;
  for (int right = size_ - 1; right >= 1; right -= 2) {
    if (right == 6) right = 5;  // the vertical timing column is skipped whole
    const bool upward = ((right + 1) & 2) == 0;
    for (int vert = 0; vert < size_; ++vert) {
      int y = upward ? size_ - 1 - vert : vert;
      for (int j = 0; j < 2; ++j) {
        int x = right - j;
        size_t i = Index(x, y);
        if (cells_[i] != modulo::kUnset) continue;
        if (bit >= total_bits) return;
        bool dark = (codewords[bit >> 3] >> (7 - (bit & 7))) & 1;
        cells_[i] = static_cast<int8_t>(dark ? modulo::kDataDark : modulo::kDataLight);
        ++bit;
      }
    }
  }
}

int TQRBitMap::placeMask(int ec_indicator) {
  // The symbol with the format and version areas still light, and the cells
  // that the mask touches, by rows and by columns.
  const size_t n = static_cast<size_t>(size_);
  std::vector<Line> base_rows(n), base_columns(n), data_rows(n), data_columns(n);
  for (size_t y = 0; y < n; ++y) {
    const int8_t* row = &cells_[y * n];
    for (size_t x = 0; x < n; ++x) {
      if (isBlackValue(row[x])) {
        base_rows[y].set(x);
        base_columns[x].set(y);
      }
      if (IsDataCode(row[x])) {
        data_rows[y].set(x);
        data_columns[x].set(y);
      }
    }
  }
  const MaskLines& masks = Masks();
  std::vector<Line> rows(n), columns(n);
  int best = 0;
  int best_penalty = 0;
  for (int m = 0; m < 8; ++m) {
    for (size_t k = 0; k < n; ++k) {
      rows[k] = base_rows[k] ^ (data_rows[k] & masks.rows[m][k % kMaskPeriod]);
      columns[k] = base_columns[k] ^ (data_columns[k] & masks.columns[m][k % kMaskPeriod]);
    }
    int p = LinesPenalty(rows, columns, size_);
    if (m == 0 || p < best_penalty) {
      best = m;
      best_penalty = p;
    }
  }

  PlaceFormat(ec_indicator, best);
  if (version_ >= 7) PlaceVersion();
  for (size_t y = 0; y < n; ++y) {
    const Line& cond = masks.rows[best][y % kMaskPeriod];
    for (size_t x = 0; x < n; ++x) {
      if (!data_rows[y][x] || !cond[x]) continue;
      int8_t& cell = cells_[y * n + x];
      cell =
          static_cast<int8_t>(cell == modulo::kDataDark ? modulo::kDataLight : modulo::kDataDark);
    }
  }
  mask_ = best;
  return best;
}

void TQRBitMap::PlaceFormat(int ec_indicator, int mask) {
  const unsigned bits = qr::FormatBits(ec_indicator, mask);
  auto code = [bits](int i) {
    return ((bits >> i) & 1) ? modulo::kFormatDark : modulo::kFormatLight;
  };
  // Around the top-left finder: bits 0 to 7 down column 8 (skipping the
  // timing row), bits 8 to 14 leftward along row 8 (skipping the timing column).
  for (int i = 0; i <= 5; ++i) Set(8, i, code(i));
  Set(8, 7, code(6));
  Set(8, 8, code(7));
  Set(7, 8, code(8));
  for (int i = 9; i < 15; ++i) Set(14 - i, 8, code(i));
  // The copy: bits 0 to 7 along row 8 from the right edge, bits 8 to 14 up
  // column 8 to the bottom edge.
  for (int i = 0; i < 8; ++i) Set(size_ - 1 - i, 8, code(i));
  for (int i = 8; i < 15; ++i) Set(8, size_ - 15 + i, code(i));
}

void TQRBitMap::PlaceVersion() {
  const uint32_t bits = qr::VersionBits(version_);
  for (int i = 0; i < 18; ++i) {
    int code = ((bits >> i) & 1) ? modulo::kVersionDark : modulo::kVersionLight;
    int a = size_ - 11 + i % 3;
    int b = i / 3;
    Set(a, b, code);
    Set(b, a, code);
  }
}

int TQRBitMap::Penalty(const uint8_t* dark, int n) {
  std::vector<Line> rows(static_cast<size_t>(n)), columns(static_cast<size_t>(n));
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      if (dark[static_cast<size_t>(y) * n + x]) {
        rows[y].set(x);
        columns[x].set(y);
      }
    }
  }
  return LinesPenalty(rows, columns, n);
}

}  // namespace zorbel::printing
