/*
 * Converts between UTF-8 text and filesystem paths through std::u8string, so the path takes the
 * bytes as UTF-8 and not in the system's narrow encoding. It also converts between UTF-8 and
 * UTF-16 by hand. Utf16DeUtf8 decodes one code point at a time with Siguiente, which reports
 * invalid input and returns U+FFFD in its place. Utf8DeUtf16 joins surrogate pairs and replaces
 * lone surrogates.
 */
#include "util/ruta.h"

#include <cstdint>

namespace zorbel::util {

std::filesystem::path RutaDeUtf8(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8DeRuta(const std::filesystem::path& ruta) {
  const std::u8string u = ruta.u8string();
  return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

namespace {

// U+FFFD, the Unicode replacement character, stands in for each undecodable byte and each lone
// surrogate.
constexpr char32_t kReemplazo = 0xFFFD;

// The code point that starts at `*i`, advancing `*i` past it; kReemplazo
// (advancing one byte) for a sequence that is not valid UTF-8.
char32_t Siguiente(std::string_view s, size_t* i, bool* valido) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(*i);
  size_t largo;
  char32_t cp;
  char32_t minimo;
  if (c < 0x80) {
    ++*i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    // minimo rejects overlong forms: C0 AF decodes to 0x2F, which is below 0x80, so it is refused.
    largo = 2, cp = c & 0x1F, minimo = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    largo = 3, cp = c & 0x0F, minimo = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    largo = 4, cp = c & 0x07, minimo = 0x10000;
  } else {
    // A continuation byte (10xxxxxx) or a byte from F8 to FF cannot start a sequence; a largo of 0
    // fails the check below.
    largo = 0, cp = 0, minimo = 0;
  }
  // A sequence cut off by the end of the text fails here, before any byte past the end is read.
  bool bien = largo != 0 && *i + largo <= s.size();
  for (size_t k = 1; bien && k < largo; ++k) {
    // The loop stops at the first byte that is not a continuation; cp is then thrown away.
    bien = (b(*i + k) & 0xC0) == 0x80;
    cp = (cp << 6) | (b(*i + k) & 0x3F);
  }
  bien = bien && cp >= minimo && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
  if (!bien) {
    // Only one byte is skipped, so the bytes after it are decoded again: ED A0 80 gives three
    // U+FFFD, because A0 and 80 cannot start a sequence.
    ++*i;
    *valido = false;
    return kReemplazo;
  }
  *i += largo;
  return cp;
}

}  // namespace

std::u16string Utf16DeUtf8(std::string_view utf8, bool* valido) {
  bool bien = true;
  std::u16string r;
  // Reserving the byte count is enough, because no code point takes more UTF-16 units than it has
  // UTF-8 bytes.
  r.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = Siguiente(utf8, &i, &bien);
    if (cp < 0x10000) {
      r += static_cast<char16_t>(cp);
    } else {
      // Above U+FFFF the result is a surrogate pair. For U+1F600, subtracting 0x10000 gives
      // 0xF600; its high ten bits make 0xD800+0x3D=0xD83D and its low ten bits make
      // 0xDC00+0x200=0xDE00.
      r += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      r += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  // Written only at the end, so *valido is true only when every code point decoded.
  if (valido != nullptr) *valido = bien;
  return r;
}

std::string Utf8DeUtf16(std::u16string_view utf16) {
  std::string r;
  r.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // A high surrogate followed by a low one is joined into one code point; ++i consumes the low
      // unit.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // Any other surrogate, a high one without its low one or a low one on its own, becomes
      // U+FFFD.
      cp = kReemplazo;
    }
    if (cp < 0x80) {
      r += static_cast<char>(cp);
    } else if (cp < 0x800) {
      r += static_cast<char>(0xC0 | (cp >> 6));
      r += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      r += static_cast<char>(0xE0 | (cp >> 12));
      r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      r += static_cast<char>(0xF0 | (cp >> 18));
      r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return r;
}

}  // namespace zorbel::util
