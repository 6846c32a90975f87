/*
 * Rewrites queries written in one house dialect (bracketed names, "dbo.", "SELECT TOP n", ":name"
 * placeholders) into SQLite, PostgreSQL or SQL Server text, and puts bound values and
 * stored-procedure calls into each engine's form. Traducir, the call builders and Ligar all number
 * their placeholders through Marcador, so the marker style depends only on the engine and the
 * access path the Dialecto holds. The free functions split SQL Server scripts into batches and
 * give the fixed text forms of dates and doubles that Ligar uses.
 */
#include "db/dialecto.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "util/locale_numerico.h"
#include "util/strings.h"

namespace zorbel::db {

namespace {

// SQL Server's word for a type written in a CAST.
const char* TipoSqlServer(std::string_view tipo) {
  // Lower-cased first, so "TEXT" maps like "text"; a null return tells Traducir to leave the type
  // as written.
  const std::string t = util::ToLowerAscii(tipo);
  if (t == "text") return "nvarchar(max)";
  if (t == "timestamp") return "datetime2";
  if (t == "boolean") return "bit";
  return nullptr;
}

bool EsLetraDeNombre(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

const char* TipoPostgresql(Tipo t) {
  switch (t) {
    case Tipo::kEntero:
      return "integer";
    case Tipo::kTexto:
      return "text";
    case Tipo::kMoneda:
      return "numeric";
    case Tipo::kDoble:
      return "double precision";
    case Tipo::kFechaHora:
      return "timestamp";
    case Tipo::kLogico:
      return "boolean";
  }
  return "text";
}

// The word must be given in lower case; the text is compared case-insensitively, and a name
// character on either side rejects the match, so "top" inside "stop" is not found.
bool PalabraEn(std::string_view s, size_t i, std::string_view palabra) {
  if (i + palabra.size() > s.size()) return false;
  for (size_t k = 0; k < palabra.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(s[i + k])) != palabra[k]) return false;
  }
  if (i > 0 && EsLetraDeNombre(s[i - 1])) return false;
  return i + palabra.size() == s.size() || !EsLetraDeNombre(s[i + palabra.size()]);
}

}  // namespace

const char* Dialecto::Nombre() const {
  switch (motor_) {
    case Motor::kSqlite:
      return "sqlite";
    case Motor::kPostgresql:
      return "postgresql";
    case Motor::kSqlServer:
      return "sqlserver";
  }
  return "postgresql";
}

Motor Dialecto::MotorDe(std::string_view engine) {
  if (engine == "sqlite") return Motor::kSqlite;
  if (engine == "sqlserver") return Motor::kSqlServer;
  return Motor::kPostgresql;
}

std::string Dialecto::NombrePortable(std::string_view nombre) {
  // Outer blanks are trimmed before inner ones become "_": " Facturas Detalles " gives
  // "facturas_detalles".
  std::string out = util::ToLowerAscii(util::Trim(nombre));
  for (char& c : out) {
    if (c == ' ') c = '_';
  }
  return out;
}

std::string Dialecto::NombreFuncion(std::string_view procedimiento) {
  auto fin = procedimiento.find(';');
  return util::ToLowerAscii(procedimiento.substr(0, fin));
}

std::string Dialecto::Marcador(size_t posicion) const {
  // ODBC markers carry no number, which is why Traducir gives ODBC one name per use; SQLite reads
  // "?1" and PostgreSQL "$1" as numbered positions.
  if (acceso_ == Acceso::kOdbc) return "?";
  return (motor_ == Motor::kSqlite ? "?" : "$") + std::to_string(posicion);
}

