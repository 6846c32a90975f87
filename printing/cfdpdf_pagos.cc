// Related documents of a payment receipt: connection cxnComplPagos.

#include <array>

#include "cfdi/holders.h"
#include "printing/cfdpdf.h"
#include "printing/formatos.h"
#include "util/atexto.h"
#include "util/strings.h"

namespace zorbel::printing {

namespace {

using cfdi::xml::Element;

// Each row writes these names in this exact order, and the same array drives both the declared
// columns and the written values. Adding a name here adds it to both.
constexpr std::array<std::string_view, 9> kColumnas33 = {
    "Folio",          "Serie",          "ImpPagado", "ImpSaldoAnt", "ImpSaldoInsoluto",
    "NumParcialidad", "MetodoDePagoDR", "MonedaDR",  "IdDocumento"};
// The 4.0 set drops MetodoDePagoDR and adds ObjetoImpDR, EquivalenciaDR and ImpuestosDR.
// ImpuestosDR is not an attribute and is built from child elements.
constexpr std::array<std::string_view, 11> kColumnas40 = {
    "Folio",          "Serie",          "ObjetoImpDR",
    "ImpPagado",      "ImpSaldoAnt",    "ImpSaldoInsoluto",
    "NumParcialidad", "EquivalenciaDR", "MonedaDR",
    "IdDocumento",    "ImpuestosDR"};

// The payment's own data, on the row of its first related document (empty
// on the others): "Pago" says which ("1 de 2").
constexpr std::array<std::string_view, 15> kColumnasPago = {
    "Pago",           "FechaPago",    "FormaDePagoP",    "NomFormaPagoP",   "MonedaP",
    "TipoCambioP",    "Monto",        "MontoTxt",        "NumOperacion",    "RfcEmisorCtaOrd",
    "NomBancoOrdExt", "CtaOrdenante", "RfcEmisorCtaBen", "CtaBeneficiario", "ImpuestosP"};

// Only these three columns are reformatted as amounts. Every other document column is printed
// exactly as its attribute reads.
bool EsImporte(std::string_view column) {
  return column == "ImpPagado" || column == "ImpSaldoAnt" || column == "ImpSaldoInsoluto";
}

// The amount in words, in the payment's currency.
std::string MontoEnLetras(const std::string& monto, const std::string& moneda) {
  return ImporteEnLetras(ComoDouble(LeerNumero(monto)), moneda, 2);
}

// An unknown key is returned unchanged, so it still prints.
std::string NombreImpuesto(const std::string& clave) {
  if (clave == "001") return "ISR";
  if (clave == "002") return "IVA";
  if (clave == "003") return "IEPS";
  return clave;
}

// The attribute name is passed along with the value to ImporteImprimible, next to the text being
// checked.
std::string Importe(const Element& e, const std::string& atributo) {
  return FormatoImporte(ImporteImprimible(e.GetAttribute(atributo), atributo));
}

// The lines of one `ImpuestosP` or `ImpuestosDR` (sufijo "P" or "DR").
std::string Impuestos(const Element& padre, const std::string& sufijo) {
  // The suffix makes both element and attribute names, for example "ImpuestosDR", "TrasladoDR" and
  // "TipoFactorDR". A null parent or a missing Impuestos element gives an empty string.
  const Element impuestos = padre ? padre.FirstChildSameNs("Impuestos" + sufijo) : Element();
  if (!impuestos) return {};
  std::string lineas;
  auto agrega = [&](const std::string& linea) { lineas += (lineas.empty() ? "" : "\n") + linea; };
  const Element traslados = impuestos.FirstChildSameNs("Traslados" + sufijo);
  for (const Element& t :
       traslados ? traslados.ChildrenSameNs("Traslado" + sufijo) : std::vector<Element>()) {
    const std::string factor = t.GetAttribute("TipoFactor" + sufijo);
    std::string linea = NombreImpuesto(t.GetAttribute("Impuesto" + sufijo)) + " " + factor;
    // An exempt transfer has no rate or amount, so only its base is listed.
    if (factor == "Exento") {
      agrega(linea + " · base " + Importe(t, "Base" + sufijo));
      continue;
    }
    const Decimal tasa = LeerNumero(t.GetAttribute("TasaOCuota" + sufijo));
    // A Tasa is a fraction shown as a percent. For 0.160000, 160000 micros times 100 gives 16,
    // which prints as "16%". A Cuota prints as the amount it is.
    linea += " " + (factor == "Cuota" ? FormatoDecimal(tasa, 2, 6)
                                      : FormatoDecimal(Decimal{tasa.micros * 100}, 0, 4) + "%");
    agrega(linea + " · base " + Importe(t, "Base" + sufijo) + " · " +
           Importe(t, "Importe" + sufijo));
  }
  // Withholdings come after all transfers and show only the tax and its amount, with no base or
  // rate.
  const Element retenciones = impuestos.FirstChildSameNs("Retenciones" + sufijo);
  for (const Element& r :
       retenciones ? retenciones.ChildrenSameNs("Retencion" + sufijo) : std::vector<Element>()) {
    agrega("Ret. " + NombreImpuesto(r.GetAttribute("Impuesto" + sufijo)) + " · " +
           Importe(r, "Importe" + sufijo));
  }
  return lineas;
}

}  // namespace

std::string ImpuestosPago(const Element& pago) {
  return Impuestos(pago, "P");
}

std::string ImpuestosDocumento(const Element& documento) {
  return Impuestos(documento, "DR");
}

// Reads the Totales element beside the payment's siblings. Lines come in a fixed order: ISR, IVA
// and IEPS withholdings, then IVA at 16, 8 and 0, then exempt IVA. Only attributes present in the
// document produce a line.
std::string TotalesImpuestosPago(const Element& pago) {
  const Element totales = pago ? pago.Parent().FirstChildSameNs("Totales") : Element();
  if (!totales) return {};
  std::string lineas;
  auto agrega = [&](const std::string& linea) { lineas += (lineas.empty() ? "" : "\n") + linea; };
  for (const char* ret : {"ISR", "IVA", "IEPS"}) {
    const std::string a = std::string("TotalRetenciones") + ret;
    if (!totales.GetAttribute(a).empty()) {
      agrega(std::string("Retenciones ") + ret + ": " + Importe(totales, a));
    }
  }
  for (const char* tasa : {"16", "8", "0"}) {
    const std::string base = std::string("TotalTrasladosBaseIVA") + tasa;
    const std::string impuesto = std::string("TotalTrasladosImpuestoIVA") + tasa;
    // A rate's line depends on its base attribute; without that base the rate is skipped.
    if (totales.GetAttribute(base).empty()) continue;
    agrega(std::string("IVA ") + tasa + "%: base " + Importe(totales, base) + " · impuesto " +
           Importe(totales, impuesto));
  }
  if (!totales.GetAttribute("TotalTrasladosBaseIVAExento").empty()) {
    agrega("IVA exento: base " + Importe(totales, "TotalTrasladosBaseIVAExento"));
  }
  return lineas;
}

// The loop keeps overwriting, so the last pago10 or pago20 complement wins and its first Pago is
// returned. Each match is loaded into the shared complement holder.
Element TPDFEngine::PagoImpreso() const {
  Element pagos;
  for (const Element& hijo : Complementos()) {
    std::string name = hijo.QualifiedName();
    if (name.find("pago10") != std::string::npos) {
      cfdi::ComplementoPagos().LoadElement(hijo);
      pagos = cfdi::ComplementoPagos().Root().Element();
    } else if (name.find("pago20") != std::string::npos) {
      cfdi::ComplementoPagos2().LoadElement(hijo);
      pagos = cfdi::ComplementoPagos2().Root().Element();
    }
  }
  return pagos ? pagos.FirstChildSameNs("Pago") : Element();
}

void TPDFEngine::cxnComplPagosOpen(TDataConnection& c) {
  // Cleared here because the lists live on the engine between prints.
  documentos_.clear();
  pagos_ = 0;
  bool hay_complemento = false;
  for (const Element& hijo : Complementos()) {
    std::string name = hijo.QualifiedName();
    hay_complemento = hay_complemento || name.find("pago10") != std::string::npos ||
                      name.find("pago20") != std::string::npos;
  }
  // SetDataRows is not called, so the band keeps its default row, and that row writes every column
  // empty.
  if (!hay_complemento) return;  // the engine's default of one (empty) row
  // Listed once for the whole band, as the concepts are: the documents of
  // every payment, in order.
  const Element primero = PagoImpreso();
  const Element pagos = primero ? primero.Parent() : Element();
  const std::vector<Element> lista = pagos ? pagos.ChildrenSameNs("Pago") : std::vector<Element>();
  // Documents are flattened in payment order and then document order, which is the order the rows
  // print.
  for (const Element& pago : lista) {
    for (const Element& dr : pago.ChildrenSameNs("DoctoRelacionado")) {
      documentos_.push_back(dr);
      // Refused before the first row is printed.
      ImporteImprimible(pago.GetAttribute("Monto"), "Monto");
    }
  }
  // Counts every Pago, including one with no documents. This is the "de N" total of each "n de N".
  pagos_ = lista.size();
  c.SetDataRows(static_cast<int>(documentos_.size()));
}

void TPDFEngine::cxnComplPagosGetCols(TDataConnection& c) {
  if (Version40()) {
    for (std::string_view name : kColumnas40) c.WriteField(name, TTipoDato::string, 16);
  } else {
    for (std::string_view name : kColumnas33) c.WriteField(name, TTipoDato::string, 16);
  }
  for (std::string_view name : kColumnasPago) c.WriteField(name, TTipoDato::string, 16);
}

void TPDFEngine::cxnComplPagosGetRow(TDataConnection& c) {
  Element documento;
  // An index past the list leaves the document null, so every column of that row is written empty.
  if (c.DataIndex() < static_cast<int>(documentos_.size())) {
    documento = documentos_[static_cast<size_t>(c.DataIndex())];
  }
  auto write = [&](std::string_view column) {
    std::string value = documento ? documento.GetAttribute(column) : std::string();
    if (column == "ImpuestosDR") value = ImpuestosDocumento(documento);
    c.WriteStrData(EsImporte(column) ? FormatoImporte(ImporteImprimible(value, column)) : value);
  };
  if (Version40()) {
    for (std::string_view column : kColumnas40) write(column);
  } else {
    for (std::string_view column : kColumnas33) write(column);
  }
  // The payment's data above its first document.
  const Element pago = documento ? documento.Parent() : Element();
  // Only the first document's row carries the payment's data, so the payment prints once, above
  // its documents.
  const bool primero = pago && pago.FirstChildSameNs("DoctoRelacionado") == documento;
  size_t numero = 0;  // 1 for the first payment
  // Counts the Pago siblings up to and including this one. For the second of three payments this
  // gives 2, printed as "2 de 3".
  for (Element p = pago ? pago.Parent().FirstChildElement() : Element(); p;
       p = p.NextSiblingElement()) {
    if (p.LocalName() == "Pago") ++numero;
    if (p == pago) break;
  }
  for (std::string_view column : kColumnasPago) {
    std::string value;
    // Later rows still write all fifteen values, empty, so the row keeps the column count declared
    // in GetCols.
    if (!primero) {
      // the payment's data went above its first document
    } else if (column == "Pago") {
      value = std::to_string(numero) + " de " + std::to_string(pagos_);
    } else if (column == "NomFormaPagoP") {
      value = NombreFormaPago(pago.GetAttribute("FormaDePagoP"));
    } else if (column == "Monto") {
      value = FormatoImporte(ImporteImprimible(pago.GetAttribute("Monto"), "Monto"));
    } else if (column == "ImpuestosP") {
      value = ImpuestosPago(pago);
    } else if (column == "FechaPago") {
      value = FechaImpresa(pago.GetAttribute(column));
    } else if (column == "MontoTxt") {
      value = MontoEnLetras(pago.GetAttribute("Monto"), pago.GetAttribute("MonedaP"));
    } else {
      value = pago.GetAttribute(column);
    }
    c.WriteStrData(value);
  }
}

}  // namespace zorbel::printing
