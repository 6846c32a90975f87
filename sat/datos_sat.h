#pragma once
// The SAT's files carried inside the program (generated from data/sat/):
// the schemas by their path under data/sat/xsd (at configure time), and the
// catalogues as ready tables (sat/generar_catalogos.py, at build time).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zorbel::sat::datos {

struct ArchivoIncrustado {
  std::string_view ruta;  // "cfdv40.xsd", "catalogos/catPagos.xsd"
  std::string_view texto;
};

// One catalogue: its column names, its values row after row (each row as
// wide as `columnas`, a missing value empty), and the indexes of its rows
// sorted by their key (the first column; the first row of a repeated key).
struct CatalogoCompilado {
  std::string_view nombre;  // "cfdi_40_monedas"
  std::span<const std::string_view> columnas;
  std::span<const std::string_view> valores;
  std::span<const uint32_t> orden;
};

extern const ArchivoIncrustado kEsquemas[];
extern const size_t kNumEsquemas;
extern const CatalogoCompilado kCatalogos[];  // sorted by name
extern const size_t kNumCatalogos;

}  // namespace zorbel::sat::datos
