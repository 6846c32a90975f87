#pragma once
// The frame of "clientes importar" and "productos importar": the CSV file
// with its documented columns, the rejected rows and the report.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "admin/comandos.h"
#include "admin/csv.h"
#include "db/maestros.h"

namespace zorbel::admin {

struct ColumnaCsv {
  const char* nombre;
  bool necesaria;
};

// A CSV file whose header names only `columnas` (any order, each once) and
// every needed one.
class ImportacionCsv {
 public:
  // Nothing, with the reason written to ctx.err, when the file cannot be
  // read or its header is wrong.
  static std::optional<ImportacionCsv> Abrir(const std::filesystem::path& archivo,
                                             const std::vector<ColumnaCsv>& columnas,
                                             Contexto& ctx);

  // The rows that were read (a row with a quote left open is already
  // rejected).
  const std::vector<RegistroCsv>& registros() const { return csv_.registros; }
  // The field of `columna` in `r` (empty when the file lacks the column or
  // the row is short); line breaks and tabs inside it become one blank.
  std::string Valor(const RegistroCsv& r, const std::string& columna) const;
  // The file's header names `columna`.
  bool Tiene(const std::string& columna) const { return indice_.contains(columna); }
  // The row has a value outside the named columns (a spreadsheet's empty
  // trailing fields and unnamed columns are fine while empty).
  bool Sobran(const RegistroCsv& r) const;

  void Rechazar(const RegistroCsv& r, const std::string& motivo) {
    rechazos_.push_back({r.linea, motivo});
  }
  // Writes "renglones", "altas", "cambios", "rechazados" and one "rechazo:
  // renglón N: reason" per rejected row, by line; 0 when none was rejected,
  // else 1.
  int Informe(const db::Guardados& g, Contexto& ctx) const;

 private:
  ArchivoCsv csv_;
  size_t renglones_ = 0;  // rows of the file, those that could not be read included
  std::map<std::string, size_t> indice_;
  std::vector<std::pair<int, std::string>> rechazos_;
};

// The usage text of an import: the columns, the needed ones marked "*".
std::string ColumnasTexto(const std::vector<ColumnaCsv>& columnas);

}  // namespace zorbel::admin
