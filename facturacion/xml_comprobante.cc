/*
 * Fills a CFDI 4.0 document tree from a Comprobante. ConstruirComprobante sets the root
 * attributes, then writes InformacionGlobal and CfdiRelacionados when present, the issuer, the
 * receiver, the concepts with their own taxes, the document-level Impuestos, and last the Pagos
 * 2.0 and ComercioExterior 2.0 complements. Children are created in the order the schema requires.
 * The complement writers share the root's namespace declarations and its xsi:schemaLocation
 * attribute, which each one appends to. The small helpers turn Currency, Decimal and equivalence
 * values into the fixed text forms each attribute takes.
 */
#include "facturacion/xml_comprobante.h"

#include <cstdint>
#include <string>

#include "cfdi/comercioexterior20_intf.h"
#include "cfdi/complementopagos_intf2.h"
#include "cfdi/iedu_intf.h"
#include "facturacion/emision_texto.h"

namespace zorbel::facturacion {

namespace {

using util::Currency;

// An absent value becomes the empty string; a present one goes through NumeroGeneral, which gives
// the shortest form.
std::string Opcional(const std::optional<Currency>& v) {
  return v ? NumeroGeneral(*v) : std::string();
}

// `v` with `decimales` decimals (those of the currency), rounded half away
// from zero: "1234.50" for two, "1235" for none.
std::string ConDecimales(Currency v, int decimales) {
  // Two decimals go to the shared formatter. Every other count is handled by the code below, which
  // treats raw() as ten-thousandths.
  if (decimales == 2) return util::FormatTwoDecimals(v);
  // An out-of-range count is clamped to four, so unidad stays 1 and nothing is rounded.
  if (decimales < 0 || decimales > 4) decimales = 4;
  int64_t unidad = 1;
  // unidad is 10^(4 - decimales), the raw step that one unit of the last kept decimal spans. For 0
  // decimals it is 10000; for 3 it is 10.
  for (int i = decimales; i < 4; ++i) unidad *= 10;
  const int64_t raw = v.raw();
  // The magnitude is taken in unsigned arithmetic, so negating the most negative int64 cannot
  // overflow.
  const uint64_t magnitud = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  // Adding half a unit before dividing rounds half away from zero. For raw 12345000 (1234.5) with
  // 0 decimals: (12345000 + 5000) / 10000 = 1235.
  const uint64_t q = (magnitud + static_cast<uint64_t>(unidad / 2)) / static_cast<uint64_t>(unidad);
  uint64_t escala = 1;
  for (int i = 0; i < decimales; ++i) escala *= 10;
  // The minus sign is written only when the rounded value is nonzero. For example, raw -3 with 0
  // decimals rounds to q = 0 and prints "0", not "-0".
  std::string out = (raw < 0 && q != 0 ? "-" : "") + std::to_string(q / escala);
  if (decimales > 0) {
    // Adding escala and then dropping the leading "1" left-pads the fraction with zeros. With 3
    // decimals, q = 1234500 gives "1234" and "1500".substr(1) = "500", so the result is
    // "1234.500".
    out += "." + std::to_string(escala + q % escala).substr(1);
  }
  return out;
}

// Copies the three fields unchanged; the struct's Anio goes into the schema's Ano attribute.
void InformacionGlobal(const InformacionGlobalCfdi& g, const cfdi::IXMLComprobante& root) {
  cfdi::IXMLInformacionGlobal n = root.InformacionGlobal();
  n.Set_Periodicidad(g.Periodicidad);
  n.Set_Meses(g.Meses);
  n.Set_Ano(g.Anio);
}

void Relacionados(const std::vector<RelacionadosCfdi>& rs, const cfdi::IXMLComprobante& root) {
  for (const RelacionadosCfdi& r : rs) {
    // Each RelacionadosCfdi entry gets its own CfdiRelacionados node with its TipoRelacion and one
    // child per UUID.
    cfdi::IXMLCfdiRelacionados n = root.CfdiRelacionadosList().Add();
    n.Set_TipoRelacion(r.TipoRelacion);
    for (const std::string& uuid : r.UUIDs) n.Add().Set_UUID(uuid);
  }
}

// A tax of a concept: Base, Impuesto, TipoFactor, then the rate and amount
// unless exempt.
void ImpuestoConcepto(const ImpuestoCfdi& i, const cfdi::TXMLImpuestoCBase& n) {
  n.Set_Base(NumeroGeneral(i.Base));
  n.Set_Impuesto(i.Impuesto);
  n.Set_TipoFactor(Clave(i.factor));
  // An exempt tax carries only Base, Impuesto and TipoFactor; it has no TasaOCuota or Importe.
  if (i.factor == TipoFactor::exento) return;
  n.Set_TasaOCuota(NumeroSeisDecimales(i.TasaOCuota));
  n.Set_Importe(Opcional(i.Importe));
}

// The schema of `ns` named in the root's xsi:schemaLocation, once.
void UbicarEsquema(const cfdi::IXMLComprobante& root, const std::string& ns,
                   const std::string& xsd) {
  const std::string ubicacion = root.GetAttribute("xsi:schemaLocation");
  // The check looks for the namespace followed by a space, so a second call for the same namespace
  // leaves the list alone. Otherwise the pair is appended, separated by a space unless the list
  // was empty.
  if (ubicacion.find(ns + " ") != std::string::npos) return;
  root.SetAttribute("xsi:schemaLocation",
                    ubicacion + (ubicacion.empty() ? "" : " ") + ns + " " + xsd);
}

// A tuition concept's education complement, in its ComplementoConcepto
// (after the taxes, as the schema orders a concept's children), with the
// complement's namespace declared on the root.
void InstEducativas(const InstEducativasCfdi& a, const cfdi::IXMLConcepto& n,
                    const cfdi::IXMLComprobante& root) {
  const std::string ns(cfdi::iedu::kNamespace);
  const std::string prefijo(cfdi::iedu::kPrefijo);
  // Each tuition concept declares the namespace and registers the schema again; UbicarEsquema
  // keeps the schema location from being duplicated.
  root.DeclareNamespace(prefijo, ns);
  UbicarEsquema(root, ns, std::string(cfdi::iedu::kEsquemaUbicacion));
  cfdi::iedu::IXMLinstEducativas e(
      n.ComplementoConcepto().AddChild(prefijo + ":instEducativas", ns));
  e.Set_version("1.0");
  e.Set_nombreAlumno(a.nombreAlumno);
  e.Set_CURP(a.CURP);
  e.Set_nivelEducativo(a.nivelEducativo);
  e.Set_autRVOE(a.autRVOE);
  // rfcPago is optional and is set only when given.
  if (!a.rfcPago.empty()) e.Set_rfcPago(a.rfcPago);
}

void Conceptos(const std::vector<ConceptoCfdi>& cs, int decimales,
               const cfdi::IXMLComprobante& root) {
  cfdi::IXMLConceptos conceptos = root.Conceptos();
  for (const ConceptoCfdi& c : cs) {
    cfdi::IXMLConcepto n = conceptos.Add();
    n.Set_ClaveProdServ(c.ClaveProdServ);
    n.Set_NoIdentificacion(c.NoIdentificacion);
    n.Set_Cantidad(NumeroGeneral(c.Cantidad));
    n.Set_ClaveUnidad(c.ClaveUnidad);
    n.Set_Unidad(c.Unidad);
    n.Set_Descripcion(c.Descripcion);
    n.Set_ValorUnitario(NumeroGeneral(c.ValorUnitario));
    // Importe is the one concept figure written with the currency's decimals. Quantity, price and
    // discount use the shortest form.
    n.Set_Importe(ConDecimales(c.Importe, decimales));
    n.Set_Descuento(Opcional(c.Descuento));
    n.Set_ObjetoImp(c.ObjetoImp);
    // The schema puts the transfers before the withholdings.
    for (const ImpuestoCfdi& i : c.impuestos) {
      if (!i.retencion) ImpuestoConcepto(i, n.Impuestos().Traslados().Add());
    }
    for (const ImpuestoCfdi& i : c.impuestos) {
      if (i.retencion) ImpuestoConcepto(i, n.Impuestos().Retenciones().Add());
    }
    if (c.iedu) InstEducativas(*c.iedu, n, root);
  }
}

// True as soon as any concept has at least one tax. An empty concept list gives false, and then no
// Impuestos node is written.
bool LlevaImpuestos(const std::vector<ConceptoCfdi>& cs) {
  for (const ConceptoCfdi& c : cs) {
    if (!c.impuestos.empty()) return true;
  }
  return false;
}

void Impuestos(const ImpuestosComprobante& t, int decimales, const cfdi::IXMLComprobante& root) {
  cfdi::IXMLImpuestos n = root.Impuestos();
  // The totals pass through Opcional, so an absent total becomes the empty string.
  n.Set_TotalImpuestosRetenidos(Opcional(t.TotalImpuestosRetenidos));
  n.Set_TotalImpuestosTrasladados(Opcional(t.TotalImpuestosTrasladados));
  for (const ImpuestoCfdi& i : t.lineas) {
    // At the document level the withholdings are written before the transfers, the reverse of the
    // concept order. A withholding carries only Impuesto and Importe.
    if (!i.retencion) continue;
    cfdi::IXMLRetencion r = n.Retenciones().Add();
    r.Set_Impuesto(i.Impuesto);
    r.Set_Importe(Opcional(i.Importe));
  }
  for (const ImpuestoCfdi& i : t.lineas) {
    if (i.retencion) continue;
    cfdi::IXMLTraslado r = n.Traslados().Add();
    // A transfer's Base uses the currency's decimals, unlike the concept-level Base, which uses
    // the shortest form.
    r.Set_Base(ConDecimales(i.Base, decimales));
    r.Set_Impuesto(i.Impuesto);
    r.Set_TipoFactor(Clave(i.factor));
    // An exempt transfer stops after TipoFactor, as at the concept level.
    if (i.factor == TipoFactor::exento) continue;
    r.Set_TasaOCuota(NumeroSeisDecimales(i.TasaOCuota));
    r.Set_Importe(Opcional(i.Importe));
  }
}

// A payment's six-decimal figure, never grouped ("300000.000000").
std::string SeisDecimales(util::Decimal v) {
  return v.TextoSeisDecimales();
}

// The Pagos 2.0 binding writes any value: an optional attribute is set
// only when it has one.
void Opcional(const cfdi::TXMLNode& n, std::string_view nombre, const std::string& valor) {
  if (!valor.empty()) n.SetAttribute(nombre, valor);
}

// Like the first Opcional, but a present value always gets exactly two decimals. The Pagos totals
// use this form.
std::string OpcionalDosDecimales(const std::optional<Currency>& v) {
  return v ? util::FormatTwoDecimals(*v) : std::string();
}

// An equivalence (times 10^10) with its ten decimals, trailing zeros
// dropped ("1", "17.7331", "0.0563917194").
std::string Equivalencia(int64_t e) {
  // If kEquivalenciaUno is 10^10, then e = 177331000000 gives the integer part "17". The
  // remainder, 7331000000, plus 10^10 is "17331000000"; dropping the leading "1" and the trailing
  // zeros leaves "7331", so the result is "17.7331". An exact 10^10 gives just "1".
  std::string t = std::to_string(e / kEquivalenciaUno);
  std::string d = std::to_string(kEquivalenciaUno + e % kEquivalenciaUno).substr(1);
  while (!d.empty() && d.back() == '0') d.pop_back();
  return d.empty() ? t : t + "." + d;
}

// One template serves both the RetencionDR and TrasladoDR nodes, which share these setter names.
// ImporteDR is written only when the tax has an amount.
template <class Nodo>
void ImpuestoDR(const ImpuestoPagoCfdi& i, const Nodo& n) {
  n.Set_BaseDR(SeisDecimales(i.Base));
  n.Set_ImpuestoDR(i.Impuesto);
  n.Set_TipoFactorDR(Clave(i.factor));
  if (i.factor == TipoFactor::exento) return;
  n.Set_TasaOCuotaDR(SeisDecimales(i.TasaOCuota));
  if (i.Importe) n.Set_ImporteDR(SeisDecimales(*i.Importe));
}

void DocumentoRelacionado(const DocumentoPagado& d, const cfdi::pagos20::IXMLPago& pago) {
  cfdi::pagos20::IXMLDoctoRelacionado n = pago.DoctoRelacionadoList().Add();
  n.Set_IdDocumento(d.IdDocumento);
  // Serie and Folio go through the attribute helper, so an empty one is left out rather than
  // written empty.
  Opcional(n, "Serie", d.Serie);
  Opcional(n, "Folio", d.Folio);
  n.Set_MonedaDR(d.MonedaDR);
  n.Set_EquivalenciaDR(Equivalencia(d.Equivalencia));
  n.Set_NumParcialidad(d.NumParcialidad);
  // The three balances use the paid document's own decimals (d.Decimales), not the payment's.
  n.Set_ImpSaldoAnt(ConDecimales(d.ImpSaldoAnt, d.Decimales));
  n.Set_ImpPagado(ConDecimales(d.ImpPagado, d.Decimales));
  n.Set_ImpSaldoInsoluto(ConDecimales(d.ImpSaldoInsoluto, d.Decimales));
  n.Set_ObjetoImpDR(d.ObjetoImpDR);
  // A document with no taxes gets no ImpuestosDR node.
  if (d.impuestos.empty()) return;
  // The schema puts the withholdings before the transfers.
  for (const ImpuestoPagoCfdi& i : d.impuestos) {
    if (i.retencion) ImpuestoDR(i, n.ImpuestosDR().RetencionesDR().Add());
  }
  for (const ImpuestoPagoCfdi& i : d.impuestos) {
    if (!i.retencion) ImpuestoDR(i, n.ImpuestosDR().TrasladosDR().Add());
  }
}

void Pago(const PagoCfdi& p, const cfdi::pagos20::IXMLPagos& pagos) {
  cfdi::pagos20::IXMLPago n = pagos.PagoList().Add();
  n.Set_FechaPago(p.FechaPago.Iso());
  n.Set_FormaDePagoP(p.FormaDePagoP);
  n.Set_MonedaP(p.MonedaP);
  // TipoCambioP uses the shortest form, and Monto uses the payment currency's decimals.
  n.Set_TipoCambioP(NumeroGeneral(p.TipoCambioP));
  n.Set_Monto(ConDecimales(p.Monto, p.Decimales));
  Opcional(n, "NumOperacion", p.NumOperacion);
  // Documents are written before the payment-level taxes, which ImpuestosDelPago derives from this
  // payment.
  for (const DocumentoPagado& d : p.documentos) DocumentoRelacionado(d, n);
  const std::vector<ImpuestoPagoCfdi> impuestos = ImpuestosDelPago(p);
  // ImpuestosP is created only when the payment has at least one tax line.
  if (impuestos.empty()) return;
  for (const ImpuestoPagoCfdi& i : impuestos) {
    if (!i.retencion) continue;
    cfdi::pagos20::IXMLRetencionP r = n.ImpuestosP().RetencionesP().Add();
    r.Set_ImpuestoP(i.Impuesto);
    // A withholding with no amount writes a default-constructed Decimal in six-decimal form.
    r.Set_ImporteP(SeisDecimales(i.Importe.value_or(util::Decimal())));
  }
  for (const ImpuestoPagoCfdi& i : impuestos) {
    if (i.retencion) continue;
    cfdi::pagos20::IXMLTrasladoP t = n.ImpuestosP().TrasladosP().Add();
    t.Set_BaseP(SeisDecimales(i.Base));
    t.Set_ImpuestoP(i.Impuesto);
    t.Set_TipoFactorP(Clave(i.factor));
    if (i.factor == TipoFactor::exento) continue;
    t.Set_TasaOCuotaP(SeisDecimales(i.TasaOCuota));
    // As with the DR taxes, an exempt transfer stops after TipoFactorP, and ImporteP is written
    // only when there is an amount.
    if (i.Importe) t.Set_ImporteP(SeisDecimales(*i.Importe));
  }
}

// The Pagos 2.0 complement of a payment receipt, with its namespace
// declared on the root and its schema named beside the CFDI's.
void ComplementoPagos(const std::vector<PagoCfdi>& pagos, const cfdi::IXMLComprobante& root) {
  const std::string ns(cfdi::pagos20::kNamespace);
  root.DeclareNamespace("pago20", ns);
  // The Pagos namespace and schema are appended after any locations already on the root, separated
  // by a space.
  const std::string ubicacion = root.GetAttribute("xsi:schemaLocation");
  root.SetAttribute("xsi:schemaLocation",
                    ubicacion + (ubicacion.empty() ? "" : " ") + ns +
                        " http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos20.xsd");
  cfdi::pagos20::IXMLPagos n(root.Complemento().AddChild("pago20:Pagos", ns));
  n.Set_Version("2.0");
  // The totals are computed over all payments before any Pago node exists. Each optional total
  // that comes back absent becomes empty and is skipped by Opcional, while MontoTotalPagos is
  // always written.
  const TotalesPagosCfdi t = TotalesDeLosPagos(pagos);
  cfdi::pagos20::IXMLTotales totales = n.Totales();
  Opcional(totales, "TotalRetencionesIVA", OpcionalDosDecimales(t.TotalRetencionesIVA));
  Opcional(totales, "TotalRetencionesISR", OpcionalDosDecimales(t.TotalRetencionesISR));
  Opcional(totales, "TotalRetencionesIEPS", OpcionalDosDecimales(t.TotalRetencionesIEPS));
  Opcional(totales, "TotalTrasladosBaseIVA16", OpcionalDosDecimales(t.TotalTrasladosBaseIVA16));
  Opcional(totales, "TotalTrasladosImpuestoIVA16",
           OpcionalDosDecimales(t.TotalTrasladosImpuestoIVA16));
  Opcional(totales, "TotalTrasladosBaseIVA8", OpcionalDosDecimales(t.TotalTrasladosBaseIVA8));
  Opcional(totales, "TotalTrasladosImpuestoIVA8",
           OpcionalDosDecimales(t.TotalTrasladosImpuestoIVA8));
  Opcional(totales, "TotalTrasladosBaseIVA0", OpcionalDosDecimales(t.TotalTrasladosBaseIVA0));
  Opcional(totales, "TotalTrasladosImpuestoIVA0",
           OpcionalDosDecimales(t.TotalTrasladosImpuestoIVA0));
  Opcional(totales, "TotalTrasladosBaseIVAExento",
           OpcionalDosDecimales(t.TotalTrasladosBaseIVAExento));
  totales.Set_MontoTotalPagos(util::FormatTwoDecimals(t.MontoTotalPagos));
  // The Pago nodes follow Totales inside the Pagos element.
  for (const PagoCfdi& p : pagos) Pago(p, n);
}

// A quantity of three decimals ("125.000").
std::string TresDecimales(util::Decimal v) {
  const std::string t = v.TextoSeisDecimales();
  // Cutting the last three characters of the six-decimal text truncates rather than rounds. For
  // example, "125.000000" becomes "125.000".
  return t.substr(0, t.size() - 3);
}

// A Domicilio of the complement (the issuer's, the receiver's: the same
// attributes).
template <class Nodo>
void DomicilioCce20(const DomicilioCce& d, const Nodo& n) {
  // Calle, Estado, Pais and CodigoPostal are always set. The other address parts are set only when
  // non-empty.
  n.Set_Calle(d.Calle);
  if (!d.NumeroExterior.empty()) n.Set_NumeroExterior(d.NumeroExterior);
  if (!d.NumeroInterior.empty()) n.Set_NumeroInterior(d.NumeroInterior);
  if (!d.Colonia.empty()) n.Set_Colonia(d.Colonia);
  if (!d.Localidad.empty()) n.Set_Localidad(d.Localidad);
  if (!d.Referencia.empty()) n.Set_Referencia(d.Referencia);
  if (!d.Municipio.empty()) n.Set_Municipio(d.Municipio);
  n.Set_Estado(d.Estado);
  n.Set_Pais(d.Pais);
  n.Set_CodigoPostal(d.CodigoPostal);
}

// The ComercioExterior 2.0 complement of a definitive export, with its
// namespace declared on the root and its schema named beside the CFDI's;
// children in the schema's order (Emisor, Receptor, Mercancias).
void ComplementoComercioExterior(const ComercioExteriorCfdi& c, const cfdi::IXMLComprobante& root) {
  namespace cce20 = cfdi::cce20;
  const std::string ns(cce20::kNamespace);
  root.DeclareNamespace(cce20::kPrefijo, ns);
  UbicarEsquema(root, ns, std::string(cce20::kEsquemaUbicacion));
  cce20::TXMLComercioExterior n(root.Complemento().AddChild("cce20:ComercioExterior", ns));
  n.Set_Version(c.Version);
  n.Set_ClaveDePedimento(c.ClaveDePedimento);
  n.Set_CertificadoOrigen(c.CertificadoOrigen);
  if (!c.NumCertificadoOrigen.empty()) n.Set_NumCertificadoOrigen(c.NumCertificadoOrigen);
  if (!c.NumeroExportadorConfiable.empty()) {
    n.Set_NumeroExportadorConfiable(c.NumeroExportadorConfiable);
  }
  if (!c.Incoterm.empty()) n.Set_Incoterm(c.Incoterm);
  if (!c.Observaciones.empty()) n.Set_Observaciones(c.Observaciones);
  // The exchange rate is written with six decimals and the USD total with two.
  n.Set_TipoCambioUSD(c.TipoCambioUSD.TextoSeisDecimales());
  n.Set_TotalUSD(util::FormatTwoDecimals(c.TotalUSD));
  cce20::TXMLEmisor emisor = n.Emisor();
  if (!c.CurpEmisor.empty()) emisor.Set_Curp(c.CurpEmisor);
  DomicilioCce20(c.emisor, emisor.Domicilio());
  // The Receptor node is written only when a receiver address is present. Its NumRegIdTrib is
  // added only when non-empty.
  if (c.receptor) {
    cce20::TXMLReceptor receptor = n.Receptor();
    if (!c.NumRegIdTrib.empty()) receptor.Set_NumRegIdTrib(c.NumRegIdTrib);
    DomicilioCce20(*c.receptor, receptor.Domicilio());
  }
  // Mercancias is requested even when the list of goods is empty. Each item gets a customs
  // quantity truncated to three decimals, a six-decimal unit value and a two-decimal dollar value.
  cce20::TXMLMercancias mercancias = n.Mercancias();
  for (const MercanciaCce& m : c.mercancias) {
    cce20::TXMLMercancia merc = mercancias.MercanciaList().Add();
    merc.Set_NoIdentificacion(m.NoIdentificacion);
    if (!m.FraccionArancelaria.empty()) merc.Set_FraccionArancelaria(m.FraccionArancelaria);
    merc.Set_CantidadAduana(TresDecimales(m.CantidadAduana));
    merc.Set_UnidadAduana(m.UnidadAduana);
    merc.Set_ValorUnitarioAduana(m.ValorUnitarioAduana.TextoSeisDecimales());
    merc.Set_ValorDolares(util::FormatTwoDecimals(m.ValorDolares));
  }
}

}  // namespace

void ConstruirComprobante(const Comprobante& c, const cfdi::IXMLComprobante& root) {
  const CondicionesCfdi& k = c.condiciones;
  root.Set_Serie(c.Serie);
  root.Set_Folio(c.Folio);
  root.Set_Fecha(c.Fecha.Iso());
  root.Set_FormaPago(k.FormaPago);
  root.Set_CondicionesDePago(k.CondicionesDePago);
  // A payment receipt's figures are zero in XXX, which has no decimals.
  root.Set_SubTotal(c.tipo == TipoDeComprobante::pago ? "0" : NumeroGeneral(c.SubTotal));
  root.Set_Descuento(Opcional(c.Descuento));
  root.Set_Moneda(k.Moneda);
  // When there is no exchange rate, the attribute gets the empty string.
  root.Set_TipoCambio(k.TipoCambio ? NumeroSeisDecimales(*k.TipoCambio) : std::string());
  root.Set_Total(c.tipo == TipoDeComprobante::pago ? "0" : NumeroGeneral(c.Total));
  root.Set_TipoDeComprobante(Clave(c.tipo));
  root.Set_Exportacion(k.Exportacion);
  root.Set_MetodoPago(k.MetodoPago);
  root.Set_LugarExpedicion(c.emisor.LugarExpedicion);

  // InformacionGlobal and CfdiRelacionados are written only when the comprobante has them, and
  // before the issuer.
  if (c.informacion_global) InformacionGlobal(*c.informacion_global, root);
  if (!c.relacionados.empty()) Relacionados(c.relacionados, root);

  cfdi::IXMLEmisor emisor = root.Emisor();
  emisor.Set_Rfc(c.emisor.Rfc);
  emisor.Set_Nombre(c.emisor.Nombre);
  emisor.Set_RegimenFiscal(c.emisor.RegimenFiscal);

  const ReceptorCfdi& r = c.receptor;
  cfdi::IXMLReceptor receptor = root.Receptor();
  receptor.Set_Rfc(r.Rfc);
  receptor.Set_Nombre(r.Nombre);
  receptor.Set_DomicilioFiscalReceptor(r.DomicilioFiscalReceptor);
  receptor.Set_ResidenciaFiscal(r.ResidenciaFiscal);
  receptor.Set_NumRegIdTrib(r.NumRegIdTrib);
  receptor.Set_RegimenFiscalReceptor(r.RegimenFiscalReceptor);
  receptor.Set_UsoCFDI(r.UsoCFDI);

  // The concepts are written first, with their own taxes. The document-level summary is then
  // derived from the same concepts by ImpuestosDelComprobante, using the same decimals.
  Conceptos(c.conceptos, k.Decimales, root);
  if (LlevaImpuestos(c.conceptos)) {
    Impuestos(ImpuestosDelComprobante(c.conceptos), k.Decimales, root);
  }
  // The complements come last. Pagos is added for every payment receipt, even one with an empty
  // payment list; ComercioExterior is added only when present.
  if (c.tipo == TipoDeComprobante::pago) ComplementoPagos(c.pagos, root);
  if (c.comercio_exterior) ComplementoComercioExterior(*c.comercio_exterior, root);
}

}  // namespace zorbel::facturacion
