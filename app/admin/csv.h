#pragma once
// The CSV files of the import commands: a header row naming the columns,
// then one record per row; fields separated by ";" (when the header row has
// one) or ","; a field in double quotes may hold the separator, line breaks
// and "" for a quote. The file is UTF-8 (a byte order mark is dropped) or,
// when it is not valid UTF-8, Windows-1252 (see DecodificarCsv).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorbel::app::admin {

struct RegistroCsv {
  int linea = 0;  // the file line where the record starts (the header is line 1)
  std::vector<std::string> campos;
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
// DecodificarCsv), the text has no header row or a quote is left open.
std::optional<ArchivoCsv> LeerCsv(const std::string& contenido, std::string* error);

// True when `s` is valid UTF-8.
bool EsUtf8(const std::string& s);

}  // namespace zorbel::app::admin
