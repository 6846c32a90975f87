/*
 * Provides ASCII text helpers, XML escaping and UTF-8 walking. NextCodePoint decodes one
 * character, and any invalid byte counts as a single character carrying its own value. Utf8Length,
 * Utf8Left, Citar and Utf8ToCp1252 all step with it, so they agree on where characters start and
 * end. kCp1252High drives the Windows-1252 conversion in both directions.
 */
#include "util/strings.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace zorbel::util {

namespace {
bool IsBlankOrControl(char c) {
  // The byte is compared as unsigned, so 0x00 to 0x20 match. Bytes 0x80 and above, including UTF-8
  // ones, are never trimmed.
  return static_cast<unsigned char>(c) <= 0x20;
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined positions.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The range picks 1 to 4 bytes. For example, U+00D1 is below 0x800 and gives C3 91.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one character at `i`, advancing it; an invalid byte decodes as
// itself (so Latin-1 text passes through) and advances one.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  // A lead byte of F0–F4 takes 3 continuation bytes, E0–EF takes 2 and C2–DF takes 1. Any other
  // byte, including C0, C1 and F5 and above, starts no sequence.
  int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
  // The sequence must fit before the end. For "a\xC3", i is 1 and extra is 1, and 2 >= 2, so the
  // lone byte counts as one character.
  if (b < 0x80 || extra == 0 || i + extra >= s.size()) {
    ++i;
    return b;
  }
  // 0x3F >> extra keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07.
  char32_t cp = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh on
      // the next call.
      ++i;
      return b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // For example, E0 80 80 decodes to 0, which is below 0x800, so it counts as three single bytes.
  if (cp < kLeast[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    ++i;
    return b;
  }
  i += extra + 1;
  return cp;
}
}  // namespace

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankOrControl(s[b])) ++b;
  while (e > b && IsBlankOrControl(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlankOrControl(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Only A–Z are folded; every other byte must match exactly, so "Ñ" and "ñ" differ.
  auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (baja(a[i]) != baja(b[i])) return false;
  return true;
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ToUpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr stops at the end of s, so a prefix longer than s compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

std::string ReplaceText(std::string_view s, std::string_view from, std::string_view to) {
  // An empty `from` would match at every position without advancing, so the text is returned
  // unchanged.
  if (from.empty()) return std::string(s);
  std::string out;
  size_t start = 0;
  for (size_t hit; (hit = s.find(from, start)) != std::string_view::npos;
       start = hit + from.size()) {
    out.append(s.substr(start, hit - start));
    out.append(to);
  }
  out.append(s.substr(start));
  return out;
}

std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    NextCodePoint(s, i);
    ++n;
  }
  return n;
}

std::string Utf8Left(std::string_view s, size_t count) {
  size_t i = 0;
  for (size_t n = 0; n < count && i < s.size(); ++n) NextCodePoint(s, i);
  return std::string(s.substr(0, i));
}

std::string Citar(std::string_view s, size_t maximo) {
  std::string out;
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    // The check comes before decoding, so exactly `maximo` characters get no ellipsis. With 59 x's
    // then "ñññ", one ñ is kept before "…".
    if (n == maximo) return out + "…";
    const size_t inicio = i;
    const char32_t cp = NextCodePoint(s, i);
    // Only an invalid byte decodes to a value of 0x80 or more while advancing by one; a valid
    // multibyte character advances by two or more.
    const bool invalido = cp >= 0x80 && i == inicio + 1;  // a byte that is no character
    if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp < 0x20 || cp == 0x7F || invalido || (cp >= 0x80 && cp < 0xA0)) {
      char hex[12];
      std::snprintf(hex, sizeof hex, invalido || cp < 0x80 ? "\\x%02X" : "\\u%04X",
                    static_cast<unsigned>(cp));
      out += hex;
    } else {
      // The character's original bytes are copied rather than re-encoded.
      out.append(s, inicio, i - inicio);
    }
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = NextCodePoint(s, i);
    // ASCII and U+00A0–U+00FF have the same byte values in Windows-1252. Everything else, C1 code
    // points included, goes through the table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = '?';
    for (size_t k = 0; k < kCp1252High.size(); ++k) {
      if (kCp1252High[k] != 0 && kCp1252High[k] == cp) {
        // Table index k stands for byte 0x80 + k.
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    out += mapped;
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char ch : s) {
    auto b = static_cast<unsigned char>(ch);
    char32_t cp = b;
    // Bytes whose table entry is 0 are kept as the code point of the same value.
    if (b >= 0x80 && b < 0xA0) cp = kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : b;
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace zorbel::util
