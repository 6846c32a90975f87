#pragma once
// How a QR symbol's input is cut into segments of one mode each (numeric,
// alphanumeric, byte, Kanji) and how the segments are written to the bit
// stream. Part of the QRCode module; the component uses it on every
// encoding.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "printing/bitstring.h"

namespace zorbel::printing {

// Segmentation modes of the component; ordinals 0 to 4.
enum class TQRCodeEncoding { ALPHA, BYTE, NUMERIC, KANJI, AUTO };

namespace qr {

// A run of input values [begin, end) written as one segment of `mode`
// (never AUTO).
struct Segment {
  TQRCodeEncoding mode;
  size_t begin;
  size_t end;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// True when the two values from `i` on are a Shift JIS character that Kanji
// mode holds: 0x8140 to 0x9FFC or 0xE040 to 0xEBBF, second byte 0x40 to
// 0xFC other than 0x7F.
bool IsKanjiAt(std::span<const uint8_t> in, size_t i);

// The segments of `in` for `encoding` in version group `group` (0 for
// versions 1-9, 1 for 10-26, 2 for 27-40). AUTO runs the mode choice over
// every position (its thresholds depend on the group); an empty input gives
// no segment. With `kanji` false, AUTO treats no value as Kanji (a text
// of single-byte characters whose pairs could pass for Shift JIS then keeps
// its bytes). A single mode gives one segment that ends at the first value
// the mode cannot hold; the rest of the input is left out.
std::vector<Segment> Segments(std::span<const uint8_t> in, TQRCodeEncoding encoding, int group,
                              bool kanji = true);

// Appends each segment (mode indicator, character count in the widths of
// `group`, data) to `out`. False when a count does not fit its width (the
// stream is then of no use in this group).
bool AppendSegments(std::span<const uint8_t> in, std::span<const Segment> segments, int group,
                    TBitString* out);

}  // namespace qr
}  // namespace zorbel::printing
