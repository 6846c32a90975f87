#pragma once
// The bodies of the service's requests read strictly: every field known,
// of its type, and amounts, quantities, prices and rates kept as the
// decimal text they were sent as (a JSON string "1234.50", or a number up
// to 15 significant digits). A bad body raises PeticionMala, whose code and
// sentence the 400 answer carries.

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorbel::servicio {

class PeticionMala : public std::runtime_error {
 public:
  PeticionMala(std::string codigo, const std::string& mensaje)
      : std::runtime_error(mensaje), codigo_(std::move(codigo)) {}
  const std::string& codigo() const { return codigo_; }

 private:
  std::string codigo_;
};

// The body as a JSON object; PeticionMala("json_invalido") otherwise.
nlohmann::json LeerCuerpo(const std::string& cuerpo);

// One JSON object of a body, named in the sentences by `ruta` ("lineas[0]").
class Objeto {
 public:
  // `conocidos`: every field the object may hold; any other is refused
  // (campo_desconocido). `ruta` empty: the body itself.
  Objeto(const nlohmann::json& j, std::string ruta, std::initializer_list<const char*> conocidos);

  bool Tiene(const char* campo) const;
  // A text; nothing when absent (or null). falta_campo when required and
  // absent; campo_invalido when not a string.
  std::optional<std::string> Texto(const char* campo, bool requerido = false) const;
  // A decimal as its text: a string of digits with at most one point, or a
  // JSON number; campo_invalido otherwise.
  std::optional<std::string> Decimal(const char* campo, bool requerido = false) const;
  // A whole number (a JSON integer, or a string of digits).
  std::optional<std::string> Entero(const char* campo, bool requerido = false) const;
  // A nested object, or an array of objects (at least one when required).
  std::optional<Objeto> Hijo(const char* campo, std::initializer_list<const char*> conocidos,
                             bool requerido = false) const;
  std::vector<Objeto> Lista(const char* campo, std::initializer_list<const char*> conocidos,
                            bool requerido = false) const;

  // The field's name as the sentences say it ("lineas[0].clave").
  std::string Nombre(const char* campo) const;

 private:
  const nlohmann::json* Campo(const char* campo, bool requerido) const;
  const nlohmann::json& j_;
  std::string ruta_;
};

}  // namespace zorbel::servicio
