#pragma once
// The SAT's files carried inside the program (generated at configure time
// from data/sat/): the schemas by their path under data/sat/xsd, and each
// catalogue as its CREATE TABLE text and its INSERT rows.

#include <cstddef>
#include <string_view>

namespace zorbel::sat::datos {

struct ArchivoIncrustado {
  std::string_view ruta;  // "cfdv40.xsd", "catalogos/catPagos.xsd"
  std::string_view texto;
};

struct TablaIncrustada {
  std::string_view nombre;  // "cfdi_40_monedas"
  std::string_view esquema;
  std::string_view filas;
};

extern const ArchivoIncrustado kEsquemas[];
extern const size_t kNumEsquemas;
extern const TablaIncrustada kTablas[];
extern const size_t kNumTablas;

}  // namespace zorbel::sat::datos
