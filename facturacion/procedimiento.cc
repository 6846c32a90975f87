/*
 * Builds typed parameter values for stored-procedure calls, turning a value that cannot be
 * represented into std::monostate (null), and runs calls in their common pattern. Vacios checks
 * the named parameters for null and gathers one "está vacío" message per null one. Llamar returns
 * kParametroVacio without touching the database when any check fails; otherwise DelCodigo turns
 * the procedure's RETURN_VALUE into a Resultado. LlamarVarias applies the same checks call by call
 * and sends the passing calls of one procedure together in a single CallProcedureRows.
 */
#include "facturacion/procedimiento.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <variant>

#include "util/strings.h"

namespace zorbel::facturacion {

db::Value Entero(int32_t v) {
  return static_cast<int64_t>(v);
}

// One leading '+' is skipped because from_chars rejects it, and the rest must parse as an int32 in
// full: " 42 " gives 42 and "+7" gives 7, while "", "+", "42a" or "3000000000" (out of range) give
// null.
db::Value EnteroDeTexto(const std::string& texto) {
  std::string t = util::Trim(texto);
  int32_t v = 0;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (first != last && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (t.empty() || ec != std::errc() || ptr != last) return std::monostate{};
  return static_cast<int64_t>(v);
}

// An empty text is sent as the empty string, never as null.
db::Value Texto(std::string v) {
  return v;
}

db::Value Dinero(util::Currency v) {
  return v;
}

db::Value Doble(double v) {
  if (!std::isfinite(v)) return std::monostate{};
  return v;
}

db::Value Logico(bool v) {
  return v;
}

db::Value FechaHora(const util::DateTime& v) {
  if (!FechaValida(v)) return std::monostate{};
  return v;
}

namespace {

// Uses the Gregorian leap rule, so February has 29 days in 2024 and 2000 but 28 in 1900. The month
// must be 1..12, which FechaValida checks before calling.
int DiasDelMes(int year, int month) {
  static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool bisiesto = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && bisiesto ? 29 : kDias[month - 1];
}

// Reads exactly n decimal digits starting at pos, and any other character fails without writing
// *out. The caller must keep pos + n inside s, as LeerFechaTimbrado does by requiring 19
// characters.
bool Digitos(const std::string& s, size_t pos, size_t n, int* out) {
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

// The default DateTime is the never-set value and is rejected first. After that come the year
// range and the real length of the month (31/04 and 29/02/2023 fail), then a time up to 23:59:59
// with no leap second.
bool FechaValida(const util::DateTime& v) {
  if (v == util::DateTime{}) return false;
  if (v.year < 1 || v.year > 9999 || v.month < 1 || v.month > 12) return false;
  if (v.day < 1 || v.day > DiasDelMes(v.year, v.month)) return false;
  return v.hour >= 0 && v.hour <= 23 && v.minute >= 0 && v.minute <= 59 && v.second >= 0 &&
         v.second <= 59;
}

// "2024-02-29T13:05:09" reads as 29/02/2024 13:05:09. "2023-02-29 13:05:09" has the right form but
// fails FechaValida, and "2024-2-29T13:05:09" fails the length test. *fecha is written only on
// success.
bool LeerFechaTimbrado(const std::string& texto, util::DateTime* fecha) {
  // The "T" is read as the blank between date and time.
  const std::string& s = texto;
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') ||
      s[13] != ':' || s[16] != ':') {
    return false;
  }
  util::DateTime d;
  if (!Digitos(s, 0, 4, &d.year) || !Digitos(s, 5, 2, &d.month) || !Digitos(s, 8, 2, &d.day) ||
      !Digitos(s, 11, 2, &d.hour) || !Digitos(s, 14, 2, &d.minute) ||
      !Digitos(s, 17, 2, &d.second)) {
    return false;
  }
  if (!FechaValida(d)) return false;
  *fecha = d;
  return true;
}

// "2024-01-05 10:00:00.000" and text with a trailing zone still read. Shorter or malformed text
// leaves f at its default, the never-set value.
util::DateTime FechaGuardada(const std::string& texto) {
  util::DateTime f;
  if (texto.size() >= 19) LeerFechaTimbrado(texto.substr(0, 19), &f);
  return f;
}

// strtod stops at the first character it cannot use, so "232.0000" gives 232, and text that starts
// with no number gives 0. The amount passes through a double on its way to Currency.
util::Currency ImporteGuardado(const db::Row& r, const char* col) {
  const std::string t = r.Text(col);
  return t.empty() ? util::Currency() : util::Currency::FromDouble(std::strtod(t.c_str(), nullptr));
}

std::string MensajeVacio(const std::string& nombre) {
  return "El parámetro " + nombre + " está vacío. ";
}

// The first matching entry wins, so for a code listed twice the earlier message is returned.
std::string MensajeDeCodigo(const LlamadaProcedimiento& llamada, int32_t codigo) {
  for (const auto& m : llamada.codigos) {
    if (m.codigo == codigo) return m.mensaje;
  }
  return llamada.desconocido;
}

namespace {

// The "está vacío" result of `llamada`, or a result of code 1 when every
// checked parameter has a value.
Resultado Vacios(const LlamadaProcedimiento& llamada) {
  Resultado r;
  for (const auto& nombre : llamada.verificados) {
    const db::Param* p = nullptr;
    for (const auto& candidato : llamada.parametros) {
      if (candidato.name == nombre) {
        p = &candidato;
        break;
      }
    }
    // A name in verificados listed twice adds its message twice, once per entry.
    if (p == nullptr || std::holds_alternative<std::monostate>(p->value)) {
      r.mensaje += MensajeVacio(nombre);
    }
  }
  if (!util::Trim(r.mensaje).empty()) {
    r.codigo = kParametroVacio;
    return r;
  }
  r.mensaje.clear();
  return r;
}

// A positive code keeps an empty message. Zero or a negative code takes its listed message, or
// desconocido when the code is not listed.
Resultado DelCodigo(const LlamadaProcedimiento& llamada, int32_t codigo) {
  Resultado r;
  r.codigo = codigo;
  if (r.codigo <= 0) r.mensaje = MensajeDeCodigo(llamada, r.codigo);
  return r;
}

}  // namespace

Resultado Llamar(db::Database& bd, const LlamadaProcedimiento& llamada) {
  // The null check runs first, so a refused call never reaches the database.
  if (Resultado r = Vacios(llamada); r.codigo == kParametroVacio) return r;
  return DelCodigo(llamada, bd.CallProcedure(llamada.procedimiento, llamada.parametros));
}

std::vector<Resultado> LlamarVarias(db::Database& bd,
                                    const std::vector<LlamadaProcedimiento>& llamadas) {
  // out holds one result per call in the calls' order, and enviadas maps each sent row back to its
  // call's index.
  std::vector<Resultado> out(llamadas.size());
  std::vector<size_t> enviadas;
  std::vector<db::Params> filas;
  for (size_t i = 0; i < llamadas.size(); ++i) {
    out[i] = Vacios(llamadas[i]);
    if (out[i].codigo == kParametroVacio) continue;
    // Only calls that passed their checks are compared, so a refused call naming another procedure
    // does not throw.
    if (!filas.empty() && llamadas[i].procedimiento != llamadas[enviadas.front()].procedimiento) {
      throw db::DbError("Llamadas a procedimientos distintos en un mismo envío.");
    }
    enviadas.push_back(i);
    filas.push_back(llamadas[i].parametros);
  }
  // When every call was refused, nothing is sent.
  if (filas.empty()) return out;
  const std::vector<int32_t> codigos =
      bd.CallProcedureRows(llamadas[enviadas.front()].procedimiento, filas);
  // Codes are paired with rows by position, so a count that differs cannot be matched to the calls
  // and raises an error instead.
  if (codigos.size() != filas.size()) {
    throw db::DbError("El procedimiento " + llamadas[enviadas.front()].procedimiento +
                      " no devolvió un RETURN_VALUE por llamada.");
  }
  for (size_t k = 0; k < enviadas.size(); ++k) {
    out[enviadas[k]] = DelCodigo(llamadas[enviadas[k]], codigos[k]);
  }
  return out;
}

}  // namespace zorbel::facturacion
