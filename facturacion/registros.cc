/*
 * Builds and runs the stored-procedure calls that record an issued invoice: its header, each line,
 * the stamp, the stored XML, the UUID update, the stamp-use row and the removal of a failed
 * invoice, plus the log-number update. Each Llamada* function only assembles a
 * LlamadaProcedimiento from the run state: parameters in binding order, which of them are
 * null-checked, and the messages of known codes. The matching function without that prefix runs it
 * through Llamar. AltaFacturaXML and EliminarFacturaError call their procedure directly with
 * messages of their own. EliminarFacturaError is the only function here that changes the run
 * state.
 */
#include "facturacion/registros.h"

#include <optional>
#include <variant>

#include "db/consultas.h"
#include "facturacion/comprobante_corrida.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

// Marks a parameter that is bound but not null-checked.
constexpr Verificar kNo = Verificar::no;

// Money parameters taken from the always-zero double percentages.
db::Value DineroDe(double v) {
  // Going through Doble first makes NaN or infinity null instead of a Currency built from it. With
  // 0, the only value passed here, the result is zero money.
  db::Value d = Doble(v);
  if (std::holds_alternative<std::monostate>(d)) return d;
  return Dinero(util::Currency::FromDouble(v));
}

// A quantity of four decimals (the concept's) as money, exactly.
util::Currency MonedaDe(util::Decimal cantidad) {
  // The raw value of a Decimal carries two more decimals than a Currency's, so dropping them is
  // exact for a four-decimal quantity. For example, 2.5 has raw 2500000, and 2500000 / 100 =
  // 25000, which is 2.5000 as money.
  return util::Currency::FromRaw(cantidad.raw() / 100);
}

// The header's withholding percentage: that of the first line that
// withholds the tax (a rate of six decimals is a percentage of four,
// exactly); 0 when none does, as it always was.
db::Value PorcentajeRetenido(const std::vector<LineaFactura>& lineas,
                             std::optional<util::Decimal> PerfilImpuestos::*tasa) {
  for (const LineaFactura& l : lineas) {
    const std::optional<util::Decimal>& t = l.perfil.*tasa;
    // Only a positive rate counts, and lines are scanned in order, so later lines with other rates
    // are ignored. A rate of 0.106667 keeps its raw 106667, read as Currency 10.6667.
    if (t && *t > util::Decimal{}) return Dinero(util::Currency::FromRaw(t->raw()));
  }
  return DineroDe(0);
}

// The invoice's exchange rate to four decimals, the column's (half away
// from zero); for MXN the constants' as it always was.
util::Currency TipoCambioDelRegistro(const RunState& s) {
  const std::optional<util::Decimal>& tc = s.catalogos.TipoCambioMoneda;
  const bool extranjera = !s.catalogos.CveMoneda.empty() && s.catalogos.CveMoneda != "MXN";
  // The constants' rate is used when the currency is empty or MXN, or when the catalog rate is
  // missing, zero or negative.
  if (!extranjera || !tc || *tc <= util::Decimal{}) return s.constantes.TipoCambio;
  // Adding 50 before dividing by 100 rounds the sixth decimal away. 17.123456 has raw 17123456,
  // plus 50 gives 17123506, divided by 100 gives 171235, which is 17.1235. The rate is positive
  // here, so rounding up is rounding away from zero.
  return util::Currency::FromRaw((tc->raw() + 50) / 100);
}

}  // namespace

