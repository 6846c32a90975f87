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
    tabla.push_back({textos[i].ns, textos[i].nombre, SecuenciaDiferida(textos[i].secuencia)});
  }
  return tabla;
}

}  // namespace

const Secuencia& SecuenciaDiferida::Get() const {
  std::call_once(una_vez_, [this] {
    secuencia_ = ParseSecuencia(texto_);
    leida_.store(true, std::memory_order_release);
  });
  return secuencia_;
}

// Each table built once, on first use, its templates parsed as they are
// needed: a run that reads one version parses only that version's templates
// and, of those, only the ones its documents carry.
const Secuencia& SecuenciaTimbre() {
  static const Secuencia timbre = ParseSecuencia(kTimbre);
  return timbre;
}
const TablaPlantillas& Tabla(int id) {
  if (id == kComplemento33) {
    static const TablaPlantillas tabla33 = Parsea(kPlantillas33, kNumPlantillas33);
    return tabla33;
  }
  static const TablaPlantillas tabla40 = Parsea(kPlantillas40, kNumPlantillas40);
  return tabla40;
}

const Secuencia* BuscaPlantilla(const TablaPlantillas& tabla, std::string_view ns,
                                std::string_view nombre) {
  for (const Plantilla& p : tabla) {
    if (p.nombre == nombre && p.ns == ns) return &p.secuencia.Get();
  }
  return nullptr;
}

}  // namespace zorbel::cfdi::cadena_internal
