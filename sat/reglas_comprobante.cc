// The Comprobante's own attributes: payment, currency, sums and total, type,
// export, the global-invoice node, related documents, the date and the
// stamp's SelloCFD.
#include <cstdint>
#include <string>
#include <vector>

#include "cfdi/cadena.h"
#include "sat/reglas.h"

namespace zorbel::sat {

namespace {

using cfdi::xml::Element;

// Exact, case-sensitive comparison against each option. An empty list gives false.
bool Es(std::string_view v, std::initializer_list<std::string_view> opciones) {
  for (auto o : opciones) {
    if (v == o) return true;
  }
  return false;
}

// Seconds since 1970 of "yyyy-mm-ddThh:mm:ss"; nothing for another text.
std::optional<int64_t> Segundos(std::string_view f) {
  // Only the length and the separators at positions 4, 7 and 10 are checked. The characters at 13
  // and 16 are never read, and anything after position 19 is ignored.
  if (f.size() < 19 || f[4] != '-' || f[7] != '-' || f[10] != 'T') return std::nullopt;
  // Reads len digits starting at position at. Any non-digit makes it return -1, which the range
  // test below rejects.
  auto n = [&](size_t at, size_t len) -> int {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) {
      if (f[i] < '0' || f[i] > '9') return -1;
      v = v * 10 + (f[i] - '0');
    }
    return v;
  };
  int y = n(0, 4), m = n(5, 2), d = n(8, 2), hh = n(11, 2), mm = n(14, 2), ss = n(17, 2);
  // Day and hour have no upper bound here. A day such as 31 in a shorter month rolls into the next
  // month in the day count.
  if (y < 0 || m < 1 || m > 12 || d < 1 || hh < 0 || mm < 0 || ss < 0) return std::nullopt;
  // Days from the civil date (proleptic Gregorian).
  y -= m <= 2;
  // Counts from March, so January and February are taken as months 10 and 11 of the year before,
  // and the leap day falls at the end of a counted year. Example: "2024-03-04T10:00:00" gives era
  // 5, yoe 24, doy 3 and doe 8769. dias is then 5 × 146097 + 8769 − 719468 = 19786, and the result
  // is 19786 × 86400 + 36000.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t dias = static_cast<int64_t>(era) * 146097 + doe - 719468;
  return dias * 86400 + hh * 3600 + mm * 60 + ss;
}

// Transfers (T) and payments (P) may carry neither FormaPago nor MetodoPago. Other types must use
// keys that are current in each catalogue. A null result from Vigente counts as not current.
void Pago(Contexto& c) {
  const Element& comp = c.comprobante;
  const auto forma = comp.FindAttribute("FormaPago");
  const auto metodo = comp.FindAttribute("MetodoPago");
  const bool t_o_p = Es(c.tipo, {"T", "P"});
  if (forma) {
    if (t_o_p) {
      c.informe.Error("CFDI40103",
                      "El atributo FormaPago (" + *forma +
                          ") no debe existir cuando "
                          "TipoDeComprobante es " +
                          c.tipo + ".",
                      comp, "FormaPago");
    } else if (c.Vigente("cfdi_40_formas_pago", *forma) == nullptr) {
      c.informe.Error("CFDI40104",
                      "El atributo FormaPago (" + *forma +
                          ") no es una clave vigente del catálogo c_FormaPago.",
                      comp, "FormaPago");
    }
  }
  if (metodo) {
    if (t_o_p) {
      c.informe.Error("CFDI40125",
                      "El atributo MetodoPago (" + *metodo +
                          ") no debe existir cuando "
                          "TipoDeComprobante es " +
                          c.tipo + ".",
                      comp, "MetodoPago");
    } else if (c.Vigente("cfdi_40_metodos_pago", *metodo) == nullptr) {
      c.informe.Error("CFDI40124",
                      "El atributo MetodoPago (" + *metodo +
                          ") no es una clave vigente del catálogo c_MetodoPago.",
                      comp, "MetodoPago");
    } else if (*metodo == "PPD" && forma && *forma != "99") {
      c.informe.Error("CFDI40105",
                      "Con MetodoPago PPD el atributo FormaPago debe ser 99 y es " + *forma + ".",
                      comp, "FormaPago");
    }
  }
}

// The catalogue check runs independently of the branches below, so an unknown currency still gets
// the TipoCambio checks.
void Moneda(Contexto& c) {
  const Element& comp = c.comprobante;
  const std::string moneda = comp.GetAttribute("Moneda");
  const auto tipo_cambio = comp.FindAttribute("TipoCambio");
  if (c.Vigente("cfdi_40_monedas", moneda) == nullptr) {
    c.informe.Error(
        "CFDI40113",
        "El atributo Moneda (" + moneda + ") no es una clave vigente del catálogo c_Moneda.", comp,
        "Moneda");
  }
  if (moneda == "MXN") {
    if (tipo_cambio) {
      const auto tc = LeerDecimal(*tipo_cambio);
      // Decimals are held in millionths, so a rate of 1 is 1000000. "1.000000" passes, while "1.5"
      // or unreadable text fails.
      if (!tc || tc->millonesimas != 1000000) {
        c.informe.Error(
            "CFDI40114",
            "Con Moneda MXN el atributo TipoCambio debe ser 1 y es " + *tipo_cambio + ".", comp,
            "TipoCambio");
      }
    }
  } else if (moneda == "XXX") {
    if (tipo_cambio) {
      c.informe.Error(
          "CFDI40116",
          "Con Moneda XXX el atributo TipoCambio (" + *tipo_cambio + ") no debe existir.", comp,
          "TipoCambio");
    }
  } else if (!tipo_cambio) {
    c.informe.Error("CFDI40115", "Con Moneda " + moneda + " el atributo TipoCambio es obligatorio.",
                    comp, "TipoCambio");
  } else {
    // A present rate for a foreign currency is never refused here, only noted.
    c.informe.Aviso("CFDI40118",
                    "El TipoCambio " + *tipo_cambio + " de " + moneda +
                        " no se compara con el tipo de cambio publicado del día (dato que solo "
                        "tiene el PAC).");
  }
}

// SubTotal, Descuento and Total against the Conceptos and the tax summary.
void Sumas(Contexto& c) {
  const Element& comp = c.comprobante;
  // Decimales checks these attributes against c.decimales under their own codes, before the sums
  // below.
  Decimales(c, comp, "SubTotal", "CFDI40107", c.decimales);
  Decimales(c, comp, "Descuento", "CFDI40112", c.decimales);
  const auto subtotal = Numero(comp, "SubTotal");
  const auto descuento = Numero(comp, "Descuento");
  const auto total = Numero(comp, "Total");

  Decimal importes, descuentos;
  bool hay_descuentos = false, sumables = true;
  const Element conceptos = comp.FirstChildSameNs("Conceptos");
  if (conceptos) {
    // A concept with no readable Importe stops the SubTotal comparison but not the discount sum.
    // In the export fixture, 250.00 + 100.00 + 241.00 = 591.00, which matches its SubTotal.
    for (const Element& k : conceptos.ChildrenSameNs("Concepto")) {
      const auto imp = Numero(k, "Importe");
      if (!imp)
        sumables = false;
      else
        importes = importes + *imp;
      if (const auto d = Numero(k, "Descuento")) {
        hay_descuentos = true;
        descuentos = descuentos + *d;
      }
    }
  }
  const bool ien = Es(c.tipo, {"I", "E", "N"});
  // Only income (I), expense (E) and payroll (N) documents must have SubTotal equal to the rounded
  // sum of the concept amounts.
  if (subtotal && ien && sumables) {
    const Decimal esperado = Redondear(importes, c.decimales);
    if (*subtotal != esperado) {
      c.informe.Error("CFDI40108",
                      "El SubTotal " + comp.GetAttribute("SubTotal") +
                          " no es igual a la suma de los importes de los conceptos (" +
                          Texto(esperado, c.decimales) + ").",
                      comp, "SubTotal");
    }
  }
  if (subtotal && Es(c.tipo, {"T", "P"}) && subtotal->millonesimas != 0) {
    c.informe.Error("CFDI40109",
                    "Con TipoDeComprobante " + c.tipo + " el SubTotal debe ser 0 y es " +
                        comp.GetAttribute("SubTotal") + ".",
                    comp, "SubTotal");
  }
  if (subtotal && descuento && *descuento > *subtotal) {
    c.informe.Error("CFDI40110",
                    "El Descuento " + comp.GetAttribute("Descuento") +
                        " es mayor que el SubTotal " + comp.GetAttribute("SubTotal") + ".",
                    comp, "Descuento");
  }
  if (ien && hay_descuentos) {
    const Decimal esperado = Redondear(descuentos, c.decimales);
    // Concepts whose discounts are all zero gave none: the Comprobante may
    // leave its Descuento out, as the SAT accepts.
    const bool ninguno = !descuento && esperado.millonesimas == 0;
    // Example: a concept with Descuento 100.00 needs the Comprobante's Descuento to be 100.00. If
    // it is absent, or any other value, the result is CFDI40111.
    if (!ninguno && (!descuento || *descuento != esperado)) {
      c.informe.Error("CFDI40111",
                      "El Descuento del comprobante (" +
                          (descuento ? comp.GetAttribute("Descuento") : std::string("ausente")) +
                          ") debe ser la suma de los descuentos de los conceptos (" +
                          Texto(esperado, c.decimales) + ").",
                      comp, "Descuento");
    }
  } else if (descuento && descuento->millonesimas != 0 && (ien || Es(c.tipo, {"T", "P"}))) {
    // With no concept discount, a nonzero Descuento on the document is refused. A Descuento of
    // exactly 0 is let through.
    c.informe.Error("CFDI40111",
                    "El Descuento " + comp.GetAttribute("Descuento") + " no debe existir: " +
                        (ien ? std::string("ningún concepto tiene descuento.")
                             : "TipoDeComprobante es " + c.tipo + "."),
                    comp, "Descuento");
  }

  // Without both SubTotal and Total there is nothing to compare, so only the checks above apply.
  if (!subtotal || !total) return;
  // An absent Descuento counts as zero. Example: SubTotal 591.00 − Descuento 100.00 with no taxes
  // gives the expected Total of 491.00.
  Decimal esperado = *subtotal - (descuento ? *descuento : Decimal{});
  if (const Element imp = comp.FirstChildSameNs("Impuestos")) {
    if (const auto t = Numero(imp, "TotalImpuestosTrasladados")) esperado = esperado + *t;
    if (const auto r = Numero(imp, "TotalImpuestosRetenidos")) esperado = esperado - *r;
  }
  // Taxes from the ImpuestosLocales complement are added and subtracted like the federal ones.
  if (const Element local = cfdi::FindComplement(comp, "ImpuestosLocales")) {
    if (const auto t = Numero(local, "TotaldeTraslados")) esperado = esperado + *t;
    if (const auto r = Numero(local, "TotaldeRetenciones")) esperado = esperado - *r;
  }
  // The sum is rounded to the document's decimals before the exact comparison, so any difference
  // left after rounding is an error.
  esperado = Redondear(esperado, c.decimales);
  if (*total != esperado) {
    c.informe.Error("CFDI40119",
                    "El Total " + comp.GetAttribute("Total") +
                        " no es igual a SubTotal − Descuento + impuestos trasladados − impuestos "
                        "retenidos (" +
                        Texto(esperado, c.decimales) + ").",
                    comp, "Total");
  }
}

// c.comercio_exterior comes from the context. Per the tests, a node of the same name in another
// namespace does not set it.
void TipoYExportacion(Contexto& c) {
  const Element& comp = c.comprobante;
  if (c.Vigente("cfdi_40_tipos_comprobantes", c.tipo) == nullptr) {
    c.informe.Error("CFDI40121",
                    "El atributo TipoDeComprobante (" + c.tipo +
                        ") no es una clave vigente del catálogo c_TipoDeComprobante.",
                    comp, "TipoDeComprobante");
  }
  const std::string exportacion = comp.GetAttribute("Exportacion");
  if (c.Vigente("cfdi_40_exportaciones", exportacion) == nullptr) {
    c.informe.Error("CFDI40123",
                    "El atributo Exportacion (" + exportacion +
                        ") no es una clave vigente del catálogo c_Exportacion.",
                    comp, "Exportacion");
  } else if (exportacion == "02" && !c.comercio_exterior) {
    c.informe.Error("CFDI40122",
                    "Con Exportacion 02 debe existir el complemento de comercio "
                    "exterior.",
                    comp, "Exportacion");
  } else if (Es(exportacion, {"01", "03"}) && c.comercio_exterior) {
    c.informe.Error(
        "CFDI40222",
        "Con Exportacion " + exportacion + " no debe existir el complemento de comercio exterior.",
        comp, "Exportacion");
  }
  // Always added, whatever the document holds.
  c.informe.Aviso("CFDI40126",
                  "El código postal LugarExpedicion " + comp.GetAttribute("LugarExpedicion") +
                      " no se busca en c_CodigoPostal (catálogo no incluido); tampoco su huso "
                      "horario para la Fecha.");
}

void InformacionGlobal(Contexto& c) {
  const Element& comp = c.comprobante;
  const Element global = comp.FirstChildSameNs("InformacionGlobal");
  const Element receptor = comp.FirstChildSameNs("Receptor");
  // A missing node is an error only for an income document whose receiver has the generic RFC and
  // exactly the name PUBLICO EN GENERAL. Otherwise the lack of the node is accepted.
  if (!global) {
    if (c.tipo == "I" && receptor && receptor.GetAttribute("Rfc") == kRfcGenerico &&
        receptor.GetAttribute("Nombre") == "PUBLICO EN GENERAL") {
      c.informe.Error("CFDI40130",
                      "Falta el nodo InformacionGlobal (Periodicidad, Meses, Año): un ingreso a "
                      "PUBLICO EN GENERAL con RFC XAXX010101000 es una factura global y los "
                      "necesita; emítala con zorbel --global PERIODICIDAD, o facture al RFC "
                      "del propio cliente (con su nombre, régimen y código postal).",
                      comp);
    }
    return;
  }
  const std::string periodicidad = global.GetAttribute("Periodicidad");
  const std::string meses = global.GetAttribute("Meses");
  if (c.Vigente("cfdi_40_periodicidades", periodicidad) == nullptr) {
    c.informe.Error("CFDI40131",
                    "InformacionGlobal: Periodicidad (" + periodicidad +
                        ") no es una clave vigente del catálogo c_Periodicidad.",
                    global, "Periodicidad");
  } else if (periodicidad == "05") {
    const Element emisor = comp.FirstChildSameNs("Emisor");
    // Checked only when the document has an Emisor node.
    if (emisor && emisor.GetAttribute("RegimenFiscal") != "621") {
      c.informe.Error("CFDI40132",
                      "InformacionGlobal: con Periodicidad 05 el RegimenFiscal "
                      "del emisor debe ser 621 y es " +
                          emisor.GetAttribute("RegimenFiscal") + ".",
                      global, "Periodicidad");
    }
  }
  if (c.Vigente("cfdi_40_meses", meses) == nullptr) {
    c.informe.Error(
        "CFDI40133",
        "InformacionGlobal: Meses (" + meses + ") no es una clave vigente del catálogo c_Meses.",
        global, "Meses");
  } else if (periodicidad == "05" ? meses < "13" : meses > "12") {
    c.informe.Error(periodicidad == "05" ? "CFDI40135" : "CFDI40134",
                    "InformacionGlobal: Meses " + meses + " no corresponde a la Periodicidad " +
                        periodicidad + ".",
                    global, "Meses");
  }
  const std::string anio = global.GetAttribute("Año");
  // Compared as text against the first four characters of Fecha. This works only because both are
  // four-digit years; any other length of Año is skipped.
  if (c.fecha.size() >= 4 && anio.size() == 4 && anio > c.fecha.substr(0, 4)) {
    c.informe.Error(
        "CFDI40136",
        "InformacionGlobal: Año " + anio + " es posterior al de la Fecha " + c.fecha + ".", global,
        "Año");
  }
}

void Relacionados(Contexto& c) {
  // Each CfdiRelacionados node is checked on its own.
  for (const Element& rel : c.comprobante.ChildrenSameNs("CfdiRelacionados")) {
    const std::string tipo = rel.GetAttribute("TipoRelacion");
    if (c.Vigente("cfdi_40_tipos_relaciones", tipo) == nullptr) {
      c.informe.Error("CFDI40137",
                      "CfdiRelacionados: TipoRelacion (" + tipo +
                          ") no es una clave vigente del catálogo c_TipoRelacion.",
                      rel, "TipoRelacion");
    }
  }
}

// Fecha: after 2012, not after the certification (or now) and at most 72
// hours before it.
void Fecha(Contexto& c) {
  const Element& comp = c.comprobante;
  const auto emitido = Segundos(c.fecha);
  // The text comparisons below rely on Fecha having the fixed-width form just parsed, so
  // "2011-12-31..." sorts before "2012-01-01".
  if (!emitido) return;  // the schema reports the form
  if (c.fecha < "2012-01-01") {
    c.informe.Error("403", "La Fecha " + c.fecha + " es anterior al 1 de enero de 2012.", comp,
                    "Fecha");
  } else if (c.fecha < kInicioCfdi40) {
    c.informe.Error("CFDI40101",
                    "La Fecha " + c.fecha +
                        " es anterior al 1 de enero de 2022, "
                        "inicio de la versión 4.0 del CFDI.",
                    comp, "Fecha");
  }
  std::string referencia;
  std::string que;
  const Element timbre = cfdi::FindComplement(comp, "TimbreFiscalDigital");
  // The stamp's FechaTimbrado is preferred, then the injected clock. With neither, only a note is
  // added and the time window is not checked.
  if (timbre) {
    referencia = timbre.GetAttribute("FechaTimbrado");
    que = "la FechaTimbrado " + referencia;
  } else if (c.reloj != nullptr) {
    referencia = c.reloj->Now().Iso();
    que = "la hora actual " + referencia;
  } else {
    c.informe.Aviso("401", "No se comparó la Fecha con la hora de certificación.");
    return;
  }
  const auto certificado = Segundos(referencia);
  // An unreadable FechaTimbrado skips the window silently.
  if (!certificado) return;
  // Fecha is the local time of the place of issue, which may lie one hour
  // east of the clock's zone (Quintana Roo against central Mexico).
  constexpr int64_t kHusoMaximo = 3600;
  // Example: Fecha 11:30 against a stamp at 10:45 is 45 minutes ahead, within 3600 seconds, so no
  // error. A Fecha more than 72 hours before the reference is refused.
  if (*emitido > *certificado + kHusoMaximo) {
    c.informe.Error("401", "La Fecha " + c.fecha + " es posterior a " + que + ".", comp, "Fecha");
  } else if (*certificado - *emitido > 72 * 3600) {
    c.informe.Error("401",
                    "La Fecha " + c.fecha + " tiene más de 72 horas respecto a " + que +
                        ": el PAC ya no la certifica.",
                    comp, "Fecha");
  }
}

// One stamp, and it belongs to this document: its SelloCFD is the
// document's Sello (a stamp copied from another document carries that one's
// seal). A second stamp, with another UUID, leaves the document with two
// fiscal folios: no rule of the SAT names it, so it has a code of its own.
void Timbre(Contexto& c) {
  const Element& comp = c.comprobante;
  std::vector<Element> timbres;
  // Counts stamps by local name in every Complemento node, whatever their namespace. The error
  // points at the second stamp.
  for (const Element& complemento : comp.ChildrenSameNs("Complemento")) {
    for (const Element& h : complemento.Children()) {
      if (h.LocalName() == "TimbreFiscalDigital") timbres.push_back(h);
    }
  }
  if (timbres.size() > 1) {
    std::string uuids;
    for (const Element& t : timbres) {
      uuids += (uuids.empty() ? "UUID " : ", UUID ") + t.GetAttribute("UUID");
    }
    c.informe.Error("TimbreFiscalDigital",
                    "El comprobante lleva " + std::to_string(timbres.size()) +
                        " timbres fiscales (" + uuids +
                        "): un CFDI lleva un solo TimbreFiscalDigital; no se sabe cuál es su "
                        "folio fiscal.",
                    timbres[1]);
  }
  // The seal comparison uses the stamp FindComplement returns, even when several stamps were
  // counted above.
  const Element timbre = cfdi::FindComplement(comp, "TimbreFiscalDigital");
  if (!timbre) return;
  const std::string sello_cfd = timbre.GetAttribute("SelloCFD");
  // A plain text comparison, so a document with no Sello matches a stamp with no SelloCFD.
  if (sello_cfd != comp.GetAttribute("Sello")) {
    c.informe.Error("SelloCFD",
                    "El SelloCFD del timbre (UUID " + timbre.GetAttribute("UUID") +
                        ") no es el Sello de este comprobante: el timbre es de otro documento "
                        "o el comprobante cambió después de timbrarse.",
                    timbre, "SelloCFD");
  }
}

}  // namespace

// Each check reads the same Contexto and adds its findings to c.informe. As shown, none of them
// stops the others or reads another's result.
void ReglasComprobante(Contexto& c) {
  Pago(c);
  Moneda(c);
  Sumas(c);
  TipoYExportacion(c);
  InformacionGlobal(c);
  Relacionados(c);
  Fecha(c);
  Timbre(c);
}

}  // namespace zorbel::sat
