#pragma once
// The SAT's CFDI 4.0 catalogues (c_Moneda, c_UsoCFDI, c_TasaOCuota, ...),
// read once per process from the copies carried in the program, with their
// validity dates.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorbel::sat {

// Lets the tables be searched with a std::string_view, without a copy.
struct HashTexto {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <typename V>
using MapaTexto = std::unordered_map<std::string, V, HashTexto, std::equal_to<>>;

namespace datos {
struct CatalogoCompilado;
}

// One row of a catalogue: its values by column, texts as the SAT writes them.
class Fila {
 public:
  Fila(const datos::CatalogoCompilado* tabla, size_t fila) : tabla_(tabla), fila_(fila) {}
  // The value of the column; empty when the column does not exist.
  std::string_view operator[](std::string_view columna) const;
  // The column read as a flag ("1" true; "" or "0" false).
  bool Marca(std::string_view columna) const { return (*this)[columna] == "1"; }
  // True when the row is in force on `fecha` ("yyyy-mm-dd" or a CFDI Fecha):
  // vigencia_desde <= fecha and, when vigencia_hasta is set, fecha <= it.
  bool VigenteEn(std::string_view fecha) const;

 private:
  const datos::CatalogoCompilado* tabla_;
  size_t fila_;
};

class Tabla {
 public:
  // Every row, in the SAT's order.
  const std::vector<Fila>& Filas() const;
  // The row whose first column is `clave`; null when there is none.
  const Fila* Buscar(std::string_view clave) const;
  // The same, null too when the row is not in force on `fecha`.
  const Fila* Vigente(std::string_view clave, std::string_view fecha) const;

 private:
  friend class Catalogos;
  const datos::CatalogoCompilado* datos_ = nullptr;
  // The rows are made the first time the table is read (thread-safe): a run
  // holds only those of the catalogues it looks at.
  mutable std::once_flag filas_hechas_;
  mutable std::vector<Fila> filas_;
};

class Catalogos {
 public:
  // The catalogues compiled into the program (sat/generar_catalogos.py
  // writes them from data/sat/catalogos at build time): nothing is read or
  // parsed at run time.
  static const Catalogos& Sat();

  // The table named like its file ("cfdi_40_monedas"); an empty table when
  // there is none.
  const Tabla& operator[](std::string_view nombre) const;

 private:
  std::deque<Tabla> tablas_;  // in the order of datos::kCatalogos
};

}  // namespace zorbel::sat
