#include "facturacion/contabilidad.h"

#include <limits>

#include "db/consultas.h"
#include "facturacion/comprobante_corrida.h"
#include "facturacion/registros.h"

namespace zorbel::facturacion {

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

LlamadaProcedimiento LlamadaAltaContabilidad(const PolizaCfdi& k, const Asiento& a) {
  LlamadaProcedimiento l;
  l.procedimiento = "stpAltaContabilidad;1";
  l.Poner("pIDEmpresa", Entero(k.IDEmpresa));
  l.Poner("pNumMovimiento", Entero(k.NumMovimiento));
  l.Poner("pTipoMovimiento", Texto(a.TipoMovimiento));
  l.Poner("pIDCuentaContable", Entero(a.IDCuentaContable));
  l.Poner("pImporte", Dinero(a.Importe));
  l.Poner("pIDDocumento", Entero(k.IDFactura));
  l.Poner("pDocumento", Texto("Fac"));
  l.Poner("pIDDocumentoRef", Entero(0));
  l.Poner("pDocumentoRef", Texto(""));
  l.Poner("pTipoPoliza", Texto(k.TipoPoliza));
  l.Poner("pNumPoliza", Entero(k.NumPoliza));
  l.Poner("pFecha", FechaHora(k.FechaFactura));
  l.Poner("pEjercicio", Entero(k.Ejercicio));
  l.Poner("pMes", Entero(k.Mes));
  l.Poner("pIDRFC", Entero(k.IDRFC));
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
  l.Poner("pUsuario", Texto(k.Usuario));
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
  return Llamar(bd, LlamadaAltaContabilidad(PolizaDeLaCorrida(s), a));
}

Resultado AltaCargoCliente(db::Database& bd, const Comprobante& c) {
  const Asiento cargo{"Cargo", c.registro.IDCuentaCliente, c.Total, {}, {}};
  return Llamar(bd, LlamadaAltaContabilidad(c.registro.poliza, cargo));
}

Resultado AbonosDetalle(db::Database& bd, const Comprobante& c, const ConceptoCfdi& concepto) {
  const RegistroConcepto& r = concepto.registro;
  const RegistroComprobante& f = c.registro;
  Asiento ventas{"Abono", r.IDCuentaVentas, r.Subtotal, r.PorcentajeIVA, f.TipoCambio};
  Resultado res = Llamar(bd, LlamadaAltaContabilidad(f.poliza, ventas));
  if (!res.ok()) {
    res.mensaje += "No se guardó el movimiento de abono a la subcuenta de ventas. ";
    return res;
  }
  if (r.IVA > util::Currency{}) {
    Asiento iva{"Abono", f.IDCuentaIVA, r.IVA, {}, f.TipoCambio};
    res = Llamar(bd, LlamadaAltaContabilidad(f.poliza, iva));
    if (!res.ok()) {
      res.mensaje += "No se guardó el movimiento de abono al iva. ";
      return res;
    }
  }
  ActualizarNumLog(bd, f.IDFactura, 3);
  return Resultado{};
}

}  // namespace zorbel::facturacion
