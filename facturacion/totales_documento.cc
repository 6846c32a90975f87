/*
 * Builds the figures a person reviews before an invoice is saved, and the names shown beside each
 * tax. TotalesDelDocumento turns each non-blank line into a concept, sums Importe and Descuento
 * from those concepts, and groups their taxes through ImpuestosDelComprobante. It then reorders
 * the taxes so transfers come before withholdings. NombreImpuesto labels each of those taxes by
 * key, factor and rate, using the helpers above to turn a six-decimal value into text.
 */
#include "facturacion/totales_documento.h"

#include <cstdint>
#include <string>

#include "facturacion/argumento.h"
#include "facturacion/comprobante_corrida.h"

namespace zorbel::facturacion {

namespace {

// A rate of six decimals as a percentage without trailing zeros ("16",
// "26.5", "10.6667").
std::string Porcentaje(util::Decimal tasa) {
  // Example: 0.265000 gives raw 265000, which is 26 whole percent with remainder 5000; that prints
  // as "5000" and trims to "5", giving "26.5".
  const int64_t centesimas = tasa.raw();  // 10^-6 of the unit = 10^-4 of a percent
  const int64_t absoluto = centesimas < 0 ? -centesimas : centesimas;
  std::string texto = (centesimas < 0 ? "-" : "") + std::to_string(absoluto / 10000);
  std::string fraccion = std::to_string(absoluto % 10000);
  // Left-pads the remainder to four digits so that 0.100500 (raw 100500, remainder 500) reads
  // "10.05" rather than "10.5".
  fraccion.insert(0, 4 - fraccion.size(), '0');
  while (!fraccion.empty() && fraccion.back() == '0') fraccion.pop_back();
  if (!fraccion.empty()) texto += "." + fraccion;
  return texto;
}

// A quota without trailing zeros beyond two decimals ("0.35", "1.2543").
std::string Cuota(util::Decimal cuota) {
  std::string texto = cuota.TextoSeisDecimales();
  const size_t punto = texto.find('.');
  // Stops at two decimals, so "2.000000" becomes "2.00".
  while (punto != std::string::npos && texto.size() > punto + 3 && texto.back() == '0') {
    texto.pop_back();
  }
  return texto;
}

const char* NombreDelImpuesto(const std::string& clave) {
  if (clave == "001") return "ISR";
  if (clave == "002") return "IVA";
  if (clave == "003") return "IEPS";
  return "Impuesto";
}

}  // namespace

TotalesDocumento TotalesDelDocumento(const RunState& e) {
  TotalesDocumento t;
  std::vector<ConceptoCfdi> conceptos;
  for (const LineaFactura& l : e.lineas) {
    if (LineaEnBlanco(l)) continue;
    conceptos.push_back(ConceptoDeLaLinea(e, l));
    t.SubTotal += conceptos.back().Importe;
    if (conceptos.back().Descuento) t.Descuento += *conceptos.back().Descuento;
  }
  const ImpuestosComprobante impuestos = ImpuestosDelComprobante(conceptos);
  // Two passes over the same list put transfers first while keeping each group in its original
  // order.
  for (bool retenciones : {false, true}) {
    for (const ImpuestoCfdi& i : impuestos.lineas) {
      if (i.retencion == retenciones) t.impuestos.push_back(i);
    }
  }
  // Total is copied from the run's importes, not summed from the concepts here.
  t.Total = e.importes.Total;
  return t;
}

std::string NombreImpuesto(const ImpuestoCfdi& i) {
  const std::string nombre = NombreDelImpuesto(i.Impuesto);
  // A withholding is named by its tax alone, and its rate is not shown.
  if (i.retencion) return nombre + " retenido";
  switch (i.factor) {
    case TipoFactor::exento:
      return nombre + " exento";
    case TipoFactor::cuota:
      return nombre + " cuota " + Cuota(i.TasaOCuota);
    case TipoFactor::tasa:
      break;
  }
  return nombre + " " + Porcentaje(i.TasaOCuota) + " %";
}

}  // namespace zorbel::facturacion
