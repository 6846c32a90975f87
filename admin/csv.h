#pragma once
// The CSV files of the import commands: a header row naming the columns,
// then one record per row; fields separated by ";" (when the header row has
// one) or ","; a field that starts with a double quote (blanks before it
// aside) is quoted: it may hold the separator, line breaks and "" for a
// quote, and ends at a quote followed by the separator or the line's end. A
// quote elsewhere in a field (1/2") is a plain character. The file is UTF-8
// (a byte order mark is dropped) or,
// when it is not valid UTF-8, Windows-1252 (see DecodificarCsv).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorbel::admin {

struct RegistroCsv {
  int linea = 0;  // the file line where the record starts (the header is line 1)
  std::vector<std::string> campos;
  // Why the record could not be read (a quoted field left open), then no
  // fields; empty for a record that was read.
  std::string error;
};

struct ArchivoCsv {
  std::vector<std::string> encabezado;  // trimmed, lower case
  std::vector<RegistroCsv> registros;   // blank rows left out
};

// The file's bytes as UTF-8 text: a file that is valid UTF-8 as it is
// (byte order mark dropped), else Windows-1252. Nothing, with the reason in
// `error`, for a UTF-16 or UTF-32 file, a file that is UTF-8 but for some
// lines (they are named), Windows-1252 with bytes that code page leaves
// undefined, and control characters (NUL included) anywhere; lines named
// as the reader counts them.
std::optional<std::string> DecodificarCsv(const std::string& bruto, std::string* error);

// Nothing, with the reason in `error`, when the bytes do not decode (see
// DecodificarCsv), the text has no header row or the header row's quote is
// left open. A later record whose quote is left open comes with its `error`;
// the records after it are read from the line after that quote's.
std::optional<ArchivoCsv> LeerCsv(const std::string& contenido, std::string* error);

// True when `s` is valid UTF-8.
bool EsUtf8(const std::string& s);

}  // namespace zorbel::admin
