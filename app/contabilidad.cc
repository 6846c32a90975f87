#include "app/contabilidad.h"

#include <limits>

#include "app/registros.h"
#include "db/consultas.h"

namespace zorbel::app {

int32_t SiguienteMovimiento(db::Database& bd) {
  std::optional<db::Row> fila = bd.QueryOne(db::sql::kUltimoMovimiento);
  if (!fila || fila->IsNull("nummovimiento")) return 1;
  int32_t ultimo = fila->StrictInt("nummovimiento");
  if (ultimo == 0) return 1;
  if (ultimo == std::numeric_limits<int32_t>::max()) {
    throw db::DbError("Se agotó la numeración de movimientos de contabilidad");
  }
  return ultimo + 1;
}

LlamadaProcedimiento LlamadaAltaContabilidad(const RunState& s, const Asiento& a) {
  const auto& k = s.contabilidad;
  LlamadaProcedimiento l;
  l.procedimiento = "stpAltaContabilidad;1";
  l.Poner("pIDEmpresa", Entero(s.empresa.IDEmpresa));
  l.Poner("pNumMovimiento", Entero(k.NumMovimiento));
  l.Poner("pTipoMovimiento", Texto(a.TipoMovimiento));
  l.Poner("pIDCuentaContable", Entero(a.IDCuentaContable));
  l.Poner("pImporte", Dinero(a.Importe));
  l.Poner("pIDDocumento", Entero(s.factura.IDFactura));
  l.Poner("pDocumento", Texto("Fac"));
  l.Poner("pIDDocumentoRef", Entero(0));
  l.Poner("pDocumentoRef", Texto(""));
  l.Poner("pTipoPoliza", Texto(k.TipoPoliza));
  l.Poner("pNumPoliza", Entero(k.NumPoliza));
  l.Poner("pFecha", FechaHora(s.factura.FechaFactura));
  l.Poner("pEjercicio", Entero(k.Ejercicio));
  l.Poner("pMes", Entero(k.Mes));
  l.Poner("pIDRFC", Entero(s.cliente.IDRFC));
  l.Poner("pDescripcion", Texto(k.DescripcionPoliza));
  l.Poner("pPorcIVA", Dinero(a.PorcIVA));
  l.Poner("pEsExenta", Logico(false));
  l.Poner("pNumDocumento", Texto(""));
  l.Poner("pNumDocumentoRef", Texto(""));
  l.Poner("pIDPoliza", Entero(0));
  l.Poner("pIDPolizaDet", Entero(0));
  l.Poner("pIDPolizaDoc", Entero(0));
  l.Poner("pReferencia", Texto(""));
  l.Poner("pTipoCambio", Dinero(a.TipoCambio));
  l.Poner("pDocumentoDet", Texto(""));
  l.Poner("pIDDocumentoDet", Entero(0));
  l.Poner("pIDDocumentoRef2", Entero(0), Verificar::no);
  l.Poner("pDocumentoRef2", Texto(""));
  l.verificados.push_back("pIDDocumentoRef2");
  l.Poner("pUsuario", Texto(s.control.Usuario));
  l.codigos = {
      {-400, "El parámetro pIDCuentaContable debe ser mayor a 0 (cero). "},
      {-401, "El parámetro pImporte debe ser mayor a 0 (cero). "},
      {-402, "El parámetro pTipoMovimiento no debe estar vacío. "},
      {-403, "El parámetro pNumMovimiento debe ser mayor a 0 (cero). "},
      {-404, "No se pudo registrar el movimiento de contabilidad en la BD. "},
  };
  l.desconocido = "Error desconocido. No se registró correctamente el movimiento. ";
  return l;
}

Resultado AltaContabilidad(db::Database& bd, const RunState& s, const Asiento& a) {
  return Llamar(bd, LlamadaAltaContabilidad(s, a));
}

Resultado AltaCargoCliente(db::Database& bd, const RunState& s) {
  Asiento cargo{"Cargo", s.cliente.IDCuentaCliente, s.importes.Total, {}, {}};
  return AltaContabilidad(bd, s, cargo);
}

Resultado AbonosDetalle(db::Database& bd, const RunState& s, const LineaFactura& linea) {
  const auto& imp = linea.importes;
  Asiento ventas{"Abono", linea.IDCuentaVentas, imp.Subtotal, s.catalogos.PorcentajeIVA,
                 s.constantes.TipoCambio};
  Resultado r = Llamar(bd, LlamadaAltaContabilidad(s, ventas));
  if (!r.ok()) {
    r.mensaje += "No se guardó el movimiento de abono a la subcuenta de ventas. ";
    return r;
  }
  if (imp.IVA > util::Currency{}) {
    Asiento iva{"Abono", s.catalogos.IDCuentaIVA, imp.IVA, {}, s.constantes.TipoCambio};
    r = Llamar(bd, LlamadaAltaContabilidad(s, iva));
    if (!r.ok()) {
      r.mensaje += "No se guardó el movimiento de abono al iva. ";
      return r;
    }
  }
  ActualizarNumLog(bd, s, 3);
  return Resultado{};
}

}  // namespace zorbel::app
