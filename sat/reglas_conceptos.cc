// Each Concepto: unit, amount within the SAT's window, discount, the tax
// object against its taxes, each tax with its rate, third parties, customs
// data and parts.
#include <string>

#include "sat/reglas.h"

namespace zorbel::sat {

namespace {

using cfdi::xml::Element;

// The exact NombreACuentaTerceros that Terceros demands for the RFC EXT990101NI1; it is compared
// byte for byte with the attribute, with no collapsing of spaces.
constexpr std::string_view kNombreExt =
    "EXPEDICIÓN DE CFDI POR RESIDENTES EN MÉXICO QUE PRESTAN SERVICIOS DE INTERMEDIACIÓN ENTRE "
    "TERCEROS A OFERENTES DE BIENES Y SERVICIOS RESIDENTES EN EL EXTRANJERO";

// Reports codigo when e's Importe falls outside the window VentanaProducto builds from attributes
// a and b at c.decimales; b_exacto is passed through to it, and que only names the product in the
// message. Nothing is reported when Importe, a or b is absent or doesn't parse, or when
// VentanaProducto returns no window.
void EnVentana(Contexto& c, const Element& e, std::string_view codigo, std::string_view a,
               std::string_view b, bool b_exacto, std::string_view que) {
  const auto importe = Numero(e, "Importe");
  const auto x = Numero(e, a);
  const auto y = Numero(e, b);
  if (!importe || !x || !y) return;
  const auto v = VentanaProducto(*x, *y, b_exacto, c.decimales);
  if (!v || v->Contiene(*importe)) return;
  c.informe.Error(std::string(codigo),
                  Nombre(e) + ": el Importe " + e.GetAttribute("Importe") + " no está entre " +
                      Texto(v->inferior, c.decimales) + " y " + Texto(v->superior, c.decimales) +
                      ", los límites de " + std::string(que) + " (" + e.GetAttribute(a) + " × " +
                      e.GetAttribute(b) + ").",
                  e, "Importe");
}

// Checks one Traslado (traslado true) or Retencion of a Concepto, and the flag picks the error
// code family. The checks run in a fixed order and each failure returns: Base, c_Impuesto,
// c_TipoFactor, the Exento case, required rate and amount, the rate in c_TasaOCuota, then the
// Importe window. So an element gets at most one error. E.g. a Traslado with Base 0 and an unknown
// Impuesto yields only CFDI40174.
void Impuesto(Contexto& c, const Element& e, bool traslado) {
  const std::string impuesto = e.GetAttribute("Impuesto");
  const std::string factor = e.GetAttribute("TipoFactor");
  const auto tasa = e.FindAttribute("TasaOCuota");
  const auto importe = e.FindAttribute("Importe");
  const auto base = Numero(e, "Base");
  // Only a Base that parses is checked, and zero is refused along with negatives. A missing Base
  // goes on to the catalogue checks.
  if (base && base->millonesimas <= 0) {
    c.informe.Error(traslado ? "CFDI40174" : "CFDI40181",
                    Nombre(e) + ": la Base " + e.GetAttribute("Base") + " debe ser mayor que cero.",
                    e, "Base");
    return;
  }
  if (c.Vigente("cfdi_40_impuestos", impuesto) == nullptr) {
    c.informe.Error(traslado ? "CFDI40175" : "CFDI40182",
                    Nombre(e) + ": Impuesto (" + impuesto +
                        ") no es una clave vigente del catálogo c_Impuesto.",
                    e, "Impuesto");
    return;
  }
  if (c.Vigente("cfdi_40_tipos_factores", factor) == nullptr) {
    c.informe.Error(traslado ? "CFDI40176" : "CFDI40183",
                    Nombre(e) + ": TipoFactor (" + factor +
                        ") no es una clave vigente del catálogo c_TipoFactor.",
                    e, "TipoFactor");
    return;
  }
  // Exento ends the checks in both directions. A Retencion with it is refused outright. A Traslado
  // with it may carry neither TasaOCuota nor Importe, and when both are present the error points
  // at TasaOCuota.
  if (factor == "Exento") {
    if (!traslado) {
      c.informe.Error("CFDI40184", Nombre(e) + ": una retención no puede tener TipoFactor Exento.",
                      e, "TipoFactor");
    } else if (tasa || importe) {
      c.informe.Error("CFDI40177",
                      Nombre(e) +
                          ": con TipoFactor Exento no deben existir "
                          "TasaOCuota ni Importe.",
                      e, tasa ? "TasaOCuota" : "Importe");
    }
    return;
  }
  // Only traslados must carry both. For retenciones, a missing rate returns on the next line, and
  // a missing Importe makes EnVentana return without a report.
  if (traslado && (!tasa || !importe)) {
    c.informe.Error(
        "CFDI40178",
        Nombre(e) + ": con TipoFactor " + factor + " son obligatorios TasaOCuota e Importe.", e);
    return;
  }
  if (!tasa) return;  // a retention without rate: the schema reports it
  if (!TasaPermitida(c, impuesto, factor, *tasa, traslado)) {
    c.informe.Error(traslado ? "CFDI40179" : "CFDI40185",
                    Nombre(e) + ": TasaOCuota " + *tasa +
                        " no está en el catálogo c_TasaOCuota "
                        "para el impuesto " +
                        impuesto + " con TipoFactor " + factor + ".",
                    e, "TasaOCuota");
    return;
  }
  // Importe must lie within the window around Base × TasaOCuota. b_exacto is true here, unlike the
  // Cantidad × ValorUnitario windows of Conceptos and Partes.
  EnVentana(c, e, traslado ? "CFDI40180" : "CFDI40186", "Base", "TasaOCuota", true,
            "Base × TasaOCuota");
}

// ObjetoImp against the taxes the Concepto carries.
void Objeto(Contexto& c, const Element& k) {
  const std::string objeto = k.GetAttribute("ObjetoImp");
  const Element impuestos = k.FirstChildSameNs("Impuestos");
  // An ObjetoImp that isn't in force stops here, so none of the per-key rules below fire on it.
  if (c.Vigente("cfdi_40_objetos_impuestos", objeto) == nullptr) {
    c.informe.Error("CFDI40170",
                    Nombre(k) + ": ObjetoImp (" + objeto +
                        ") no es una clave vigente del catálogo c_ObjetoImp.",
                    k, "ObjetoImp");
    return;
  }
  // 02 requires the Impuestos node, and 01, 03, 04 and 05 forbid it; other keys are not
  // constrained by this step. After either error the scan below still runs when Impuestos exists.
  if (objeto == "02" && !impuestos) {
    c.informe.Error("CFDI40171", Nombre(k) + ": con ObjetoImp 02 debe existir el nodo Impuestos.",
                    k, "ObjetoImp");
  } else if ((objeto == "01" || objeto == "03" || objeto == "04" || objeto == "05") && impuestos) {
    c.informe.Error("CFDI40172",
                    Nombre(k) + ": con ObjetoImp " + objeto + " no debe existir el nodo Impuestos.",
                    k, "ObjetoImp");
  }
  if (!impuestos) return;
  // The flags are gathered from every child of every child of Impuestos, whatever the group's
  // name. iva is set for any 002, iva_o_ieps for any 002 or 003, and ieps_trasladado only for a
  // 003 whose element is named Traslado.
  bool ieps_trasladado = false, iva_o_ieps = false, iva = false;
  for (const Element& grupo : impuestos.Children()) {
    for (const Element& t : grupo.Children()) {
      const std::string imp = t.GetAttribute("Impuesto");
      if (imp == "002") iva = true;
      if (imp == "002" || imp == "003") iva_o_ieps = true;
      if (imp == "003" && t.LocalName() == "Traslado") ieps_trasladado = true;
    }
  }
  // 06 and 08 forbid both taxes in either direction; 07 forbids 002 and needs a transferred 003.
  // E.g. ObjetoImp 07 with a Traslado 003 and a Retencion 002 sets iva and is reported as
  // CFDI140227.
  if ((objeto == "06" || objeto == "08") && iva_o_ieps) {
    c.informe.Error("CFDI140226",
                    Nombre(k) + ": con ObjetoImp " + objeto +
                        " no debe haber impuestos IVA (002) ni IEPS (003).",
                    k, "ObjetoImp");
  } else if (objeto == "07" && (iva || !ieps_trasladado)) {
    c.informe.Error("CFDI140227",
                    Nombre(k) +
                        ": con ObjetoImp 07 no debe haber IVA (002) y debe "
                        "haber un traslado de IEPS (003).",
                    k, "ObjetoImp");
  }
}

void Terceros(Contexto& c, const Element& k) {
  // Without ACuentaTerceros there is nothing to check, and only the first such child is examined.
  const Element t = k.FirstChildSameNs("ACuentaTerceros");
  if (!t) return;
  const std::string rfc = t.GetAttribute("RfcACuentaTerceros");
  const Element emisor = c.comprobante.FirstChildSameNs("Emisor");
  const Element receptor = c.comprobante.FirstChildSameNs("Receptor");
  // A missing Emisor or Receptor is skipped rather than compared, so the RFC is matched only
  // against the parties present.
  if ((emisor && rfc == emisor.GetAttribute("Rfc")) ||
      (receptor && rfc == receptor.GetAttribute("Rfc"))) {
    c.informe.Error("CFDI40188",
                    Nombre(t) + ": RfcACuentaTerceros (" + rfc +
                        ") no puede ser el del emisor ni el del receptor.",
                    t, "RfcACuentaTerceros");
  }
  // The regime check doesn't depend on the RFC test above, so both errors can be reported for one
  // node.
  const std::string regimen = t.GetAttribute("RegimenFiscalACuentaTerceros");
  if (c.Vigente("cfdi_40_regimenes_fiscales", regimen) == nullptr) {
    c.informe.Error("CFDI40191",
                    Nombre(t) + ": RegimenFiscalACuentaTerceros (" + regimen +
                        ") no es una clave vigente del catálogo c_RegimenFiscal.",
                    t, "RegimenFiscalACuentaTerceros");
  }
  // The three rules below apply only to this RFC value. They don't stop one another, so all three
  // may be reported together.
  if (rfc != "EXT990101NI1") return;
  if (regimen != "616") {
    c.informe.Error("CFDI140223",
                    Nombre(t) +
                        ": con RfcACuentaTerceros EXT990101NI1 el "
                        "RegimenFiscalACuentaTerceros debe ser 616 y es " +
                        regimen + ".",
                    t, "RegimenFiscalACuentaTerceros");
  }
  if (t.GetAttribute("NombreACuentaTerceros") != kNombreExt) {
    c.informe.Error("CFDI40189",
                    Nombre(t) +
                        ": con RfcACuentaTerceros EXT990101NI1 el "
                        "NombreACuentaTerceros debe ser \"" +
                        std::string(kNombreExt) + "\".",
                    t, "NombreACuentaTerceros");
  }
  // The fiscal postal code is compared as text with the Comprobante's LugarExpedicion.
  const std::string cp = t.GetAttribute("DomicilioFiscalACuentaTerceros");
  if (cp != c.comprobante.GetAttribute("LugarExpedicion")) {
    c.informe.Error("CFDI40193",
                    Nombre(t) +
                        ": con RfcACuentaTerceros EXT990101NI1 el "
                        "DomicilioFiscalACuentaTerceros (" +
                        cp +
                        ") debe ser igual a "
                        "LugarExpedicion.",
                    t, "DomicilioFiscalACuentaTerceros");
  }
}

// InformacionAduanera is an error only when c.comercio_exterior is set, and each such child gets
// its own error. The caller chooses codigo: CFDI40195 for a Concepto, CFDI40200 for a Parte.
void Aduana(Contexto& c, const Element& e, std::string_view codigo) {
  if (!c.comercio_exterior) return;
  for (const Element& a : e.ChildrenSameNs("InformacionAduanera")) {
    c.informe.Error(std::string(codigo),
                    Nombre(e) + ": InformacionAduanera (" + a.GetAttribute("NumeroPedimento") +
                        ") no debe existir con el complemento de "
                        "comercio exterior.",
                    a, "NumeroPedimento");
  }
}

}  // namespace

namespace {

// One row of c_TasaOCuota, read once.
struct Tasa {
  std::string impuesto;  // 001, 002, 003
  // TipoFactor as written in the catalogue, compared verbatim with the document's TipoFactor.
  std::string factor;
  // These flags record which directions the row allows, and whether valor is an exact rate (fijo)
  // or the top of a range that starts at minimo.
  bool traslado, retencion, fijo;
  // minimo falls back to a default Decimal when its column doesn't parse. valor is required, and
  // rows whose valor doesn't parse are dropped.
  Decimal minimo, valor;
  // The row is kept so TasaPermitida can ask whether it is in force on the catalogue date; it
  // points into the catalogue the table was built from.
  const Fila* fila;
};

// The table is built once, from the catalogue passed on the first call. The static is initialised
// a single time, so later calls get the same vector whatever cat they pass.
const std::vector<Tasa>& Tasas(const Catalogos& cat) {
  static const std::vector<Tasa> tasas = [&cat] {
    std::vector<Tasa> t;
    for (const Fila& f : cat["cfdi_40_reglas_tasa_cuota"].Filas()) {
      // The catalogue names the tax ("IVA", "IVA Crédito aplicado del 50%").
      const std::string nombre(f["impuesto"]);
      // The key comes from the first word of the name: "IVA Crédito aplicado del 50%" gives "IVA"
      // and so 002. Rows whose first word isn't ISR, IVA or IEPS, or whose valor doesn't parse,
      // are left out.
      const std::string primera = nombre.substr(0, nombre.find(' '));
      const std::string clave = primera == "ISR"    ? "001"
                                : primera == "IVA"  ? "002"
                                : primera == "IEPS" ? "003"
                                                    : "";
      const auto valor = LeerDecimal(f["valor"]);
      if (clave.empty() || !valor) continue;
      t.push_back({clave, std::string(f["factor"]), f.Marca("traslado"), f.Marca("retencion"),
                   f["tipo"] == "Fijo", LeerDecimal(f["minimo"]).value_or(Decimal{}), *valor, &f});
    }
    return t;
  }();
  return tasas;
}

}  // namespace

// Returns true when some row for this tax, factor and direction is in force on c.FechaCatalogos()
// and accepts the rate. A fixed row must equal the rate, and a range row must contain it, both
// ends included. E.g. with a range row of minimo 0.000000 and valor 0.500000, the text "0.25"
// parses and passes. A rate that doesn't parse is always refused.
bool TasaPermitida(const Contexto& c, std::string_view impuesto, std::string_view factor,
                   std::string_view tasa_texto, bool traslado) {
  const auto tasa = LeerDecimal(tasa_texto);
  if (!tasa) return false;
  for (const Tasa& t : Tasas(c.cat)) {
    if (t.impuesto != impuesto || t.factor != factor || !(traslado ? t.traslado : t.retencion)) {
      continue;
    }
    if (!t.fila->VigenteEn(c.FechaCatalogos())) continue;
    if (t.fijo ? *tasa == t.valor : (t.minimo <= *tasa && *tasa <= t.valor)) return true;
  }
  return false;
}

void ReglasConceptos(Contexto& c) {
  const Element conceptos = c.comprobante.FirstChildSameNs("Conceptos");
  // Without Conceptos no rule runs, and the closing CFDI40162 notice isn't issued either.
  if (!conceptos) return;
  // A positive ValorUnitario is required only for types I, E and N. Partes below are checked
  // whatever the type.
  const bool ien = c.tipo == "I" || c.tipo == "E" || c.tipo == "N";
  for (const Element& k : conceptos.ChildrenSameNs("Concepto")) {
    const std::string unidad = k.GetAttribute("ClaveUnidad");
    if (c.Vigente("cfdi_40_claves_unidades", unidad) == nullptr) {
      c.informe.Error("CFDI40165",
                      Nombre(k) + ": ClaveUnidad (" + unidad +
                          ") no es una clave vigente del catálogo c_ClaveUnidad.",
                      k, "ClaveUnidad");
    }
    const auto valor = Numero(k, "ValorUnitario");
    // Zero is refused along with negatives, and a value that doesn't parse is skipped.
    if (ien && valor && valor->millonesimas <= 0) {
      c.informe.Error("CFDI40166",
                      Nombre(k) + ": el ValorUnitario " + k.GetAttribute("ValorUnitario") +
                          " debe ser mayor que cero.",
                      k, "ValorUnitario");
    }
    EnVentana(c, k, "CFDI40167", "Cantidad", "ValorUnitario", false, "Cantidad × ValorUnitario");
    const auto importe = Numero(k, "Importe");
    const auto descuento = Numero(k, "Descuento");
    // Both amounts must parse for these checks. Descuento must then use as many decimals as the
    // Concepto's own Importe, not c.decimales, and it may equal Importe but not exceed it.
    if (importe && descuento) {
      Decimales(c, k, "Descuento", "CFDI40168", importe->decimales);
      if (*descuento > *importe) {
        c.informe.Error("CFDI40169",
                        Nombre(k) + ": el Descuento " + k.GetAttribute("Descuento") +
                            " es mayor que el Importe " + k.GetAttribute("Importe") + ".",
                        k, "Descuento");
      }
    }
    // Objeto reads the same Impuestos node on its own, and both checks run. So an Impuestos under
    // ObjetoImp 01 is reported there and still has each tax checked here.
    Objeto(c, k);
    if (const Element impuestos = k.FirstChildSameNs("Impuestos")) {
      const Element traslados = impuestos.FirstChildSameNs("Traslados");
      const Element retenciones = impuestos.FirstChildSameNs("Retenciones");
      // An Impuestos with neither group is reported but not skipped; the loops below then find
      // nothing.
      if (!traslados && !retenciones) {
        c.informe.Error("CFDI40173",
                        Nombre(k) +
                            ": el nodo Impuestos debe tener Traslados, "
                            "Retenciones o ambos.",
                        impuestos);
      }
      if (traslados) {
        for (const Element& t : traslados.ChildrenSameNs("Traslado")) Impuesto(c, t, true);
      }
      if (retenciones) {
        for (const Element& r : retenciones.ChildrenSameNs("Retencion")) Impuesto(c, r, false);
      }
    }
    // Terceros, Aduana and the Partes run for every Concepto, whatever errors came before.
    Terceros(c, k);
    Aduana(c, k, "CFDI40195");
    // Partes repeat the Concepto's value and window checks under their own codes, and their
    // customs data falls under the same foreign-trade rule.
    for (const Element& p : k.ChildrenSameNs("Parte")) {
      const auto vu = Numero(p, "ValorUnitario");
      if (vu && vu->millonesimas <= 0) {
        c.informe.Error("CFDI40197",
                        Nombre(p) + ": el ValorUnitario " + p.GetAttribute("ValorUnitario") +
                            " debe ser mayor que cero.",
                        p, "ValorUnitario");
      }
      EnVentana(c, p, "CFDI40198", "Cantidad", "ValorUnitario", false, "Cantidad × ValorUnitario");
      Aduana(c, p, "CFDI40200");
    }
  }
  // Issued once for each comprobante that has Conceptos, whether or not any error was found.
  c.informe.Aviso("CFDI40162",
                  "Las claves ClaveProdServ no se buscan en c_ClaveProdServ "
                  "(catálogo no incluido), ni los impuestos o complementos que exige cada clave.");
}

}  // namespace zorbel::sat
