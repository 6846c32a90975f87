/*
 * Parses the embedded SAT catalogues, each stored as text made of INSERT lines, into rows of
 * strings. It keeps them by name and copies them into the run's catalogue tables. Leer splits
 * every text into lines and hands each INSERT line to LeerValores. Catalogo builds that map once,
 * on its first call, and Buscar and NombrePais scan the cached rows. Cargar either fills empty
 * tables with every row or adds only the keys a table lacks. Both modes are reached through
 * CargarCatalogos and CompletarCatalogos.
 */
#include "db/catalogos_sat.h"

#include <map>
#include <set>

namespace zorbel::db::sat {

struct TextoCatalogo {
  std::string_view nombre, texto;
};
// Leer reads the first kNumTextosCatalogos entries of this table.
extern const TextoCatalogo kTextosCatalogos[];
extern const int kNumTextosCatalogos;

Fila LeerValores(std::string_view linea) {
  const auto abre = linea.find("VALUES(");
  if (!linea.starts_with("INSERT INTO ") || abre == std::string_view::npos) {
    throw DbError("Renglón de catálogo ilegible: " + std::string(linea.substr(0, 60)));
  }
  Fila fila;
  // Seven is the length of "VALUES(", so `i` starts on the first value.
  size_t i = abre + 7;
  for (;;) {
    std::string valor;
    // A quoted value ends at a single quote, and a doubled quote inside it becomes one quote:
    // 'O''Brien' reads as O'Brien.
    if (i < linea.size() && linea[i] == '\'') {
      for (++i;; ++i) {
        if (i >= linea.size()) throw DbError("Texto sin cerrar en el catálogo.");
        if (linea[i] == '\'') {
          if (i + 1 < linea.size() && linea[i + 1] == '\'') {
            valor += '\'';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          valor += linea[i];
        }
      }
    } else {
      while (i < linea.size() && linea[i] != ',' && linea[i] != ')') valor += linea[i++];
    }
    // Empty values are kept, so "VALUES(,)" yields two empty strings.
    fila.push_back(std::move(valor));
    // Running out of text before ")" is an error. Anything after the closing ")", such as ";", is
    // ignored.
    if (i >= linea.size()) throw DbError("Renglón de catálogo sin cerrar.");
    if (linea[i] == ')') break;
    if (linea[i] != ',') throw DbError("Renglón de catálogo ilegible.");
    ++i;
  }
  return fila;
}

namespace {

std::map<std::string, std::vector<Fila>, std::less<>> Leer() {
  std::map<std::string, std::vector<Fila>, std::less<>> out;
  for (int k = 0; k < kNumTextosCatalogos; ++k) {
    // out[] creates the entry even when the text has no INSERT lines, so such a catalogue is known
    // but empty. A name that appears twice gets its rows appended.
    auto& filas = out[std::string(kTextosCatalogos[k].nombre)];
    std::string_view t = kTextosCatalogos[k].texto;
    while (!t.empty()) {
      auto fin = t.find('\n');
      std::string_view linea = t.substr(0, fin);
      // The last line may lack a newline. In that case the remaining text becomes empty and the
      // loop ends.
      t = fin == std::string_view::npos ? std::string_view() : t.substr(fin + 1);
      // Strips the "\r" of CRLF line endings before the line is parsed.
      if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
      // Lines of any other kind, such as comments or CREATE statements, are skipped.
      if (linea.starts_with("INSERT INTO ")) filas.push_back(LeerValores(linea));
    }
  }
  return out;
}

// A column past the end of the row reads as empty text, so short rows do not fail.
std::string Texto(const Fila& f, size_t i) {
  return i < f.size() ? f[i] : std::string();
}

}  // namespace

const std::vector<Fila>& Catalogo(std::string_view nombre) {
  // The map is parsed once, on the first call. If parsing throws, the static is left uninitialised
  // and the next call tries again.
  static const auto todos = Leer();
  // std::less<> lets find take the string_view without building a std::string.
  auto it = todos.find(nombre);
  if (it == todos.end()) throw DbError("Catálogo del SAT desconocido: " + std::string(nombre));
  return it->second;
}

const Fila* Buscar(std::string_view nombre, std::string_view clave) {
  // Linear scan that returns the first row whose first value equals `clave` exactly, case
  // included. The pointer refers into the static map, so it stays valid.
  for (const auto& f : Catalogo(nombre)) {
    if (!f.empty() && f[0] == clave) return &f;
  }
  return nullptr;
}

std::string NombrePais(std::string_view clave) {
  if (clave.empty()) return "México";
  const Fila* fila = Buscar("paises", clave);
  if (fila == nullptr || fila->size() < 2) return std::string(clave);
  std::string nombre = (*fila)[1];
  // Each ending is tested in turn. A description ending in " (el)" loses those five characters.
  for (std::string_view articulo : {" (el)", " (la)", " (los)", " (las)"}) {
    if (nombre.ends_with(articulo)) nombre.resize(nombre.size() - articulo.size());
  }
  return nombre;
}

namespace {

// The keys already in a catalogue table (`sql` selects them as "c"); none
// when `completar` is false (an empty database).
std::set<std::string> Claves(Database& db, bool completar, const char* sql) {
  std::set<std::string> claves;
  if (!completar) return claves;
  // A NULL key is stored as "".
  for (const Row& r : db.Query(sql)) claves.insert(r.TextOr("c", ""));
  return claves;
}

// The run's catalogue tables from the carried catalogues; with `completar`,
// only the rows whose key a table lacks (units and currencies are left as
// they are then).
void Cargar(Database& db, bool completar) {
  struct Simple {
    const char* catalogo;
    const char* sql;
    const char* claves;
  };
  // The third field is the query that lists the keys already present. nullptr marks units, which
  // are skipped when completing.
  static constexpr Simple kSimples[] = {
      {"metodos_pago", "INSERT INTO cat_metodopago (cvemetodopago, descripcion) VALUES (:c, :d)",
       "SELECT cvemetodopago AS c FROM cat_metodopago"},
      {"formas_pago", "INSERT INTO cat_formapago (cveformapago, descripcion) VALUES (:c, :d)",
       "SELECT cveformapago AS c FROM cat_formapago"},
      {"usos_cfdi", "INSERT INTO cat_usocfdi (cveusocfdi, descripcion) VALUES (:c, :d)",
       "SELECT cveusocfdi AS c FROM cat_usocfdi"},
      {"exportaciones", "INSERT INTO cat_exportacion (cveexportacion, descripcion) VALUES (:c, :d)",
       "SELECT cveexportacion AS c FROM cat_exportacion"},
      {"tipos_relaciones",
       "INSERT INTO cat_tiporelacion (cvetiporelacion, descripcion) VALUES (:c, :d)",
       "SELECT cvetiporelacion AS c FROM cat_tiporelacion"},
      {"claves_unidades", "INSERT INTO cat_claveunidad (claveunidad, nombre) VALUES (:c, :d)",
       nullptr},
  };
  for (const auto& s : kSimples) {
    if (completar && s.claves == nullptr) continue;
    // When loading an empty database the set is empty, so every catalogue row is inserted.
    const std::set<std::string> hay = Claves(db, completar, s.claves);
    for (const auto& f : Catalogo(s.catalogo)) {
      // Keys are compared as exact text, so a key differing only in spaces or case is inserted
      // again.
      if (hay.count(Texto(f, 0))) continue;
      db.Execute(s.sql, {{"c", Texto(f, 0)}, {"d", Texto(f, 1)}});
    }
  }
  const std::set<std::string> regimenes =
      Claves(db, completar, "SELECT cveregimen AS c FROM cat_regimenfiscal");
  for (const auto& f : Catalogo("regimenes_fiscales")) {
    if (regimenes.count(Texto(f, 0))) continue;
    // Columns 2 and 3 are the "1" flags. Both give "A", only the second gives "M", and every other
    // case, including neither, gives "F".
    const bool fisica = Texto(f, 2) == "1";
    const bool moral = Texto(f, 3) == "1";
    db.Execute(
        "INSERT INTO cat_regimenfiscal (cveregimen, descripcion, tipopersona) VALUES (:c, :d, :t)",
        {{"c", Texto(f, 0)},
         {"d", Texto(f, 1)},
         {"t", fisica && moral ? "A"
               : moral         ? "M"
                               : "F"}});
  }
  const std::set<std::string> objetos =
      Claves(db, completar, "SELECT cveobjetoimp AS c FROM cat_objetoimp");
  for (const auto& f : Catalogo("objetos_impuestos")) {
    if (objetos.count(Texto(f, 0))) continue;
    int64_t num = 0;
    // Builds the number from digits only, with any other character counting as a 0 digit: "02"
    // gives 2 and "A1" gives 1.
    for (char c : Texto(f, 0)) num = num * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    db.Execute(
        "INSERT INTO cat_objetoimp (numobjetoimp, cveobjetoimp, nomobjetoimp) "
        "VALUES (:n, :c, :d)",
        {{"n", num}, {"c", Texto(f, 0)}, {"d", Texto(f, 1)}});
  }
  // Completing stops here, so currencies already stored keep their numbers.
  if (completar) return;
  // The run prices in "Pesos" and stores currency 1.
  const char* kMoneda =
      "INSERT INTO monedas (nummoneda, tipomoneda, descripcion, simbolo) VALUES (:n, :t, :d, :s)";
  // If MXN is missing from the catalogue, the fixed description "Peso Mexicano" is used.
  const Fila* mxn = Buscar("monedas", "MXN");
  db.Execute(kMoneda, {{"n", int64_t{1}},
                       {"t", "Pesos"},
                       {"d", mxn ? Texto(*mxn, 1) : "Peso Mexicano"},
                       {"s", "M.N."}});
  // The other currencies are numbered from 2 in catalogue order, skipping MXN. With AED, MXN and
  // USD listed in that order, AED gets 2 and USD gets 3. Their type and description both come from
  // the second column, and the symbol is the key.
  int64_t n = 2;
  for (const auto& f : Catalogo("monedas")) {
    if (Texto(f, 0) == "MXN") continue;
    db.Execute(kMoneda, {{"n", n++}, {"t", Texto(f, 1)}, {"d", Texto(f, 1)}, {"s", Texto(f, 0)}});
  }
}

}  // namespace

void CargarCatalogos(Database& db) {
  Cargar(db, /*completar=*/false);
}

void CompletarCatalogos(Database& db) {
  Cargar(db, /*completar=*/true);
}

}  // namespace zorbel::db::sat
