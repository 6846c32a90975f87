#include "facturacion/comprobante_corrida.h"

#include <optional>
#include <string>

#include "facturacion/comercio_exterior.h"
#include "facturacion/emision_texto.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

using util::Currency;
using util::Decimal;
using util::Trim;

// The generic RFC of sales to the general public.
constexpr const char kRfcPublicoEnGeneral[] = "XAXX010101000";
constexpr const char kRfcExtranjero[] = "XEXX010101000";

void PonerMoneda(const RunState& e, CondicionesCfdi* c) {
  c->Decimales = e.catalogos.DecimalesMoneda;
  if (Trim(e.catalogos.CveMoneda).empty()) {
    // Today's rule: the constants' currency by its name.
    c->Moneda = ClaveMonedaDe(e.constantes);
    if (c->Moneda == "USD") c->TipoCambio = Decimal::FromCurrency(e.constantes.TipoCambio);
    return;
  }
  c->Moneda = ClaveMonedaDeLaCorrida(e);
  // MXN goes without an exchange rate and XXX may not have one; every other
  // currency carries the day's (CFDI40114, CFDI40115, CFDI40116).
  if (c->Moneda != "MXN" && c->Moneda != "XXX") c->TipoCambio = e.catalogos.TipoCambioMoneda;
}

ImpuestoCfdi Traslado(const char* impuesto, Decimal tasa, Currency base, Currency importe) {
  ImpuestoCfdi i;
  i.Impuesto = impuesto;
  i.factor = TipoFactor::tasa;
  i.TasaOCuota = tasa;
  i.Base = base;
  i.Importe = importe;
  return i;
}

ImpuestoCfdi Retencion(const char* impuesto, Decimal tasa, Currency base, Currency importe) {
  ImpuestoCfdi i = Traslado(impuesto, tasa, base, importe);
  i.retencion = true;
  return i;
}

// A customer resident abroad: the generic RFC with the place of issue, no
// tax obligations in Mexico, and its residence and tax id there.
void ReceptorExtranjero(const RunState& e, ReceptorCfdi& r) {
  r.DomicilioFiscalReceptor = Trim(e.empresa.LugarExpedicion);
  r.RegimenFiscalReceptor = "616";
  r.UsoCFDI = e.catalogos.CveUsoCFDI;
  r.ResidenciaFiscal = Trim(e.cliente.ResidenciaFiscal);
  r.NumRegIdTrib = Trim(e.cliente.NumRegIdTrib);
}

ReceptorCfdi Receptor(const RunState& e) {
  ReceptorCfdi r;
  r.Rfc = LimpiarTexto(Trim(e.cliente.RFCCliente));
  r.Nombre = LimpiarTexto(Trim(e.cliente.NomCliente));
  if (r.Rfc == kRfcExtranjero) {
    ReceptorExtranjero(e, r);
  } else if (r.Rfc == kRfcPublicoEnGeneral) {
    // The SAT admits the generic RFC only with these values.
    r.DomicilioFiscalReceptor = Trim(e.empresa.LugarExpedicion);
    r.RegimenFiscalReceptor = "616";
    r.UsoCFDI = "S01";
  } else {
    r.DomicilioFiscalReceptor = e.cliente.CodigoPostalCliente;
    r.RegimenFiscalReceptor = Trim(e.cliente.CveRegimenCliente);
    r.UsoCFDI = e.catalogos.CveUsoCFDI;
  }
  return r;
}

// A global invoice: its period and the general public as its receiver,
// whatever the name of the customer record of XAXX010101000.
void PonerGlobal(const RunState& e, Comprobante* c) {
  c->informacion_global =
      InformacionGlobalCfdi{e.global.Periodicidad, e.global.Meses, e.global.Anio};
  ReceptorCfdi& r = c->receptor;
  r.Rfc = kRfcPublicoEnGeneral;
  r.Nombre = "PUBLICO EN GENERAL";
  r.DomicilioFiscalReceptor = Trim(e.empresa.LugarExpedicion);
  r.RegimenFiscalReceptor = "616";
  r.UsoCFDI = "S01";
  r.ResidenciaFiscal.clear();
  r.NumRegIdTrib.clear();
}

}  // namespace

