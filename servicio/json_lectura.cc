/*
 * Reads request bodies strictly. LeerCuerpo parses text into a JSON object, and Objeto wraps one
 * object with its path and its allowed fields, refusing any other field when constructed. The
 * accessors fetch a field by kind (text, decimal, integer, child object or list of objects). They
 * treat null as absent and throw PeticionMala with a code and a sentence naming the field by its
 * full path. Objeto keeps only a reference to the JSON, so the parsed body must outlive every
 * Objeto built from it, children included.
 */
#include "servicio/json_lectura.h"

#include <algorithm>
#include <cstdio>

namespace zorbel::servicio {

nlohmann::json LeerCuerpo(const std::string& cuerpo) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(cuerpo);
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte is where the parser stopped, so the sender can find the spot; an empty body also
    // fails here.
    throw PeticionMala("json_invalido", "El cuerpo de la petición no es JSON válido (byte " +
                                            std::to_string(e.byte) + ").");
  }
  if (!j.is_object()) {
    throw PeticionMala("json_invalido", "El cuerpo de la petición debe ser un objeto JSON {...}.");
  }
  return j;
}

Objeto::Objeto(const nlohmann::json& j, std::string ruta,
               std::initializer_list<const char*> conocidos)
    : j_(j), ruta_(std::move(ruta)) {
  if (!j_.is_object()) {
    throw PeticionMala("campo_invalido", "El campo " + ruta_ + " debe ser un objeto {...}.");
  }
  // Checking against conocidos at construction means the accessors never meet an unknown field.
  for (const auto& [nombre, valor] : j_.items()) {
    if (std::none_of(conocidos.begin(), conocidos.end(),
                     [&](const char* c) { return nombre == c; })) {
      throw PeticionMala("campo_desconocido",
                         "El campo " + Nombre(nombre.c_str()) + " no existe en esta petición.");
    }
  }
}

std::string Objeto::Nombre(const char* campo) const {
  return ruta_.empty() ? std::string(campo) : ruta_ + "." + campo;
}

bool Objeto::Tiene(const char* campo) const {
  const auto it = j_.find(campo);
  // A null field counts as absent, the same rule Campo uses.
  return it != j_.end() && !it->is_null();
}

const nlohmann::json* Objeto::Campo(const char* campo, bool requerido) const {
  const auto it = j_.find(campo);
  if (it == j_.end() || it->is_null()) {
    if (requerido) throw PeticionMala("falta_campo", "Falta el campo " + Nombre(campo) + ".");
    return nullptr;
  }
  return &*it;
}

std::optional<std::string> Objeto::Texto(const char* campo, bool requerido) const {
  const nlohmann::json* v = Campo(campo, requerido);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    throw PeticionMala("campo_invalido", "El campo " + Nombre(campo) + " debe ser un texto.");
  }
  return v->get<std::string>();
}

namespace {

bool EsDecimal(const std::string& t, bool con_punto) {
  // Needs at least one digit and allows one point only when con_punto. "1234.50", ".5" and "5."
  // pass; ".", "-1", "1e3" and texts over 40 characters fail.
  if (t.empty() || t.size() > 40) return false;
  bool punto = false, digito = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digito = true;
    } else if (c == '.' && con_punto && !punto) {
      punto = true;
    } else {
      return false;
    }
  }
  return digito;
}

}  // namespace

std::optional<std::string> Objeto::Decimal(const char* campo, bool requerido) const {
  const nlohmann::json* v = Campo(campo, requerido);
  if (!v) return std::nullopt;
  std::string t;
  if (v->is_number_unsigned()) {
    t = std::to_string(v->get<uint64_t>());
  } else if (v->is_number_float()) {
    char texto[64];
    // %.15g keeps 15 significant digits. 1234.5 gives "1234.5", while 1e20 gives "1e+20", which
    // EsDecimal refuses.
    std::snprintf(texto, sizeof texto, "%.15g", v->get<double>());
    t = texto;
  } else if (v->is_string()) {
    t = v->get<std::string>();
  }
  // Negative integers, booleans, arrays and objects leave t empty and are refused here.
  if (!EsDecimal(t, true)) {
    throw PeticionMala("campo_invalido", "El campo " + Nombre(campo) +
                                             " debe ser una cantidad sin signo, como \"1234.50\".");
  }
  return t;
}

std::optional<std::string> Objeto::Entero(const char* campo, bool requerido) const {
  const nlohmann::json* v = Campo(campo, requerido);
  if (!v) return std::nullopt;
  std::string t;
  if (v->is_number_unsigned()) {
    t = std::to_string(v->get<uint64_t>());
  } else if (v->is_string()) {
    t = v->get<std::string>();
  }
  // At most 9 digits, so the largest accepted value is 999999999. Leading zeros such as "007" pass
  // and are returned as sent.
  if (!EsDecimal(t, false) || t.size() > 9) {
    throw PeticionMala("campo_invalido",
                       "El campo " + Nombre(campo) + " debe ser un número entero sin signo.");
  }
  return t;
}

std::optional<Objeto> Objeto::Hijo(const char* campo, std::initializer_list<const char*> conocidos,
                                   bool requerido) const {
  const nlohmann::json* v = Campo(campo, requerido);
  if (!v) return std::nullopt;
  return Objeto(*v, Nombre(campo), conocidos);
}

std::vector<Objeto> Objeto::Lista(const char* campo, std::initializer_list<const char*> conocidos,
                                  bool requerido) const {
  const nlohmann::json* v = Campo(campo, requerido);
  std::vector<Objeto> out;
  if (!v) return out;
  if (!v->is_array()) {
    throw PeticionMala("campo_invalido",
                       "El campo " + Nombre(campo) + " debe ser una lista [...].");
  }
  // An empty list is refused only when required; otherwise it gives an empty vector, like an
  // absent field.
  if (requerido && v->empty()) {
    throw PeticionMala("falta_campo", "El campo " + Nombre(campo) + " no puede ir vacío.");
  }
  for (size_t i = 0; i < v->size(); ++i) {
    // Each element becomes an Objeto named like "lineas[0]". An element that is not an object
    // therefore fails with campo_invalido under that name.
    out.emplace_back((*v)[i], Nombre(campo) + "[" + std::to_string(i) + "]", conocidos);
  }
  return out;
}

}  // namespace zorbel::servicio