std::string Dialecto::Traducir(std::string_view sql, std::vector<std::string>* nombres) const {
  nombres->clear();
  std::string out;
  out.reserve(sql.size() + 16);
  std::string limite;
  size_t i = 0;
  // One pass over the text; each branch consumes its construct and moves i past it, and `limite`
  // keeps the first TOP count to append after the loop.
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"') {  // a literal or a quoted name, copied whole
      size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == c) {
          // A doubled quote is an escaped quote, so 'O''Brien' is copied whole; with no closing
          // quote the rest of the text is copied as it is.
          if (j + 1 < sql.size() && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out.append(sql.substr(i, j + 1 - i));
      i = j + 1;
    } else if (c == '[') {
      size_t j = sql.find(']', i);
      if (j == std::string_view::npos) j = sql.size();
      out += NombrePortable(sql.substr(i + 1, j - i - 1));
      i = j + 1;
    } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      out += "::";
      i += 2;
    } else if (c == ':' && i + 1 < sql.size() &&
               (std::isalpha(static_cast<unsigned char>(sql[i + 1])) != 0 || sql[i + 1] == '_')) {
      size_t j = i + 1;
      while (j < sql.size() && EsLetraDeNombre(sql[j])) ++j;
      std::string nombre = util::ToLowerAscii(sql.substr(i + 1, j - i - 1));
      size_t pos = 0;
      if (acceso_ == Acceso::kOdbc) {
        pos = nombres->size();  // every use a marker of its own
        nombres->push_back(nombre);
      } else {
        while (pos < nombres->size() && (*nombres)[pos] != nombre) ++pos;
        if (pos == nombres->size()) nombres->push_back(nombre);
      }
      out += Marcador(pos + 1);
      i = j;
    } else if (PalabraEn(sql, i, "dbo") && i + 3 < sql.size() && sql[i + 3] == '.') {
      i += 4;
    } else if (motor_ == Motor::kSqlServer && c == '|' && i + 1 < sql.size() && sql[i + 1] == '|') {
      out += '+';
      i += 2;
    } else if (motor_ == Motor::kSqlServer && PalabraEn(sql, i, "as")) {
      // "CAST(x AS text)": the type in SQL Server's words.
      size_t j = i + 2;
      while (j < sql.size() && std::isspace(static_cast<unsigned char>(sql[j])) != 0) ++j;
      size_t k = j;
      while (k < sql.size() && EsLetraDeNombre(sql[k])) ++k;
      const char* tipo =
          k > j && k < sql.size() && sql[k] == ')' ? TipoSqlServer(sql.substr(j, k - j)) : nullptr;
      if (tipo != nullptr) {
        out.append(sql.substr(i, j - i));
        out += tipo;
        i = k;
      } else {
        out += c;
        ++i;
      }
    } else if (motor_ != Motor::kSqlServer && limite.empty() && PalabraEn(sql, i, "top")) {
      // "SELECT TOP n": the first-row limit goes to the end as LIMIT n.
      size_t j = i + 3;
      while (j < sql.size() && std::isspace(static_cast<unsigned char>(sql[j])) != 0) ++j;
      size_t k = j;
      while (k < sql.size() && std::isdigit(static_cast<unsigned char>(sql[k])) != 0) ++k;
      if (k > j) {
        limite = std::string(sql.substr(j, k - j));
        i = k;
      } else {
        out += c;
        ++i;
      }
    } else {
      out += c;
      ++i;
    }
  }
  if (!limite.empty()) {
    // Trailing blanks and semicolons are removed first so LIMIT stays inside the statement:
    // "SELECT TOP 1 * FROM t;" gives "SELECT  * FROM t LIMIT 1".
    while (!out.empty() &&
           (std::isspace(static_cast<unsigned char>(out.back())) != 0 || out.back() == ';')) {
      out.pop_back();
    }
    out += " LIMIT " + limite;
  }
  return out;
}

std::string Dialecto::LlamadaSqlServer(const Procedimiento& proc,
                                       std::vector<std::string>* nombres) {
  nombres->clear();
  const std::string_view nombre = proc.nombre;
  // The first marker takes the return code and gets no name: parameters a and b give "{? = call
  // dbo.stpX(?, ?)}" with nombres {"@a", "@b"}.
  std::string out = "{? = call dbo." + std::string(nombre.substr(0, nombre.find(';'))) + "(";
  for (size_t i = 0; i < proc.parametros.size(); ++i) {
    if (i > 0) out += ", ";
    out += "?";
    nombres->push_back(std::string("@") + proc.parametros[i].nombre);
  }
  return out + ")}";
}

std::string Dialecto::LlamadaPostgresql(const Procedimiento& proc) const {
  const std::string funcion = NombreFuncion(proc.nombre);
  // For function f with an integer and a text parameter: "SELECT f(CAST(ROW(CAST($1 AS integer),
  // CAST($2 AS text)) AS f_parametros)) AS return_value".
  std::string out = "SELECT " + funcion + "(CAST(ROW(";
  for (size_t i = 0; i < proc.parametros.size(); ++i) {
    if (i > 0) out += ", ";
    out += "CAST(";
    out += Marcador(i + 1);
    out += " AS ";
    out += TipoPostgresql(proc.parametros[i].tipo);
    out += ")";
  }
  out += ") AS " + funcion + "_parametros)) AS return_value";
  return out;
}

std::string Dialecto::LlamadasPostgresql(const Procedimiento& proc) const {
  const std::string funcion = NombreFuncion(proc.nombre);
  const size_t n = proc.parametros.size();
  std::string columnas, arreglos;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) {
      columnas += ", ";
      arreglos += ", ";
    }
    columnas += "u.c" + std::to_string(i + 1);
    arreglos +=
        "CAST(" + Marcador(i + 1) + " AS " + TipoPostgresql(proc.parametros[i].tipo) + "[])";
  }
  // The arrays are read in their order and each row's call is made as its
  // row is read: the ids the procedure takes follow the rows.
  std::string nombres;
  for (size_t i = 0; i < n; ++i) nombres += "c" + std::to_string(i + 1) + ", ";
  // unnest over several arrays yields one row per index, element k of each array landing in
  // c1..cn; WITH ORDINALITY adds the row number n, which the ORDER BY follows.
  return "SELECT " + funcion + "(CAST(ROW(" + columnas + ") AS " + funcion +
         "_parametros)) AS return_value FROM unnest(" + arreglos + ") WITH ORDINALITY AS u(" +
         nombres + "n) ORDER BY u.n";
}

