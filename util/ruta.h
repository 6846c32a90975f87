#pragma once
// Text inside the programs is UTF-8; file names cross the system boundary
// as the system wants them (bytes on POSIX, UTF-16 on Windows). A path made
// from a std::string is read in the machine's ANSI code page on Windows, so
// "C:\Facturación" would be a different folder: paths made from text and
// text made from paths go through these functions.

#include <filesystem>
#include <string>
#include <string_view>

namespace zorbel::util {

// The path named by the UTF-8 text `utf8`.
std::filesystem::path RutaDeUtf8(std::string_view utf8);

// The path's name as UTF-8 text, for messages, settings and the database.
std::string Utf8DeRuta(const std::filesystem::path& ruta);

// `utf8` as UTF-16. A byte that does not begin a valid UTF-8 sequence (an
// overlong form, a surrogate, a code point past U+10FFFF, a cut sequence)
// becomes U+FFFD, and `*valido` (when given) is set false.
std::u16string Utf16DeUtf8(std::string_view utf8, bool* valido = nullptr);

// `utf16` as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8DeUtf16(std::u16string_view utf16);

}  // namespace zorbel::util
