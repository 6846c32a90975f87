/*
 * Text helpers that share no state except the Base64 alphabet and its reverse table, which is
 * built at compile time. ReplaceAll keeps replacing until no occurrence is left. The Base64 pair
 * packs 3 bytes into 4 characters and unpacks them again. ParseAmount cleans the text and hands it
 * to std::from_chars. The UTF-8 and wide-encoding checks look only at bytes. ReadTextFile reads a
 * whole file and rewrites every line break as CR LF.
 */
#include "util/texto.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "util/file.h"
#include "util/strings.h"

namespace zorbel::util {

std::string ReplaceAll(std::string_view replacement, std::string_view searched,
                       std::string_view subject) {
  std::string out(subject);
  // An empty searched text would match at every position, so the subject is returned unchanged
  // before the loop.
  if (searched.empty()) return out;
  // If the replacement held the searched text, each replacement would create a new hit and the
  // loop would never end: "a" replaced by "aa".
  if (replacement.find(searched) != std::string_view::npos) {
    throw std::invalid_argument("ReplaceAll: the replacement contains the searched text");
  }
  // Searching again from the start finds nothing before the previous hit
  // except an occurrence that runs into the replacement, so the search may
  // resume just before it.
  size_t from = 0;
  for (size_t hit; (hit = out.find(searched, from)) != std::string::npos;) {
    out.replace(hit, searched.size(), replacement);
    // Tracing "ab" to "b" on "aaab": the hit at 2 gives "aab" and from 1; the hit at 1 gives "ab"
    // and from 0; the hit at 0 gives "b". The branch to 0 keeps the size_t from wrapping below
    // zero for hits near the start.
    from = hit >= searched.size() - 1 ? hit - (searched.size() - 1) : 0;
  }
  return out;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each byte to its alphabet index, or -1 for a byte outside the alphabet; "=" and blanks are
// handled by the decoder before any lookup.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

bool IsBase64Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

std::string EncodeBase64(const uint8_t* data, size_t length) {
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes reserve 8.
  out.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    // Three bytes form 24 bits, written as four 6-bit indexes from the top.
    uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // With one or two bytes left, the missing bytes count as zero and "=" fills the group to four
  // characters: "f" gives "Zg==", "fo" gives "Zm8=".
  if (size_t rest = length - i; rest > 0) {
    uint32_t v = uint32_t{data[i]} << 16;
    if (rest == 2) v |= uint32_t{data[i + 1]} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  return EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> Base64ToBytes(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;    // significant characters read
  int padding = 0;  // "=" read
  for (char c : text) {
    if (IsBase64Blank(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    int8_t v = kDecode[static_cast<unsigned char>(c)];
    // An unknown character, or any letter after a "=", gives an empty vector, the same result as
    // empty input.
    if (v < 0 || padding > 0) return {};
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++count % 4 == 0) {
      out.push_back(static_cast<uint8_t>(bits >> 16));
      out.push_back(static_cast<uint8_t>(bits >> 8));
      out.push_back(static_cast<uint8_t>(bits));
      bits = 0;
    }
  }
  int rest = count % 4;
  // A single leftover character holds only 6 bits, too few for a byte.
  if (rest == 1) return {};
  // Padding must complete the last group exactly: "Zg==" has rest 2 plus padding 2; "Zg=" and
  // "Zg===" fail, and so does padding after a full group.
  if (padding > 0 && (rest == 0 || rest + padding != 4)) return {};
  if (rest == 2) {
    // Two leftover characters hold 12 bits: the top 8 are the byte and the low 4 are dropped.
    // Three hold 18 bits, which give two bytes with 2 bits dropped.
    out.push_back(static_cast<uint8_t>(bits >> 4));
  } else if (rest == 3) {
    out.push_back(static_cast<uint8_t>(bits >> 10));
    out.push_back(static_cast<uint8_t>(bits >> 2));
  }
  return out;
}

double ParseAmount(std::string_view text) {
  auto fail = [&text]() -> ConversionError {
    return ConversionError("\"" + std::string(text) + "\" no es un importe válido");
  };
  // Counted in UTF-8 characters before trimming, so blanks count: 254 blanks and "7" pass, 255
  // blanks and "7" throw.
  if (Utf8Length(text) > kParseAmountMaxLength) {
    throw ConversionError("El importe tiene más de " + std::to_string(kParseAmountMaxLength) +
                          " caracteres");
  }
  if (Trim(text).empty()) return 0.0;
  std::string clean;
  // "$" and "," are dropped wherever they stand, so "1,2,3$" reads as 123.
  for (char c : text)
    if (c != '$' && c != ',') clean += c;
  clean = Trim(clean);

  // Sign by hand: from_chars takes "-" but not "+".
  std::string_view number(clean);
  bool negative = false;
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  // Only digits, one point and an exponent: from_chars would also take
  // "inf", "nan" and hexadecimal forms, which are no amounts.
  if (number.empty() || !((number[0] >= '0' && number[0] <= '9') || number[0] == '.')) {
    throw fail();
  }
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                   std::chars_format::general);
  // from_chars stops at the first character it cannot use, so end must reach the end of the text:
  // "1 234" stops at the blank. "1e999" fails with an out-of-range error.
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
    throw fail();
  }
  return negative ? -value : value;
}

size_t ValidUtf8Prefix(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    // The lead byte gives how many continuation bytes follow and its own payload bits. Each
    // continuation byte then adds six bits.
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return i;
    }
    for (size_t k = 1; k <= n; ++k) {
      // A sequence cut short by the end of the text counts as invalid, so the position of its lead
      // byte is returned.
      if (i + k >= s.size()) return i;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr uint32_t kMinimo[] = {0, 0x80, 0x800, 0x10000};
    // The minimum per length rejects overlong forms: C0 80 folds to 0, which is below 0x80.
    if (cp < kMinimo[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += n + 1;
  }
  return i;
}

std::string_view WideEncoding(std::string_view s) {
  using namespace std::string_view_literals;
  // The four-byte patterns are checked first because the UTF-32 LE mark FF FE 00 00 begins with
  // the UTF-16 LE mark FF FE.
  if (s.starts_with("\xFF\xFE\0\0"sv) || s.starts_with("\0\0\xFE\xFF"sv) ||
      s.starts_with("<\0\0\0?\0\0\0"sv) || s.starts_with("\0\0\0<\0\0\0?"sv)) {
    return "UTF-32";
  }
  if (s.starts_with("\xFF\xFE"sv) || s.starts_with("\xFE\xFF"sv) || s.starts_with("<\0?\0"sv) ||
      s.starts_with("\0<\0?"sv)) {
    return "UTF-16";
  }
  return {};
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& path) {
  auto bytes = ReadInputFile(path, nullptr);
  if (!bytes) return std::nullopt;
  std::string_view in(*bytes);
  if (in.substr(0, 3) == "\xEF\xBB\xBF") in.remove_prefix(3);
  std::string out;
  // Reserves the input size, a thirty-second more for added CR bytes, and room for a final break.
  out.reserve(in.size() + in.size() / 32 + 2);
  size_t i = 0;
  while (i < in.size()) {
    // A line ends at the next CR or LF or at the end of the text. A CR LF pair is taken as one
    // break, so "a\n\n" gives two lines and "a" gains a final CR LF.
    size_t end = in.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = in.size();
    out.append(in.substr(i, end - i));
    out += "\r\n";
    if (end < in.size() && in[end] == '\r' && end + 1 < in.size() && in[end + 1] == '\n') ++end;
    i = end + 1;
  }
  return out;
}

}  // namespace zorbel::util