std::string Dialecto::ArregloPostgresql(const std::vector<const Ligado*>& valores) {
  std::string out = "{";
  for (size_t k = 0; k < valores.size(); ++k) {
    if (k > 0) out += ',';
    const Ligado& l = *valores[k];
    if (l.nulo) {
      out += "NULL";
      continue;
    }
    switch (l.clase) {
      case Ligado::Clase::kEntero:
        out += std::to_string(l.entero);
        break;
      case Ligado::Clase::kDoble: {
        char buf[64];
        // Without a format, to_chars writes the shortest text that reads back as the same double.
        auto r = std::to_chars(buf, buf + sizeof buf, l.doble);
        out.append(buf, r.ptr);
        break;
      }
      case Ligado::Clase::kTexto:
        // Texts are always quoted, so a text "NULL" stays a string and only a null value becomes
        // the bare NULL.
        out += '"';
        for (char c : l.texto) {
          if (c == '"' || c == '\\') out += '\\';
          out += c;
        }
        out += '"';
        break;
    }
  }
  out += '}';
  return out;
}

Ligado Dialecto::Ligar(const Value& v) const {
  Ligado l;
  const bool sqlite = motor_ == Motor::kSqlite;
  const bool sqlserver = motor_ == Motor::kSqlServer;
  if (std::holds_alternative<std::monostate>(v)) {
    l.nulo = true;
  } else if (auto* i = std::get_if<int64_t>(&v)) {
    l.clase = Ligado::Clase::kEntero;
    l.entero = *i;
  } else if (auto* b = std::get_if<bool>(&v)) {
    l.clase = Ligado::Clase::kEntero;  // flags are 0/1 integers in both engines
    l.entero = *b ? 1 : 0;
  } else if (auto* d = std::get_if<double>(&v)) {
    l.clase = Ligado::Clase::kDoble;
    l.doble = *d;
  } else if (auto* c = std::get_if<util::Currency>(&v)) {
    // PostgreSQL and SQL Server keep money exact as numeric (the text
    // converts without rounding); SQLite has only doubles.
    if (sqlite) {
      l.clase = Ligado::Clase::kDoble;
      l.doble = c->ToDouble();
    } else {
      // clase keeps its default kTexto, so the amount travels as its exact text.
      l.texto = c->ToText();
    }
  } else if (auto* dt = std::get_if<util::DateTime>(&v)) {
    l.texto = TextoFechaHora(*dt);
    // SQL Server reads "yyyy-mm-dd hh:nn:ss" by the session's language
    // (day before month in some); the ISO form with a "T" it reads alike in
    // every language.
    if (sqlserver) l.texto[10] = 'T';
  } else if (auto* s = std::get_if<std::string>(&v)) {
    l.texto = *s;
  }
  // From here on every non-null PostgreSQL value is text: the integer 42 becomes "42", and doubles
  // take TextoDoble's form.
  if (!sqlite && !sqlserver && !l.nulo && l.clase != Ligado::Clase::kTexto) {
    // The PostgreSQL client sends every value as text and lets the server
    // infer its type from the statement.
    l.texto = l.clase == Ligado::Clase::kEntero ? std::to_string(l.entero) : TextoDoble(l.doble);
    l.clase = Ligado::Clase::kTexto;
  }
  return l;
}

// Only the current schema is searched, so a table of that name in another schema does not count.
const char* Dialecto::ConsultaTablaExiste() const {
  switch (motor_) {
    case Motor::kSqlite:
      return "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :tabla";
    case Motor::kSqlServer:
      return "SELECT 1 FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = SCHEMA_NAME() "
             "AND TABLE_NAME = :tabla";
    case Motor::kPostgresql:
      break;
  }
  return "SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
         "AND table_name = :tabla";
}

std::vector<std::string> LotesSqlServer(std::string_view script) {
  // Starts with one empty batch so the lines before the first GO have one to join.
  std::vector<std::string> lotes(1);
  size_t i = 0;
  while (i < script.size()) {
    size_t fin = script.find('\n', i);
    if (fin == std::string_view::npos) fin = script.size();
    const std::string_view linea = script.substr(i, fin - i);
    // "A\nGO\n\nGO\nB" yields "A\n" and "B\n"; the blank middle batch is dropped below.
    if (util::ToLowerAscii(util::Trim(linea)) == "go") {
      lotes.emplace_back();
    } else {
      lotes.back() += linea;
      lotes.back() += '\n';
    }
    i = fin + 1;
  }
  std::vector<std::string> out;
  for (auto& l : lotes) {
    if (!util::Trim(l).empty()) out.push_back(std::move(l));
  }
  return out;
}

std::string TextoFechaHora(const util::DateTime& dt) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day,
                dt.hour, dt.minute, dt.second);
  return buf;
}

std::string TextoDoble(double d) {
  std::string s = util::FormatoDouble(d, std::chars_format::general, 15);
  // When the general form needs an exponent, the fixed form is written instead: 1e20 becomes
  // "100000000000000000000".
  if (s.find_first_of("eE") != std::string::npos) {
    // Room for the widest fixed form of any finite double, a few hundred characters.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    s.assign(buf, r.ptr);
  }
  // Negative zero would print "-0"; it is written as "0".
  if (s == "-0") s = "0";
  return s;
}

}  // namespace zorbel::db