ConceptoCfdi ConceptoDeLaLinea(const RunState& e, const LineaFactura& l) {
  const ImportesLinea& im = l.importes;
  ConceptoCfdi c;
  c.ClaveProdServ = Trim(l.ClaveProdServ);
  c.NoIdentificacion = Trim(l.Clave);
  c.Cantidad = Decimal::FromCurrency(im.Cantidad);
  c.ClaveUnidad = Trim(l.ClaveUnidad);
  c.Unidad = Trim(l.NomUnidad);
  c.Descripcion = LimpiarTexto(Trim(LimpiarRetornos(LimpiarTexto(Trim(l.Descripcion)))));
  // The price was read with at most six decimals (LeerValor) and its range
  // checked (CalcularTotales).
  const std::optional<Decimal> precio = Decimal::FromDouble(im.PrecioUnitario);
  c.ValorUnitario = precio.value_or(Decimal());
  c.Importe = im.Importe;
  c.Descuento = im.Descuento;
  // A line without a profile of its own takes the catalogue's object and,
  // as it always has, its IVA when it has some.
  const bool perfil_propio = !im.ObjetoImp.empty();
  c.ObjetoImp = perfil_propio ? im.ObjetoImp : e.catalogos.CveObjetoImp;
  if (c.ObjetoImp == "02" || (!perfil_propio && im.IVA > Currency())) {
    // IEPS first: its amount is part of the IVA's base.
    const Currency base_iva = im.Subtotal + im.IEPS;
    if (im.TasaIEPS) c.impuestos.push_back(Traslado("003", *im.TasaIEPS, im.Subtotal, im.IEPS));
    if (im.EsExenta) {
      ImpuestoCfdi iva;
      iva.Impuesto = "002";
      iva.factor = TipoFactor::exento;
      iva.Base = base_iva;
      c.impuestos.push_back(iva);
    } else {
      // A line computed without a rate (a run's lines always have one) is
      // at the catalogue's.
      const Decimal tasa = im.TasaIVA.value_or(Decimal::FromRaw(e.catalogos.PorcentajeIVA.raw()));
      c.impuestos.push_back(Traslado("002", tasa, base_iva, im.IVA));
    }
    if (im.TasaRetISR) {
      c.impuestos.push_back(Retencion("001", *im.TasaRetISR, im.Subtotal, im.RetISR));
    }
    if (im.TasaRetIVA) c.impuestos.push_back(Retencion("002", *im.TasaRetIVA, base_iva, im.RetIVA));
  }
  if (l.alumno) {
    // The payer is written only when it is not the receiver.
    const AlumnoCliente& a = *l.alumno;
    const std::string pagador = Trim(a.RFCPago);
    c.iedu = InstEducativasCfdi{a.Nombre, a.CURP, a.Nivel, a.RVOE,
                                pagador == Trim(e.cliente.RFCCliente) ? std::string() : pagador};
  }
  RegistroConcepto& r = c.registro;
  r.IDProducto = l.IDProducto;
  r.IDCuentaVentas = l.IDCuentaVentas;
  r.IDCatProdServ = l.IDCatProdServ;
  r.IDCatClaveUnidad = l.IDCatClaveUnidad;
  r.Descripcion = l.Descripcion;
  r.Subtotal = im.Subtotal;
  r.IVA = im.IVA;
  r.SubtotalAntRet = im.SubtotalAntRet;
  r.RetIVA = im.RetIVA;
  r.RetISR = im.RetISR;
  r.IEPS = im.IEPS;
  r.Total = im.Total;
  r.PorcentajeIVA = im.TasaIVA ? im.PorcentajeIVA : e.catalogos.PorcentajeIVA;
  r.PorcentajeRetIVA = Currency::FromDouble(im.PorcentajeRetIVA);
  r.PorcentajeRetISR = Currency::FromDouble(im.PorcentajeRetISR);
  r.PorcentajeIEPS = Currency::FromDouble(im.PorcentajeIEPS);
  r.TieneRetenciones = im.TieneRetenciones;
  r.EsExenta = im.EsExenta;
  r.EsTasaCero = im.EsTasaCero;
  r.PrecioLeido = precio.has_value();
  return c;
}

std::string ClaveMonedaDe(const Constantes& k) {
  const std::string m = util::ReplaceText(util::ToUpperAscii(Trim(k.Moneda)), "ó", "Ó");
  if (m == "PESOS") return "MXN";
  if (m == "DÓLARES" || m == "DOLARES") return "USD";
  return {};
}

