#include "facturacion/comprobante.h"

#include <optional>

namespace zorbel::facturacion {

const char* Clave(TipoDeComprobante tipo) {
  switch (tipo) {
    case TipoDeComprobante::ingreso:
      return "I";
    case TipoDeComprobante::egreso:
      return "E";
    case TipoDeComprobante::pago:
      return "P";
  }
  return "";
}

const char* Clave(TipoFactor factor) {
  switch (factor) {
    case TipoFactor::tasa:
      return "Tasa";
    case TipoFactor::cuota:
      return "Cuota";
    case TipoFactor::exento:
      return "Exento";
  }
  return "";
}

namespace {

// Transfers sum per tax, factor and rate; withholdings per tax alone.
bool MismoGrupo(const ImpuestoCfdi& a, const ImpuestoCfdi& b) {
  if (a.retencion != b.retencion || a.Impuesto != b.Impuesto) return false;
  return a.retencion || (a.factor == b.factor && a.TasaOCuota == b.TasaOCuota);
}

void Sumar(std::optional<util::Currency>* total, const std::optional<util::Currency>& importe) {
  if (!importe) return;
  *total = total->value_or(util::Currency()) + *importe;
}

}  // namespace

ImpuestosComprobante ImpuestosDelComprobante(const std::vector<ConceptoCfdi>& conceptos) {
  ImpuestosComprobante out;
  for (const ConceptoCfdi& c : conceptos) {
    for (const ImpuestoCfdi& i : c.impuestos) {
      ImpuestoCfdi* grupo = nullptr;
      for (ImpuestoCfdi& g : out.lineas) {
        if (MismoGrupo(g, i)) grupo = &g;
      }
      if (grupo == nullptr) {
        out.lineas.push_back(i);
      } else {
        grupo->Base += i.Base;
        Sumar(&grupo->Importe, i.Importe);
      }
      Sumar(i.retencion ? &out.TotalImpuestosRetenidos : &out.TotalImpuestosTrasladados, i.Importe);
    }
  }
  return out;
}

}  // namespace zorbel::facturacion