LlamadaProcedimiento LlamadaAltaFacturaMaestro(const RunState& s,
                                               const std::optional<db::Row>& empresa) {
  const auto& cli = s.cliente;
  const auto& imp = s.importes;
  const auto& cat = s.catalogos;
  const auto& fac = s.factura;
  // Without a company row every company text is empty and its postal code 0. Texts are never null,
  // so a missing row does not stop the call.
  auto texto = [&](const char* col) { return empresa ? empresa->Text(col) : std::string(); };
  const int32_t cp_empresa = empresa ? empresa->IntOr("codigopostal", 0) : 0;
  // A client with IDCliente of 0 or less sends empty texts and zero numbers through tc and ec, so
  // the client's stale fields never reach the header.
  const bool hay_cliente = cli.IDCliente > 0;
  auto tc = [&](const std::string& v) { return Texto(hay_cliente ? v : std::string()); };
  auto ec = [&](int32_t v) { return Entero(hay_cliente ? v : 0); };
  const util::Currency cero;

  LlamadaProcedimiento l;
  l.procedimiento = "stpAltaFacturaMaestro;1";
  l.Poner("pIDEmpresa", Entero(s.empresa.IDEmpresa));
  l.Poner("pRazonSocial", Texto(texto("razonsocial")));
  l.Poner("pRFCEmpresa", Texto(texto("rfcempresa")));
  l.Poner("pDomEmpresa", Texto(texto("calle")));
  l.Poner("pNumExtEmpresa", Texto(texto("numexterior")), kNo);
  l.Poner("pNumIntEmpresa", Texto(texto("numinterior")), kNo);
  l.Poner("pDelEmpresa", Texto(texto("delegacion")), kNo);
  l.Poner("pColEmpresa", Texto(texto("colonia")));
  l.Poner("pCPEmpresa", Entero(cp_empresa));
  l.Poner("pLocalidadEmpresa", Texto(texto("localidad")));
  l.Poner("pEstadoEmpresa", Texto(texto("estado")));
  l.Poner("pIDSucursal", Entero(0));
  l.Poner("pNumSucursal", Entero(0));
  l.Poner("pNomSucursal", Texto(""));
  l.Poner("pDomicilioSuc", Texto(""));
  l.Poner("pColoniaSuc", Texto(""));
  l.Poner("pCPSucursal", Entero(0));
  l.Poner("pLocalidadSuc", Texto(""));
  l.Poner("pEstadoSuc", Texto(""));
  l.Poner("pIDCliente", ec(cli.IDCliente));
  // With a client, a NumCliente that is not a decimal int32 becomes null. The parameter is
  // checked, so the whole header is then refused with kParametroVacio.
  l.Poner("pNumCliente", hay_cliente ? EnteroDeTexto(cli.NumCliente) : Entero(0));
  l.Poner("pNomCliente", tc(cli.NomCliente));
  l.Poner("pRFCCliente", tc(cli.RFCCliente));
  l.Poner("pDomicilioCliente", tc(cli.DomicilioCliente));
  l.Poner("pColoniaCliente", tc(cli.ColoniaCliente));
  l.Poner("pDelCliente", tc(cli.DelegacionCliente), kNo);
  l.Poner("pCPCliente", ec(cli.CPCliente));
  l.Poner("pLocalidadCliente", tc(cli.LocalidadCliente));
  l.Poner("pEstadoCliente", tc(cli.EstadoCliente));
  l.Poner("pIDProveedor", Entero(0));
  l.Poner("pNumProveedor", Entero(0));
  l.Poner("pNomProveedor", Texto(""));
  l.Poner("pRFCProveedor", Texto(""));
  l.Poner("pDomicilioProveedor", Texto(""));
  l.Poner("pColoniaProveedor", Texto(""));
  l.Poner("pCPProveedor", Entero(0));
  l.Poner("pLocalidadProveedor", Texto(""));
  l.Poner("pEstadoProveedor", Texto(""));
  l.Poner("pIDVendedor", Entero(0));
  l.Poner("pNumVendedor", Entero(0));
  l.Poner("pNomVendedor", Texto(""));
  l.Poner("pTipoPago", Texto(cat.DescMetodoPago));
  l.Poner("pTipoFactura", Texto(s.constantes.TipoFactura));
  l.Poner("pPrefijo", Texto(""));
  l.Poner("pNumFactura", Entero(fac.NumFactura));
  l.Poner("pIDMoneda", Entero(s.constantes.IDMoneda));
  // A FechaFactura that was never set, or is not a real date, is null and refuses the header.
  l.Poner("pFechaFactura", FechaHora(fac.FechaFactura));
  l.Poner("pDiasCondPago", Dinero(cero));
  l.Poner("pDiasCondEntrega", Dinero(cero));
  l.Poner("pDiasProntoPago", Dinero(cero));
  l.Poner("pDescprontoPago", Dinero(cero));
  l.Poner("pPorcIVA", Dinero(cat.PorcentajeIVA));
  const util::Currency cero_ret;
  // True when either withheld amount is above zero, whatever the lines' rates.
  l.Poner("pTieneRetenciones", Logico(imp.RetIVA > cero_ret || imp.RetISR > cero_ret));
  l.Poner("pPorcRetIVA", PorcentajeRetenido(s.lineas, &PerfilImpuestos::TasaRetIVA));
  l.Poner("pPorcRetISR", PorcentajeRetenido(s.lineas, &PerfilImpuestos::TasaRetISR));
  l.Poner("pImporte", Dinero(imp.Importe));
  l.Poner("pImporteDescto", Dinero(imp.Descuento));
  l.Poner("pSubtotal", Dinero(imp.Subtotal));
  l.Poner("pIVA", Dinero(imp.IVA));
  l.Poner("pSubtotalAntRet", Dinero(imp.SubtotalAntRet));
  l.Poner("pRetIVA", Dinero(imp.RetIVA));
  l.Poner("pRetISR", Dinero(imp.RetISR));
  l.Poner("pTotalPagar", Dinero(imp.Total));
  l.Poner("pFormaPago", Texto(cat.DescFormaPago), kNo);
  l.Poner("pEstadoRegistro", Texto(fac.EstadoRegistro));
  l.Poner("pTotalPagarLetra", Texto(imp.TotalLetra));
  l.Poner("pIDMonedaPago", Entero(s.constantes.IDMoneda));
  l.Poner("pTipoCambio", Dinero(TipoCambioDelRegistro(s)));
  l.Poner("pFluctuacion", Dinero(cero));
  l.Poner("pClasificacionFac", Texto(s.constantes.ClasificacionFac));
  l.Poner("pCantidadPagada", Dinero(fac.CantidadPagada));
  // The system tests this parameter twice, so its message can appear twice.
  l.verificados.push_back("pCantidadPagada");
  l.Poner("pAjusteCantidad", Dinero(cero), kNo);
  l.Poner("pMermas", Dinero(cero), kNo);
  l.Poner("pFletes", Dinero(cero), kNo);
  l.Poner("pIEPS", Dinero(imp.IEPS));
  l.Poner("pIDFacturaOriginal", Entero(s.sustitucion.IDFactura));
  l.Poner("pIDTipoFac", Entero(cat.IDTipoFac));
  l.Poner("pIDRFC", Entero(cli.IDRFC));
  l.Poner("pIDCuentaContable", Entero(0), kNo);
  l.Poner("pVersion", Texto(s.constantes.Version), kNo);
  l.Poner("pSerie", Texto(s.folio.Serie), kNo);
  // The approval numbers are not checked, so a non-numeric text is sent as null instead of
  // refusing the call.
  l.Poner("pEjAprobacion", EnteroDeTexto(s.folio.EjercicioAprobacion), kNo);
  l.Poner("pNumAprobacion", EnteroDeTexto(s.folio.NumAprobacion), kNo);
  l.Poner("pNumCertificado", Texto(""), kNo);
  l.Poner("pTipoComprobante", Texto(s.folio.TipoComprobante), kNo);
  l.Poner("pSello", Texto(s.emision.Sello), kNo);
  l.Poner("pCertificado", Texto(""), kNo);
  l.Poner("pCadenaOriginal", Texto(s.emision.CadenaOriginal), kNo);
  l.Poner("pEsElectronica", Logico(true), kNo);
  l.Poner("pFormaPagoFac", Texto(cat.DescMetodoPago), kNo);
  l.Poner("pCondPago", Texto(cat.CondicionesPago), kNo);
  l.Poner("pMotivoDescto", Texto(cat.MotivoDescuento), kNo);
  // The payment form's description, as the system sends it (not the method's).
  l.Poner("pMetodoPago", Texto(cat.DescFormaPago), kNo);
  l.Poner("pNumctaPago", Texto(fac.NumCtaPago), kNo);
  l.Poner("pLugarExp", Texto(s.empresa.LugarExpedicion), kNo);
  l.Poner("pUUID", Texto(s.emision.UUID), kNo);
  l.Poner("pObservaciones", Texto(fac.Observaciones));
  l.Poner("pTipoAddenda", Texto(""));
  l.Poner("pUsuario", Texto(s.control.Usuario));
  l.Poner("pIDCatRegimen", Entero(s.empresa.IDCatRegimenFiscal));
  l.Poner("pIDCatUsoCFDI", Entero(cat.IDCatUsoCFDI));
  l.Poner("pIDCatFormaPago", Entero(cat.IDCatFormaPago));
  l.Poner("pIDCatMetodoPago", Entero(cat.IDCatMetodoPago));
  l.Poner("pConfirmacion", Texto(""));
  l.Poner("pResidenciaFiscal", Texto(""));
  l.Poner("pNumRegIDTrib", Entero(0));
  // Marked as related exactly when the run carries a replaced invoice's id, which is also sent as
  // pIDFacturaOriginal.
  l.Poner("pTieneCFDIRel", Logico(s.sustitucion.IDFactura != 0));
  l.Poner("pIDCatTipoRelacion", Entero(s.sustitucion.IDCatTipoRelacion));
  l.Poner("pIDCatExportacion", Entero(cat.IDCatExportacion));
  // Any other non-positive code gets desconocido, and a positive code carries no message.
  l.codigos = {
      {-109, "Debe seleccionar el tipo de moneda. "},
      {-128, "Ya existe ese número de factura de clientes. "},
      {-129, "Ya existe ese número de factura para ese proveedor. "},
      {-130, "No es válido ese tipo de factura. "},
      {-131, "No se pudo insertar el nuevo registro en la tabla [facturas]. "},
      {-132, "No se pudo registrar el nuevo registro en la tabla [facturas registro]. "},
      {-133, "No se pudo registrar el detalle de la factura en la tabla [facturas detalles]. "},
      {-134,
       "No se pudo registrar la devolución de la factura en la tabla [facturas devolucion]. "},
  };
  l.desconocido = "Error desconocido. No se registró la factura. ";
  return l;
}

