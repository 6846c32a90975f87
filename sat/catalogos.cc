/*
 * Gives read access to the catalogues compiled into the program. Sat builds one Tabla per entry of
 * datos::kCatalogos, and operator[] finds a table by binary search over the names. Buscar finds a
 * row by binary search over the table's sorted index orden. A Fila is only a table pointer and a
 * row number, and it reads each value by scanning the column names.
 */
#include "sat/catalogos.h"

#include <algorithm>

#include "sat/datos_sat.h"

namespace zorbel::sat {

namespace {

// "2022-01-01" against a CFDI date "2022-01-01T10:00:00": by day.
std::string_view Dia(std::string_view fecha) {
  // Cuts a CFDI date-time to its yyyy-mm-dd day, so comparing the text orders by day; a shorter
  // text is kept whole.
  return fecha.substr(0, 10);
}

std::string_view Clave(const datos::CatalogoCompilado& t, uint32_t fila) {
  return t.Valor(fila, 0);
}

}  // namespace

std::string_view Fila::operator[](std::string_view columna) const {
  for (size_t i = 0; i < tabla_->ancho; ++i) {
    if (tabla_->Columna(i) == columna) return tabla_->Valor(fila_, i);
  }
  return {};
}

bool Fila::VigenteEn(std::string_view fecha) const {
  const std::string_view desde = (*this)["vigencia_desde"];
  const std::string_view hasta = (*this)["vigencia_hasta"];
  const std::string_view dia = Dia(fecha);
  // An empty bound leaves that side open. With vigencia_desde "2022-01-01", the date
  // "2021-12-31T23:59:59" cuts to an earlier day and is rejected.
  if (!desde.empty() && dia < desde) return false;
  if (!hasta.empty() && dia > hasta) return false;
  return true;
}

const std::vector<Fila>& Tabla::Filas() const {
  // Under call_once, threads that read at the same time see one finished vector. Pointers returned
  // by Buscar rely on the vector never growing afterwards.
  std::call_once(filas_hechas_, [this] {
    if (datos_ == nullptr) return;
    filas_.reserve(datos_->filas);
    for (size_t f = 0; f < datos_->filas; ++f) filas_.emplace_back(datos_, f);
  });
  return filas_;
}

const Fila* Tabla::Buscar(std::string_view clave) const {
  if (datos_ == nullptr || datos_->ancho == 0) return nullptr;
  const auto& t = *datos_;
  auto it =
      std::lower_bound(t.orden.begin(), t.orden.end(), clave,
                       [&t](uint32_t fila, std::string_view c) { return Clave(t, fila) < c; });
  if (it == t.orden.end() || Clave(t, *it) != clave) return nullptr;
  return &Filas()[*it];
}

const Fila* Tabla::Vigente(std::string_view clave, std::string_view fecha) const {
  const Fila* f = Buscar(clave);
  return f != nullptr && f->VigenteEn(fecha) ? f : nullptr;
}

const Catalogos& Catalogos::Sat() {
  static const Catalogos catalogos = [] {
    Catalogos c;
    for (size_t i = 0; i < datos::kNumCatalogos; ++i) {
      // Tabla holds a once_flag, which cannot be moved; a deque builds each element in place.
      c.tablas_.emplace_back().datos_ = &datos::kCatalogos[i];
    }
    return c;
  }();
  return catalogos;
}

const Tabla& Catalogos::operator[](std::string_view nombre) const {
  static const Tabla vacia;
  const datos::CatalogoCompilado* ini = datos::kCatalogos;
  const datos::CatalogoCompilado* fin = ini + datos::kNumCatalogos;
  auto it = std::lower_bound(
      ini, fin, nombre,
      [](const datos::CatalogoCompilado& t, std::string_view n) { return t.nombre < n; });
  // Unknown names all get one shared empty table, whose lookups return null.
  if (it == fin || it->nombre != nombre) return vacia;
  return tablas_[static_cast<size_t>(it - ini)];
}

}  // namespace zorbel::sat
