#pragma once
// Text helpers of the issuing run: repeated replacement, Base64, the tolerant
// amount parser and the whole-file text reader.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorbel::util {

// `subject` with every occurrence of `searched` replaced by `replacement`,
// searching again from the start after each replacement: replacing two blanks
// by one leaves no double blank, replacing " |" by "|" removes every blank
// before a bar. An empty `searched` leaves the subject as it is. Throws
// std::invalid_argument when `replacement` contains `searched` (the
// replacement would go on for ever).
std::string ReplaceAll(std::string_view replacement, std::string_view searched,
                       std::string_view subject);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string EncodeBase64(const uint8_t* data, size_t length);
std::string EncodeBase64(std::string_view bytes);

// The bytes of Base64 text, or no bytes when the text does not decode.
// Blanks, tabs, CR and LF are skipped wherever they stand (Base64 copied from
// mail or a database often carries line breaks). Padding may be left off;
// when present it must close the text. Any other character, a "=" before the
// end, or a length that leaves a single character over makes the text not
// decode.
std::vector<uint8_t> Base64ToBytes(std::string_view text);

// Raised by ParseAmount for text that is not a number.
class ConversionError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Texts longer than this are refused by ParseAmount.
inline constexpr size_t kParseAmountMaxLength = 255;

// The amount written in `text`: blank text gives 0; every "$" and "," is
// dropped; the rest must be a decimal number with "." as decimal mark
// (optional sign, optional exponent, blanks around it allowed). Throws
// ConversionError, whose message names the text, for anything else,
// for a value beyond the range of double, and for text longer than
// kParseAmountMaxLength characters.
double ParseAmount(std::string_view text);

// The length of the longest start of `s` that is valid UTF-8 (no overlong
// forms, surrogates or code points past U+10FFFF): s.size() when the whole
// text is.
size_t ValidUtf8Prefix(std::string_view s);

// "UTF-32" or "UTF-16" when `s` starts with that encoding's byte order mark
// or, without one, with "<?" written in it; empty otherwise.
std::string_view WideEncoding(std::string_view s);

// The text of a file split into lines (at CR LF, LF or CR) and joined again
// with CR LF after every line, the last one included; a UTF-8 byte order mark
// at the start is dropped. An empty file gives empty text. Nothing when the
// file cannot be read or is no regular file of at most kMaxInputFileBytes
// (ReadInputFile in util/file.h).
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

}  // namespace zorbel::util