Resultado AltaFacturaMaestro(db::Database& bd, const RunState& s) {
  // qryEmpresasporID: the company row again, by id.
  std::optional<db::Row> empresa =
      bd.QueryOne(db::sql::kEmpresaPorID, {{"pIDEmpresa", Entero(s.empresa.IDEmpresa)}});
  return Llamar(bd, LlamadaAltaFacturaMaestro(s, empresa));
}

LlamadaProcedimiento LlamadaAltaFacturaDetalle(const Comprobante& c, const ConceptoCfdi& p) {
  const RegistroConcepto& r = p.registro;
  const RegistroComprobante& f = c.registro;
  LlamadaProcedimiento l;
  l.procedimiento = "stpAltaFacturaDetalle;1";
  l.Poner("pIDFactura", Entero(f.IDFactura));
  l.Poner("pIDProducto", Entero(r.IDProducto));
  // Trailing blanks are dropped from the description before it is stored.
  l.Poner("pDescripcion", Texto(util::TrimRight(r.Descripcion)));
  // A price that was never read is null, and since pPrecioUnitario is checked, the line is refused
  // with its "está vacío" message.
  l.Poner("pPrecioUnitario",
          r.PrecioLeido ? Doble(p.ValorUnitario.ToDouble()) : db::Value(std::monostate{}));
  // The four-decimal quantity goes as exact money through MonedaDe, not through a double.
  l.Poner("pCantidad", Dinero(MonedaDe(p.Cantidad)));
  l.Poner("pImporte", Dinero(p.Importe));
  // A line without a discount sends zero.
  l.Poner("pImporteDescto", Dinero(p.Descuento.value_or(util::Currency())));
  l.Poner("pSubtotal", Dinero(r.Subtotal));
  l.Poner("pPorcentajeIVA", Dinero(r.PorcentajeIVA));
  l.Poner("pIVA", Dinero(r.IVA));
  l.Poner("pSubtotalAntRet", Dinero(r.SubtotalAntRet));
  l.Poner("pTieneRetenciones", Logico(r.TieneRetenciones));
  l.Poner("pPorcentajeRetIVA", Dinero(r.PorcentajeRetIVA));
  l.Poner("pPorcentajeRetISR", Dinero(r.PorcentajeRetISR));
  l.Poner("pRetIVA", Dinero(r.RetIVA));
  l.Poner("pRetISR", Dinero(r.RetISR));
  l.Poner("pPorcentajeIEPS", Dinero(r.PorcentajeIEPS));
  l.Poner("pIEPS", Dinero(r.IEPS));
  l.Poner("pTotalPagar", Dinero(r.Total));
  l.Poner("pTipoMovimiento", Texto("Salida"));
  l.Poner("pIDCuentaContable", Entero(r.IDCuentaVentas));
  l.Poner("pFechaRegistro", FechaHora(f.FechaFactura));
  l.Poner("pUsuario", Texto(f.Usuario));
  // Not tested: a text is never null (the system set a null one to empty).
  l.Poner("pUniMedProducto", Texto(p.Unidad), kNo);
  l.Poner("pIDActivo", Entero(0));
  l.Poner("pIDFacturaOrig", Entero(0));
  l.Poner("pNumProducto", Entero(0));
  l.Poner("pIDCuentaIVA", Entero(f.IDCuentaIVA));
  l.Poner("pIDCuentaRetIVA", Entero(0));
  l.Poner("pIDCuentaRetISR", Entero(0));
  l.Poner("pIDProveedorExt", Entero(0));
  l.Poner("pNumRecepcion", Texto(""));
  l.Poner("pIDCatProdServ", Entero(r.IDCatProdServ));
  l.Poner("pIDCatClaveUnidad", Entero(r.IDCatClaveUnidad));
  l.Poner("pEsExenta", Logico(r.EsExenta));
  l.Poner("pEsTasaCero", Logico(r.EsTasaCero));
  l.Poner("pIDCatObjImp", Entero(f.IDCatObjetoImp));
  l.codigos = {
      {-133, "No se pudo registrar el detalle de la factura en la tabla [facturas detalles]. "}};
  l.desconocido = "Error desconocido. No se registró el detalle de la factura. ";
  return l;
}

