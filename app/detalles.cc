#include "app/detalles.h"

#include <string>

#include "app/contabilidad.h"
#include "app/registros.h"
#include "util/strings.h"

namespace zorbel::app {

namespace {

using util::Currency;

// The checks of line `row`.
bool RevisarLinea(RunState& s, const LineaFactura& linea, int row) {
  const ImportesLinea& imp = linea.importes;
  const Currency cero;
  if (linea.IDProducto <= 0) {
    const std::string clave = util::Trim(linea.Clave);
    // A key was given but no product has it: name the key.
    s.Agregar(clave.empty()
                  ? "No está seleccionado el producto. Fila: " + std::to_string(row) + ". "
                  : "No existe el producto con la clave \"" + clave +
                        "\". Fila: " + std::to_string(row) + ". ");
    return false;
  }
  if (linea.IDCuentaVentas <= 0) {
    s.Agregar("No está seleccionada la subcuenta de ventas. Fila: " + std::to_string(row) + ". ");
    return false;
  }
  if (imp.Total <= cero) return true;
  if (s.cliente.RFCCliente == s.constantes.RFCExtranjero) {
    if (imp.IVA > cero) {
      s.Agregar("Este producto debe estar exento de IVA, verifique. ");
      return false;
    }
    return true;
  }
  if (imp.IVA <= cero) {
    s.Agregar("Este producto debe tener IVA, verifique. ");
    return false;
  }
  if (s.catalogos.IDCuentaIVA <= 0) {
    s.Agregar("No está seleccionada la subcuenta de IVA, verifique. ");
    return false;
  }
  return true;
}

}  // namespace

bool GuardarDetalles(db::Database& bd, Corrida& c) {
  auto& s = c.estado;
  auto& mensajes = s.control.Mensajes;
  // What earlier lines said: the wrappers of a later line clear Mensajes.
  std::string previos = std::move(mensajes);
  mensajes.clear();
  auto terminar = [&](bool ok) {
    mensajes = previos + mensajes;
    return ok;
  };

  for (size_t i = 0; i < s.lineas.size(); ++i) {
    const LineaFactura& linea = s.lineas[i];
    if (!RevisarLinea(s, linea, static_cast<int>(i) + 1)) return terminar(false);
    if (AltaFacturaDetalle(bd, s, linea) <= 0) return terminar(false);

    const bool fallo_antes = s.control.HayError;
    s.control.HayError = false;
    AbonosDetalle(bd, s, linea);
    if (s.control.HayError) previos += mensajes;
    mensajes.clear();
    s.control.HayError = s.control.HayError || fallo_antes;
  }
  return terminar(!s.control.HayError);
}

}  // namespace zorbel::app
