#include "db/procedimientos.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/strings.h"

namespace zorbel::db {

namespace {

bool IgualSinCaso(std::string_view a, std::string_view b) {
  return util::EqualsIgnoreCaseAscii(a, b);
}

const char* NombreTipo(Tipo t) {
  switch (t) {
    case Tipo::kEntero:
      return "entero";
    case Tipo::kTexto:
      return "texto";
    case Tipo::kMoneda:
      return "moneda";
    case Tipo::kDoble:
      return "doble";
    case Tipo::kFechaHora:
      return "fecha y hora";
    case Tipo::kLogico:
      return "lógico";
  }
  return "?";
}

// Numbers given as text (as an engine would accept them).
std::optional<double> NumeroDeTexto(const std::string& s) {
  std::string t = util::Trim(s);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return d;
}

std::optional<double> ComoNumero(const Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  if (auto* c = std::get_if<util::Currency>(&v)) return c->ToDouble();
  if (auto* s = std::get_if<std::string>(&v)) return NumeroDeTexto(*s);
  return std::nullopt;
}

// "yyyy-mm-dd hh:nn:ss" or "yyyy-mm-ddThh:nn:ss" (the stamp's form).
std::optional<Value> FechaDeTexto(const std::string& s) {
  util::DateTime dt;
  char sep = 0;
  int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &dt.year, &dt.month, &dt.day, &sep,
                      &dt.hour, &dt.minute, &dt.second);
  if (n != 7 || (sep != ' ' && sep != 'T') || dt.month < 1 || dt.month > 12 || dt.day < 1 ||
      dt.day > 31 || dt.hour > 23 || dt.minute > 59 || dt.second > 59) {
    return std::nullopt;
  }
  return dt;
}

std::optional<Value> Convertir(const Value& v, Tipo tipo) {
  if (std::holds_alternative<std::monostate>(v)) return v;
  switch (tipo) {
    case Tipo::kEntero: {
      if (auto* i = std::get_if<int64_t>(&v)) return *i;
      auto n = ComoNumero(v);
      if (!n || std::nearbyint(*n) != *n) return std::nullopt;
      return static_cast<int64_t>(*n);
    }
    case Tipo::kMoneda: {
      if (auto* c = std::get_if<util::Currency>(&v)) return *c;
      if (auto* i = std::get_if<int64_t>(&v)) return util::Currency::FromInt(*i);
      auto n = ComoNumero(v);
      if (!n) return std::nullopt;
      return util::Currency::FromDouble(*n);
    }
    case Tipo::kDoble: {
      auto n = ComoNumero(v);
      if (!n) return std::nullopt;
      return *n;
    }
    case Tipo::kLogico: {
      if (auto* b = std::get_if<bool>(&v)) return *b;
      auto n = ComoNumero(v);
      if (!n) return std::nullopt;
      return *n != 0;
    }
    case Tipo::kFechaHora:
      if (std::holds_alternative<util::DateTime>(v)) return v;
      if (auto* s = std::get_if<std::string>(&v)) return FechaDeTexto(*s);
      return std::nullopt;
    case Tipo::kTexto:
      if (std::holds_alternative<std::string>(v)) return v;
      if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

const std::vector<Procedimiento>& Procedimientos() {
  static const std::vector<Procedimiento> kTabla = {
#include "db/procedimientos_tabla.inc"
  };
  return kTabla;
}

const Procedimiento* BuscarProcedimiento(std::string_view nombre) {
  for (const auto& p : Procedimientos()) {
    if (IgualSinCaso(p.nombre, nombre)) return &p;
  }
  return nullptr;
}

std::string ColumnaDeParametro(std::string_view parametro) {
  if (!parametro.empty() && (parametro[0] == 'p' || parametro[0] == 'P'))
    parametro.remove_prefix(1);
  return util::ToLowerAscii(parametro);
}

Argumentos::Argumentos(const Procedimiento& proc, const Params& params) : proc_(proc) {
  for (const auto& p : params) {
    bool declarado = false;
    for (const auto& d : proc.parametros) declarado = declarado || IgualSinCaso(d.nombre, p.name);
    if (!declarado) {
      throw DbError("El procedimiento " + std::string(proc.nombre) + " no tiene el parámetro " +
                    p.name + ".");
    }
  }
  valores_.reserve(proc.parametros.size());
  for (const auto& d : proc.parametros) {
    const Param* dado = nullptr;
    for (const auto& p : params) {
      if (IgualSinCaso(d.nombre, p.name)) dado = &p;
    }
    if (dado == nullptr) {
      throw DbError("Falta el parámetro " + std::string(d.nombre) + " del procedimiento " +
                    proc.nombre + ".");
    }
    auto v = Convertir(dado->value, d.tipo);
    if (!v) {
      throw DbError("El parámetro " + std::string(d.nombre) + " del procedimiento " + proc.nombre +
                    " no es de tipo " + NombreTipo(d.tipo) + ".");
    }
    valores_.push_back(std::move(*v));
  }
}

const Value& Argumentos::Get(std::string_view nombre) const {
  for (size_t i = 0; i < proc_.parametros.size(); ++i) {
    if (IgualSinCaso(proc_.parametros[i].nombre, nombre)) return valores_[i];
  }
  throw DbError("El procedimiento " + std::string(proc_.nombre) + " no tiene el parámetro " +
                std::string(nombre) + ".");
}

bool Argumentos::IsNull(std::string_view nombre) const {
  return std::holds_alternative<std::monostate>(Get(nombre));
}

int64_t Argumentos::Int(std::string_view nombre) const {
  const Value& v = Get(nombre);
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return 0;
}

std::string Argumentos::Text(std::string_view nombre) const {
  const Value& v = Get(nombre);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return "";
}

util::Currency Argumentos::Money(std::string_view nombre) const {
  const Value& v = Get(nombre);
  if (auto* c = std::get_if<util::Currency>(&v)) return *c;
  return {};
}

}  // namespace zorbel::db