Resultado AltaFacturaDetalle(db::Database& bd, const RunState& s, const LineaFactura& linea) {
  // The run's whole comprobante is rebuilt for each line, but the call uses only its registro (id,
  // date, user and accounts of the header).
  const Comprobante c = ComprobanteDeLaCorrida(s, s.factura.FechaFactura);
  return Llamar(bd, LlamadaAltaFacturaDetalle(c, ConceptoDeLaLinea(s, linea)));
}

LlamadaProcedimiento LlamadaAltaFacturaTimbrado(const RunState& s) {
  const auto& e = s.emision;
  LlamadaProcedimiento l;
  // Every parameter here is an integer or a text, so none can be null and Llamar always runs the
  // procedure. The stamp's date goes as the text received.
  l.procedimiento = "stpAltaFacturaTimbrado;1";
  l.Poner("pIDFactura", Entero(s.factura.IDFactura));
  l.Poner("pIDPac", Entero(s.folio.IDPac));
  l.Poner("pIDEmpresaFolio", Entero(s.folio.IDEmpresaFolio));
  l.Poner("pVersion", Texto(s.constantes.Version));
  l.Poner("pUUID", Texto(e.UUID));
  l.Poner("pFechaTimbrado", Texto(e.FechaTimbrado));
  l.Poner("pSelloCFD", Texto(e.Sello));
  l.Poner("pNoCertificadoSAT", Texto(e.NoCertificadoSAT));
  l.Poner("pSelloSAT", Texto(e.SelloSAT));
  l.Poner("pUsuario", Texto(s.control.Usuario));
  l.codigos = {{-133, "No se pudo registrar el detalle de la factura de arrendamiento. "}};
  l.desconocido = "Error desconocido. No se registró el detalle de la factura. ";
  return l;
}