std::string ClaveMonedaDeLaCorrida(const RunState& e) {
  const std::string clave = util::ToUpperAscii(Trim(e.catalogos.CveMoneda));
  return clave.empty() ? ClaveMonedaDe(e.constantes) : clave;
}

PolizaCfdi PolizaDeLaCorrida(const RunState& e) {
  PolizaCfdi p;
  p.IDEmpresa = e.empresa.IDEmpresa;
  p.IDFactura = e.factura.IDFactura;
  p.IDRFC = e.cliente.IDRFC;
  p.FechaFactura = e.factura.FechaFactura;
  p.NumMovimiento = e.contabilidad.NumMovimiento;
  p.TipoPoliza = e.contabilidad.TipoPoliza;
  p.NumPoliza = e.contabilidad.NumPoliza;
  p.Ejercicio = e.contabilidad.Ejercicio;
  p.Mes = e.contabilidad.Mes;
  p.DescripcionPoliza = e.contabilidad.DescripcionPoliza;
  p.Usuario = e.control.Usuario;
  return p;
}

Comprobante ComprobanteDeLaCorrida(const RunState& e, const util::DateTime& fecha) {
  Comprobante c;
  c.tipo = TipoDeComprobante::ingreso;
  c.Serie = e.folio.Serie;
  c.Folio = std::to_string(e.factura.NumFactura);
  c.Fecha = fecha;

  c.emisor.Rfc = e.empresa.RFCEmpresa;
  c.emisor.Nombre = LimpiarTexto(e.empresa.RazonSocial);
  c.emisor.RegimenFiscal = Trim(e.empresa.CveRegimenEmpresa);
  c.emisor.LugarExpedicion = Trim(e.empresa.LugarExpedicion);
  c.receptor = Receptor(e);
  if (!e.global.Periodicidad.empty()) PonerGlobal(e, &c);
  if (e.sustitucion.IDFactura != 0) {
    c.relacionados.push_back(RelacionadosCfdi{"04", {e.sustitucion.UUID}});
  }

  CondicionesCfdi& k = c.condiciones;
  k.FormaPago = LimpiarTexto(Trim(e.catalogos.CveFormaPago));
  k.MetodoPago = LimpiarTexto(Trim(e.catalogos.CveMetodoPago));
  k.CondicionesDePago = LimpiarTexto(Trim(e.catalogos.CondicionesPago));
  k.Exportacion = e.catalogos.CveExportacion;
  PonerMoneda(e, &k);

  for (const LineaFactura& l : e.lineas) c.conceptos.push_back(ConceptoDeLaLinea(e, l));
  c.SubTotal = e.importes.Importe;
  c.Descuento = e.importes.Descuento;
  c.Total = e.importes.Total;
  // An export's complement; what would keep it from being issued was said
  // before anything was stored (ProblemaComercioExterior).
  std::string problemas;
  c.comercio_exterior = ComercioExteriorDeLaCorrida(e, &problemas);

  RegistroComprobante& r = c.registro;
  r.IDEmpresa = e.empresa.IDEmpresa;
  r.IDFactura = e.factura.IDFactura;
  r.FechaFactura = e.factura.FechaFactura;
  r.IDCliente = e.cliente.IDCliente;
  r.IDCuentaCliente = e.cliente.IDCuentaCliente;
  r.IDCatMetodoPago = e.catalogos.IDCatMetodoPago;
  r.IDCatFormaPago = e.catalogos.IDCatFormaPago;
  r.IDCatUsoCFDI = e.catalogos.IDCatUsoCFDI;
  r.IDCatExportacion = e.catalogos.IDCatExportacion;
  r.IDCatObjetoImp = e.catalogos.IDCatObjetoImp;
  r.IDCatRegimenFiscal = e.empresa.IDCatRegimenFiscal;
  r.IDCuentaIVA = e.catalogos.IDCuentaIVA;
  r.IDCuentaIVA8 = e.catalogos.IDCuentaIVA8;
  r.IDCuentaIEPS = e.catalogos.IDCuentaIEPS;
  r.IDCuentaRetIVA = e.catalogos.IDCuentaRetIVA;
  r.IDCuentaRetISR = e.catalogos.IDCuentaRetISR;
  r.TipoCambio = e.constantes.TipoCambio;
  r.Usuario = e.control.Usuario;
  r.poliza = PolizaDeLaCorrida(e);
  return c;
}

}  // namespace zorbel::facturacion
