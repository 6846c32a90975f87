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

// One catalogue: its column names and its values row after row (each row
// as wide as the columns, a missing value empty) as texts one after another
// in `texto`, and the indexes of its rows sorted by their key (the first
// column; the first row of a repeated key). Text i runs from limites[i] to
// limites[i + 1]: offsets, not pointers, so that the tables are constant data
// the program's start does not relocate.
struct CatalogoCompilado {
  std::string_view nombre;  // "cfdi_40_monedas"
  const char* texto;
  const uint32_t* limites;  // ancho * (filas + 1) + 1 entries
  size_t ancho;             // columns
  size_t filas;
  std::span<const uint32_t> orden;

  std::string_view Texto(size_t i) const {
    return {texto + limites[i], limites[i + 1] - limites[i]};
  }
  std::string_view Columna(size_t c) const { return Texto(c); }
  std::string_view Valor(size_t fila, size_t c) const { return Texto(ancho * (fila + 1) + c); }
};

extern const ArchivoIncrustado kEsquemas[];
extern const size_t kNumEsquemas;
extern const CatalogoCompilado kCatalogos[];  // sorted by name
extern const size_t kNumCatalogos;

}  // namespace zorbel::sat::datos