Resultado AltaFacturaTimbrado(db::Database& bd, const RunState& s) {
  return Llamar(bd, LlamadaAltaFacturaTimbrado(s));
}

Resultado AltaFacturaXML(db::Database& bd, const RunState& s, const std::string& xml) {
  Resultado r;
  // No null checks are made, and any result that is not ok gets the same single message.
  r.codigo =
      bd.CallProcedure("stpAltaFacturaXML;1", {{"pIDFactura", Entero(s.factura.IDFactura)},
                                               {"pNomArchivoXML", Texto(s.emision.NombreXML)},
                                               {"pXML", Texto(xml)}});
  if (!r.ok()) r.mensaje = "Error al almacenar el XML en la Base de datos. ";
  return r;
}

LlamadaProcedimiento LlamadaActualizarFac(const RunState& s) {
  LlamadaProcedimiento l;
  l.procedimiento = "stpActualizarFac;1";
  l.Poner("pIDFactura", Entero(s.factura.IDFactura));
  l.Poner("pUUID", Texto(s.emision.UUID));
  l.codigos = {{-101, "No está seleccionada la factura. "}};
  l.desconocido = "Error desconocido. No se registró la actualización de la factura. ";
  return l;
}

Resultado ActualizarFac(db::Database& bd, const RunState& s) {
  return Llamar(bd, LlamadaActualizarFac(s));
}

