/*
 * Validates the run's sealed CFDI 4.0 locally with the given clock and seal checking on and, when
 * validation fails, builds one refusal message that lists every error-severity finding.
 */
#include "facturacion/revision_local.h"

#include <string>
#include <vector>

#include "sat/validacion.h"

namespace zorbel::facturacion {

Resultado RevisarAntesDelPac(const Corrida& c, const util::Clock& reloj) {
  const RunState& e = c.estado;
  // A default Resultado has code 1, so a run of any other version passes unchecked.
  if (e.constantes.Version != "4.0") return {};
  sat::OpcionesValidacion opciones;
  opciones.reloj = &reloj;
  opciones.sello = true;
  const std::vector<sat::Hallazgo> hallazgos = sat::ValidarCfdi40(e.emision.XMLSellado, opciones);
  if (sat::Aprobado(hallazgos)) return {};
  Resultado r{0, "El comprobante " + e.emision.SerieFolio +
                     " no pasó la revisión de las reglas del SAT y no se envió al PAC: "};
  for (const sat::Hallazgo& h : hallazgos) {
    if (h.gravedad != sat::Gravedad::error) continue;
    std::string linea = sat::Linea(h);
    // Makes every finding end in a period before the separating blank, leaving an empty line as it
    // is.
    if (!linea.empty() && linea.back() != '.') linea += '.';
    r.mensaje += linea + " ";
  }
  return r;
}

}  // namespace zorbel::facturacion
