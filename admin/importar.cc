/*
 * Turns a CSV file into the rows an import works on. Abrir reads and parses the file, checks each
 * header name against the allowed columns, indexes the named ones by position and files rows that
 * failed to parse as rejections. The commands then read fields by column name through Valor, test
 * rows with Sobran and add their own refusals through Rechazar. Informe prints the counts and
 * every rejection in line order.
 */
#include "admin/importar.h"

#include <algorithm>
#include <ostream>

#include "util/file.h"
#include "util/ruta.h"

namespace zorbel::admin {

std::optional<ImportacionCsv> ImportacionCsv::Abrir(const std::filesystem::path& archivo,
                                                    const std::vector<ColumnaCsv>& columnas,
                                                    Contexto& ctx) {
  std::string motivo;
  auto contenido = util::ReadInputFile(archivo, &motivo);
  if (!contenido) {
    ctx.err << "zorbel-admin: " << motivo << '\n';
    return std::nullopt;
  }
  std::string error;
  auto csv = LeerCsv(*contenido, &error);
  if (!csv) {
    ctx.err << "zorbel-admin: " << util::Utf8DeRuta(archivo) << ": " << error << '\n';
    return std::nullopt;
  }
  ImportacionCsv imp;
  for (size_t i = 0; i < csv->encabezado.size(); ++i) {
    const std::string& nombre = csv->encabezado[i];
    // Skipping leaves an empty name out of indice_, so Sobran counts that column as unnamed and
    // refuses any row that has a value in it.
    if (nombre.empty()) continue;  // an unnamed column must stay empty
    bool conocida = false;
    for (const auto& c : columnas) conocida = conocida || nombre == c.nombre;
    if (!conocida) {
      ctx.err << "zorbel-admin: columna desconocida \"" << nombre
              << "\"; las columnas son: " << ColumnasTexto(columnas) << '\n';
      return std::nullopt;
    }
    // emplace does not overwrite: it returns false when the name is already indexed, so a header
    // naming one column twice refuses the whole file.
    if (!imp.indice_.emplace(nombre, i).second) {
      ctx.err << "zorbel-admin: la columna \"" << nombre << "\" viene dos veces\n";
      return std::nullopt;
    }
  }
  // Needed columns are checked only after every header name has passed, so an unknown name is
  // reported before a missing one.
  for (const auto& c : columnas) {
    if (c.necesaria && !imp.indice_.contains(c.nombre)) {
      ctx.err << "zorbel-admin: falta la columna \"" << c.nombre
              << "\"; las columnas son: " << ColumnasTexto(columnas) << '\n';
      return std::nullopt;
    }
  }
  // A row that could not be read is rejected here; the commands see the rest.
  imp.renglones_ = csv->registros.size();
  for (auto& r : csv->registros) {
    if (r.error.empty()) {
      imp.csv_.registros.push_back(std::move(r));
    } else {
      // The row's line number and parser error go into rechazos_; the row is not passed on to the
      // commands.
      imp.Rechazar(r, r.error);
    }
  }
  imp.csv_.encabezado = std::move(csv->encabezado);
  return imp;
}

std::string ImportacionCsv::Valor(const RegistroCsv& r, const std::string& columna) const {
  auto it = indice_.find(columna);
  // A missing column and a row shorter than the header both give "", the same as an empty cell.
  if (it == indice_.end() || it->second >= r.campos.size()) return "";
  // A line break typed inside a cell (a quoted field) is a blank here.
  std::string out;
  for (char c : r.campos[it->second]) {
    const bool blanco = c == '\r' || c == '\n' || c == '\t';
    // A break at the start or right after a blank is dropped, so "A\r\nB" gives "A B" and "\nA"
    // gives "A"; a trailing break still leaves one blank.
    if (blanco && (out.empty() || out.back() == ' ')) continue;
    out += blanco ? ' ' : c;
  }
  return out;
}

bool ImportacionCsv::Sobran(const RegistroCsv& r) const {
  for (size_t i = 0; i < r.campos.size(); ++i) {
    // Positions past the header and positions under an empty header name count as unnamed.
    const bool nombrada = i < csv_.encabezado.size() && !csv_.encabezado[i].empty();
    if (!nombrada && !r.campos[i].empty()) return true;
  }
  return false;
}

int ImportacionCsv::Informe(const db::Guardados& g, Contexto& ctx) const {
  ctx.out << "renglones: " << renglones_ << '\n'
          << "altas: " << g.altas << '\n'
          << "cambios: " << g.cambios << '\n'
          << "rechazados: " << rechazos_.size() << '\n';
  auto en_orden = rechazos_;
  // Rejections from Abrir are added before the commands' own, so they are sorted by line; the
  // stable sort keeps several reasons for one row in the order they were added.
  std::stable_sort(en_orden.begin(), en_orden.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [linea, motivo] : en_orden) {
    ctx.out << "rechazo: renglón " << linea << ": " << motivo << '\n';
  }
  return rechazos_.empty() ? 0 : 1;
}

std::string ColumnasTexto(const std::vector<ColumnaCsv>& columnas) {
  std::string out;
  for (const auto& c : columnas) {
    if (!out.empty()) out += ", ";
    out += c.nombre;
    if (c.necesaria) out += "*";
  }
  return out;
}

}  // namespace zorbel::admin