LlamadaProcedimiento LlamadaAltaEmpresasTimbresDet(const RunState& s) {
  util::DateTime fecha;
  db::Value fecha_timbre;  // null unless the stamp's date reads
  // Either "T" or a blank between date and time reads. pFechaTimbre is checked, so a stamp date
  // that does not read refuses the call without running it.
  if (LeerFechaTimbrado(s.emision.FechaTimbrado, &fecha)) fecha_timbre = fecha;
  LlamadaProcedimiento l;
  l.procedimiento = "stpAltaEmpresasTimbresDet;1";
  l.Poner("pIDEmpresaTimbre", Entero(s.timbres.IDEmpresaTimbre));
  l.Poner("pIDEmpresa", Entero(s.empresa.IDEmpresa));
  l.Poner("pDocumento", Texto("Fac"));
  l.Poner("pIDDocumento", Entero(s.factura.IDFactura));
  l.Poner("pFechaTimbre", fecha_timbre);
  l.Poner("pUsuario", Texto(s.control.Usuario));
  return l;
}

Resultado AltaEmpresasTimbresDet(db::Database& bd, const RunState& s) {
  // No code has a message of its own: a non-positive code says nothing.
  return Llamar(bd, LlamadaAltaEmpresasTimbresDet(s));
}

Resultado EliminarFacturaError(db::Database& bd, RunState& s) {
  // With no stored invoice there is nothing to remove: a negative id is reset to 0 and an empty
  // result is returned without calling the database.
  if (s.factura.IDFactura <= 0) {
    s.factura.IDFactura = 0;
    return {};
  }
  // Only a failure says something. (pIDFactura is an integer and so never
  // null.)
  Resultado r;
  r.codigo =
      bd.CallProcedure("stpEliminarFacturaError;1", {{"pIDFactura", Entero(s.factura.IDFactura)}});
  if (r.ok()) {
    // The id is cleared only when the removal succeeded. On any failure it stays, together with
    // the reason.
    s.factura.IDFactura = 0;
  } else if (r.codigo == -801) {
    r.mensaje = "No se puede eliminar la factura porque ya está timbrada. ";
  } else if (r.codigo == -800) {
    r.mensaje = "No se puede eliminar la factura porque tiene cheques relacionados a ella. ";
  } else if (r.codigo == -799) {
    r.mensaje = "No se puede eliminar la factura porque tiene depósitos relacionados a ella. ";
  } else {
    r.mensaje = "Error desconocido. No se eliminó la factura";
  }
  return r;
}

void ActualizarNumLog(db::Database& bd, const RunState& s, int32_t valor) {
  // Forwards the run's invoice id to the overload below.
  ActualizarNumLog(bd, s.factura.IDFactura, valor);
}

void ActualizarNumLog(db::Database& bd, int32_t id_factura, int32_t valor) {
  // Runs the update statement directly, reading no result code.
  bd.Execute(db::sql::kActualizarNumLog,
             {{"numlog", Entero(valor)}, {"idfactura", Entero(id_factura)}});
}

}  // namespace zorbel::facturacion
