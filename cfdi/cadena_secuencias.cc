#include "cfdi/cadena_secuencias.h"

#include <string>

namespace zorbel::cfdi::cadena_internal {

namespace {

// The stamp's own transform (TimbreFiscalDigital 1.1).
constexpr std::string_view kTimbre =
    "Version* UUID* FechaTimbrado* RfcProvCertif* Leyenda~ SelloCFD* NoCertificadoSAT*";

TablaPlantillas Parsea(const PlantillaTexto* textos, size_t n) {
  TablaPlantillas tabla;
  tabla.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    tabla.push_back({textos[i].ns, textos[i].nombre, ParseSecuencia(textos[i].secuencia)});
  }
  return tabla;
}

// Parsed once, on first use.
struct Secuencias {
  Secuencia timbre = ParseSecuencia(kTimbre);
  TablaPlantillas tablas[2] = {Parsea(kPlantillas40, kNumPlantillas40),
                               Parsea(kPlantillas33, kNumPlantillas33)};
};

const Secuencias& Todas() {
  static const Secuencias s;
  return s;
}

}  // namespace

const Secuencia& SecuenciaTimbre() {
  return Todas().timbre;
}
const TablaPlantillas& Tabla(int id) {
  return Todas().tablas[id];
}

const Secuencia* BuscaPlantilla(const TablaPlantillas& tabla, std::string_view ns,
                                std::string_view nombre) {
  for (const Plantilla& p : tabla) {
    if (p.nombre == nombre && p.ns == ns) return &p.secuencia;
  }
  return nullptr;
}

}  // namespace zorbel::cfdi::cadena_internal
