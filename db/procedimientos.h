#pragma once
// The stored procedures of the administrative database: each one's name
// ("stpAltaFacturaMaestro;1") and every parameter it declares with its type.
// Both engines take the same parameters; a call that names a parameter the
// procedure does not declare, or leaves one out, is refused before it runs.

#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace zorbel::db {

enum class Tipo { kEntero, kTexto, kMoneda, kDoble, kFechaHora, kLogico };

struct ParametroDeclarado {
  const char* nombre;  // "pIDFactura"
  Tipo tipo;
};

struct Procedimiento {
  const char* nombre;  // "stpAltaFacturaMaestro;1"
  std::vector<ParametroDeclarado> parametros;
};

// Every procedure of the database, in a fixed order.
const std::vector<Procedimiento>& Procedimientos();

// The procedure called `nombre` (matched without regard to case), or null.
const Procedimiento* BuscarProcedimiento(std::string_view nombre);

// The arguments of one call, checked against the declaration and converted to
// the declared types (integers to int64_t, money to util::Currency, doubles,
// date-times, booleans, texts; null stays null).
class Argumentos {
 public:
  // Raises DbError when a parameter is not declared, is missing, or holds a
  // value that cannot become the declared type.
  Argumentos(const Procedimiento& proc, const Params& params);

  const Procedimiento& procedimiento() const { return proc_; }
  // In declaration order.
  const std::vector<Value>& valores() const { return valores_; }
  const Value& Get(std::string_view nombre) const;

  bool IsNull(std::string_view nombre) const;
  // Null reads as 0, empty, zero money or false.
  int64_t Int(std::string_view nombre) const;
  std::string Text(std::string_view nombre) const;
  util::Currency Money(std::string_view nombre) const;

 private:
  const Procedimiento& proc_;
  std::vector<Value> valores_;
};

// The table column a parameter fills: its name without the leading "p", in
// lower case ("pIDFactura" -> "idfactura").
std::string ColumnaDeParametro(std::string_view parametro);

}  // namespace zorbel::db
