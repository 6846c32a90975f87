#pragma once
// The CSV files of the import commands: a header row naming the columns,
// then one record per row; fields separated by ";" (when the header row has
// one) or ","; a field in double quotes may hold the separator, line breaks
// and "" for a quote. The file is UTF-8 (a byte order mark is dropped) or,
// when it is not valid UTF-8, Windows-1252.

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

// Nothing, with the reason in `error`, when the text has no header row or a
// quote is left open.
std::optional<ArchivoCsv> LeerCsv(const std::string& contenido, std::string* error);

// True when `s` is valid UTF-8.
bool EsUtf8(const std::string& s);

}  // namespace zorbel::app::admin
