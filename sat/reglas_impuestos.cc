// The tax summary of the Comprobante against the taxes of its Conceptos.
#include <map>
#include <set>
#include <string>

#include "sat/reglas.h"

namespace zorbel::sat {

namespace {

using cfdi::xml::Element;

// Sums of the Conceptos' taxes for one combination.
struct Suma {
  // base is summed only for traslados; for retenciones only importe is filled.
  Decimal base, importe;
};

// "002|Tasa|0.160000" ("002|Exento" without a rate): the rate normalised,
// so that "0.16" and "0.160000" meet.
std::string Clave(const Element& e) {
  std::string clave = e.GetAttribute("Impuesto") + "|" + e.GetAttribute("TipoFactor");
  // Exento keys stop at the factor. A rate that doesn't parse is kept as written, so it still
  // forms a key of its own.
  if (e.GetAttribute("TipoFactor") != "Exento") {
    const auto tasa = Numero(e, "TasaOCuota");
    clave += "|" + (tasa ? Texto(*tasa, 6) : e.GetAttribute("TasaOCuota"));
  }
  return clave;
}

}  // namespace

// Compares the comprobante's Impuestos summary with sums over its Conceptos. First the concept
// taxes are totalled by key. Then each summary Retencion and Traslado is matched to its sum, and
// keys that the Conceptos carry but the summary lacks are reported. Finally each total is checked
// against the summary's own amounts.
void ReglasImpuestos(Contexto& c) {
  const Element& comp = c.comprobante;
  const Element resumen = comp.FirstChildSameNs("Impuestos");

  // What the Conceptos carry.
  std::map<std::string, Suma> traslados, retenciones;
  // alguno_traslado marks any concept Traslado, and alguno_no_exento marks one whose TipoFactor
  // isn't Exento. Together they tell whether every concept traslado is exempt.
  bool alguno_no_exento = false, alguno_traslado = false;
  if (const Element conceptos = comp.FirstChildSameNs("Conceptos")) {
    for (const Element& k : conceptos.ChildrenSameNs("Concepto")) {
      const Element imp = k.FirstChildSameNs("Impuestos");
      if (!imp) continue;
      if (const Element ts = imp.FirstChildSameNs("Traslados")) {
        for (const Element& t : ts.ChildrenSameNs("Traslado")) {
          alguno_traslado = true;
          if (t.GetAttribute("TipoFactor") != "Exento") alguno_no_exento = true;
          // Traslados are grouped by Clave, so 0.16 and 0.160000 share one sum. A Base or Importe
          // that doesn't parse adds nothing.
          Suma& s = traslados[Clave(t)];
          if (const auto b = Numero(t, "Base")) s.base = s.base + *b;
          if (const auto i = Numero(t, "Importe")) s.importe = s.importe + *i;
        }
      }
      if (const Element rs = imp.FirstChildSameNs("Retenciones")) {
        for (const Element& r : rs.ChildrenSameNs("Retencion")) {
          // Retenciones are grouped by Impuesto alone, whatever their factor or rate.
          Suma& s = retenciones[r.GetAttribute("Impuesto")];
          if (const auto i = Numero(r, "Importe")) s.importe = s.importe + *i;
        }
      }
    }
  }

  // Without a summary only its absence matters: the summary is required when any Concepto has a
  // tax.
  if (!resumen) {
    if (!traslados.empty() || !retenciones.empty()) {
      c.informe.Error("CFDI40212",
                      "Falta el nodo Impuestos del comprobante: los conceptos "
                      "tienen impuestos.",
                      comp);
    }
    return;
  }
  // For types T and P the summary is refused, and nothing else in it is checked.
  if (c.tipo == "T" || c.tipo == "P") {
    c.informe.Error("CFDI40201",
                    "Con TipoDeComprobante " + c.tipo + " no debe existir el nodo Impuestos.",
                    resumen);
    return;
  }
  Decimales(c, resumen, "TotalImpuestosRetenidos", "CFDI40202", c.decimales);
  Decimales(c, resumen, "TotalImpuestosTrasladados", "CFDI40204", c.decimales);

  // Retenciones.
  Decimal suma_retenido;
  std::set<std::string> vistos;
  const Element rs = resumen.FirstChildSameNs("Retenciones");
  if (rs) {
    if (!resumen.HasAttribute("TotalImpuestosRetenidos")) {
      c.informe.Error("CFDI40206",
                      "Impuestos: con Retenciones debe existir "
                      "TotalImpuestosRetenidos.",
                      resumen, "TotalImpuestosRetenidos");
    }
    for (const Element& r : rs.ChildrenSameNs("Retencion")) {
      const std::string impuesto = r.GetAttribute("Impuesto");
      if (c.Vigente("cfdi_40_impuestos", impuesto) == nullptr) {
        c.informe.Error("CFDI40207",
                        "Impuestos/Retencion: Impuesto (" + impuesto +
                            ") no es una clave vigente del catálogo c_Impuesto.",
                        r, "Impuesto");
      }
      // vistos catches a repeated Impuesto here, and after the loop it tells which concept
      // retenciones were never listed.
      if (!vistos.insert(impuesto).second) {
        c.informe.Error("CFDI40208",
                        "Impuestos/Retencion: hay más de una retención del "
                        "impuesto " +
                            impuesto + ".",
                        r, "Impuesto");
      }
      Decimales(c, r, "Importe", "CFDI40210", c.decimales);
      const auto importe = Numero(r, "Importe");
      if (importe) suma_retenido = suma_retenido + *importe;
      // operator[] adds a zero entry for a tax no Concepto retains, so such a Retencion is
      // expected to be zero. Because it is also in vistos, it isn't reported as missing below.
      const Decimal esperado = Redondear(retenciones[impuesto].importe, c.decimales);
      if (importe && *importe != esperado) {
        c.informe.Error("CFDI40211",
                        "Impuestos/Retencion " + impuesto + ": el Importe " +
                            r.GetAttribute("Importe") +
                            " no es la suma de las retenciones de los "
                            "conceptos (" +
                            Texto(esperado, c.decimales) + ").",
                        r, "Importe");
      }
    }
  }
  for (const auto& [impuesto, suma] : retenciones) {
    if (!vistos.contains(impuesto)) {
      c.informe.Error("CFDI40211",
                      "Impuestos: falta la Retencion del impuesto " + impuesto +
                          " que tienen los conceptos (" + Texto(suma.importe, c.decimales) + ").",
                      resumen);
    }
  }
  // The total is compared with the rounded sum of the summary's own Importes, not with the concept
  // sums. E.g. Retencion Importes 10.00 and 5.50 require a TotalImpuestosRetenidos of 15.50.
  if (const auto total = Numero(resumen, "TotalImpuestosRetenidos")) {
    if (*total != Redondear(suma_retenido, c.decimales)) {
      c.informe.Error(
          "CFDI40203",
          "Impuestos: TotalImpuestosRetenidos " + resumen.GetAttribute("TotalImpuestosRetenidos") +
              " no es la suma de las retenciones (" + Texto(suma_retenido, c.decimales) + ").",
          resumen, "TotalImpuestosRetenidos");
    }
  }

  // Traslados.
  Decimal suma_trasladado;
  // vistos is reused for traslados, now holding Clave keys instead of tax codes.
  vistos.clear();
  const Element ts = resumen.FirstChildSameNs("Traslados");
  // This CFDI40212 is for the missing total; the same code is used above for the missing node.
  if (alguno_no_exento && !resumen.HasAttribute("TotalImpuestosTrasladados")) {
    c.informe.Error("CFDI40212",
                    "Impuestos: debe existir TotalImpuestosTrasladados porque "
                    "hay traslados que no son exentos.",
                    resumen, "TotalImpuestosTrasladados");
  }
  if (ts) {
    for (const Element& t : ts.ChildrenSameNs("Traslado")) {
      const std::string impuesto = t.GetAttribute("Impuesto");
      const std::string factor = t.GetAttribute("TipoFactor");
      const bool exento = factor == "Exento";
      // When every concept traslado is exempt, no summary Traslado may carry TasaOCuota or
      // Importe.
      if (alguno_traslado && !alguno_no_exento &&
          (t.HasAttribute("TasaOCuota") || t.HasAttribute("Importe"))) {
        c.informe.Error("CFDI40213",
                        "Impuestos/Traslado: todos los traslados de los conceptos "
                        "son exentos; solo deben registrarse Base, Impuesto y TipoFactor.",
                        t);
      }
      Decimales(c, t, "Base", "CFDI40214", c.decimales);
      Decimales(c, t, "Importe", "CFDI40220", c.decimales);
      if (c.Vigente("cfdi_40_impuestos", impuesto) == nullptr) {
        c.informe.Error("CFDI40217",
                        "Impuestos/Traslado: Impuesto (" + impuesto +
                            ") no es una clave vigente del catálogo c_Impuesto.",
                        t, "Impuesto");
        // An unknown Impuesto skips the rest of the loop: its key isn't marked as seen, and its
        // Importe isn't added to suma_trasladado.
        continue;
      }
      // Clave normalises the rate, so a summary 0.16 meets a concept 0.160000, and two summary
      // lines that normalise alike count as duplicates.
      const std::string clave = Clave(t);
      if (!vistos.insert(clave).second) {
        c.informe.Error("CFDI40218",
                        "Impuestos/Traslado: hay más de un traslado de " + impuesto + " " + factor +
                            " " + t.GetAttribute("TasaOCuota") + ".",
                        t, "Impuesto");
      }
      const auto tasa = t.FindAttribute("TasaOCuota");
      if (!exento && tasa && !TasaPermitida(c, impuesto, factor, *tasa, true)) {
        c.informe.Error("CFDI40219",
                        "Impuestos/Traslado: TasaOCuota " + *tasa +
                            " no está en el catálogo c_TasaOCuota para el impuesto " + impuesto +
                            " con TipoFactor " + factor + ".",
                        t, "TasaOCuota");
      }
      // operator[] yields zero sums for a key that no Concepto carries, so such a line is checked
      // against zero.
      const Suma& s = traslados[clave];
      // The concept sums are rounded to c.decimales before comparing, so the summary must equal
      // the rounded sum exactly.
      const Decimal base = Redondear(s.base, c.decimales);
      if (const auto b = Numero(t, "Base"); b && *b != base) {
        // A mismatched Base is reported as CFDI40216 on exempt lines and as CFDI40215 on taxed
        // ones.
        c.informe.Error(exento ? "CFDI40216" : "CFDI40215",
                        "Impuestos/Traslado " + impuesto + " " + factor + ": la Base " +
                            t.GetAttribute("Base") +
                            " no es la suma de las bases de los conceptos (" +
                            Texto(base, c.decimales) + ").",
                        t, "Base");
      }
      const auto importe = Numero(t, "Importe");
      if (importe) suma_trasladado = suma_trasladado + *importe;
      const Decimal esperado = Redondear(s.importe, c.decimales);
      if (importe && *importe != esperado) {
        c.informe.Error("CFDI40221",
                        "Impuestos/Traslado " + impuesto + " " + factor + " " +
                            t.GetAttribute("TasaOCuota") + ": el Importe " +
                            t.GetAttribute("Importe") +
                            " no es la suma de los traslados de los conceptos (" +
                            Texto(esperado, c.decimales) + ").",
                        t, "Importe");
      }
    }
  }
  // Keys the Conceptos carry but no valid summary Traslado matched are reported by their Clave
  // text, e.g. "002|Tasa|0.160000".
  for (const auto& [clave, suma] : traslados) {
    if (!vistos.contains(clave)) {
      c.informe.Error("CFDI40221",
                      "Impuestos: falta el Traslado " + clave + " que tienen los conceptos.",
                      resumen);
    }
  }
  // As with retenciones, the total is checked against the rounded sum of the summary Traslado
  // Importes that were counted.
  if (const auto total = Numero(resumen, "TotalImpuestosTrasladados")) {
    if (*total != Redondear(suma_trasladado, c.decimales)) {
      c.informe.Error("CFDI40205",
                      "Impuestos: TotalImpuestosTrasladados " +
                          resumen.GetAttribute("TotalImpuestosTrasladados") +
                          " no es la suma de los traslados (" +
                          Texto(suma_trasladado, c.decimales) + ").",
                      resumen, "TotalImpuestosTrasladados");
    }
  }
}

}  // namespace zorbel::sat
