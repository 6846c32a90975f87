#pragma once
// Small text helpers shared by every folder. Texts are UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace zorbel::util {

// Trims blanks and control characters (bytes <= 0x20) at both ends, as the
// platform's Trim did.
std::string Trim(std::string_view s);
std::string TrimRight(std::string_view s);
// True when `a` and `b` are equal but for the case of ASCII letters.
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);
bool StartsWith(std::string_view s, std::string_view prefix);
// Every occurrence of `from` replaced by `to`, left to right in one pass
// (unlike ReplaceAll, the replacement is not searched again).
std::string ReplaceText(std::string_view s, std::string_view from, std::string_view to);

// Text with the five XML special characters written as entities, fit for
// an attribute value or element text.
std::string EscapeXml(std::string_view s);

// Number of characters (code points) of UTF-8 text; invalid bytes count one each.
size_t Utf8Length(std::string_view s);
// The first `count` characters of UTF-8 text.
std::string Utf8Left(std::string_view s, size_t count);

// What a person typed, fit to be echoed in a message or a log: control
// characters (and bytes that are no UTF-8) written escaped ("\n", "\t",
// "\x1B"), and text longer than `maximo` characters cut there with "…", so
// that a stray byte never reaches a terminal raw and a huge figure never
// fills a message.
inline constexpr size_t kMaximoCita = 60;
std::string Citar(std::string_view s, size_t maximo = kMaximoCita);

// UTF-8 to Windows-1252 for the single-byte edges (QR text, PDF text).
// Characters outside the code page become '?'.
std::string Utf8ToCp1252(std::string_view s);
std::string Cp1252ToUtf8(std::string_view s);

}  // namespace zorbel::util
