#include "facturacion/detalles.h"

#include <string>
#include <vector>

#include "facturacion/contabilidad.h"
#include "facturacion/registros.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

using util::Currency;

// The checks of line `row`: "" when it passes, else why not.
std::string RevisarLinea(const RunState& s, const LineaFactura& linea, int row) {
  const ImportesLinea& imp = linea.importes;
  const Currency cero;
  // A global invoice's notes are no products (PonerNotaGlobal).
  // Nor is the amount of a credit note (PrepararNota).
  if (linea.IDProducto <= 0 && s.global.Periodicidad.empty() &&
      !(s.constantes.TipoComprobante == "Egreso" && util::Trim(linea.Clave).empty())) {
    const std::string clave = util::Trim(linea.Clave);
    // A key was given but no product has it: name the key.
    return clave.empty() ? "No está seleccionado el producto. Fila: " + std::to_string(row) + ". "
                         : "No existe el producto con la clave \"" + clave +
                               "\". Fila: " + std::to_string(row) + ". ";
  }
  if (linea.IDCuentaVentas <= 0) {
    return "No está seleccionada la subcuenta de ventas. Fila: " + std::to_string(row) + ". ";
  }
  if (imp.Total <= cero) return {};
  // A product's profile may say it has no IVA: not an object of tax (01,
  // 03, 04), exempt, or at 0 %.
  const PerfilImpuestos& perfil = linea.perfil;
  const std::string objeto = util::Trim(perfil.ObjetoImp);
  const bool sin_iva = (!objeto.empty() && objeto != "02") || perfil.IVAExento ||
                       (perfil.TasaIVA && *perfil.TasaIVA == util::Decimal());
  if (s.cliente.RFCCliente == s.constantes.RFCExtranjero) {
    if (imp.IVA > cero) return "Este producto debe estar exento de IVA, verifique. ";
  } else if (!sin_iva && imp.IVA <= cero) {
    return "Este producto debe tener IVA, verifique. ";
  }
  // Each tax the line carries is posted to its own account.
  if (imp.IVA > cero && s.catalogos.IDCuentaIVA <= 0) {
    return "No está seleccionada la subcuenta de IVA, verifique. ";
  }
  if (imp.IEPS > cero && s.catalogos.IDCuentaIEPS <= 0) {
    return "No está seleccionada la subcuenta de IEPS, verifique. ";
  }
  if (imp.RetIVA > cero && s.catalogos.IDCuentaRetIVA <= 0) {
    return "No está seleccionada la subcuenta de IVA retenido, verifique. ";
  }
  if (imp.RetISR > cero && s.catalogos.IDCuentaRetISR <= 0) {
    return "No está seleccionada la subcuenta de ISR retenido, verifique. ";
  }
  return {};
}

}  // namespace

Resultado GuardarDetalles(db::Database& bd, const RunState& s, const Comprobante& c) {
  // The lines up to the first whose checks fail.
  std::string revision;
  size_t revisadas = 0;
  for (; revisadas < s.lineas.size(); ++revisadas) {
    revision = RevisarLinea(s, s.lineas[revisadas], static_cast<int>(revisadas) + 1);
    if (!revision.empty()) break;
  }
  // Their records together, then the postings of those stored before the
  // first refused, together: a few statements whatever the lines.
  std::vector<LlamadaProcedimiento> registros;
  for (size_t i = 0; i < revisadas; ++i) {
    registros.push_back(LlamadaAltaFacturaDetalle(c, c.conceptos[i]));
  }
  const std::vector<Resultado> d = LlamarVarias(bd, registros);
  std::vector<const ConceptoCfdi*> guardados;
  while (guardados.size() < revisadas && d[guardados.size()].ok()) {
    guardados.push_back(&c.conceptos[guardados.size()]);
  }
  const std::vector<Resultado> abonos = AbonosDetalles(bd, c, guardados);
  std::string dicho;  // what the lines whose postings failed said, in order
  bool fallo_abonos = false;
  for (const Resultado& a : abonos) {
    if (!a.ok()) {
      fallo_abonos = true;
      dicho += a.mensaje;
    }
  }
  if (guardados.size() < revisadas) {
    const Resultado& rechazado = d[guardados.size()];
    return Resultado{rechazado.codigo, dicho + rechazado.mensaje};
  }
  if (revisadas < s.lineas.size()) return Resultado{0, dicho + revision};
  return Resultado{fallo_abonos ? 0 : 1, dicho};
}

}  // namespace zorbel::facturacion
