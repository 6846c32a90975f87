#include "sat/validacion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cfdi/test_fixtures.h"
#include "cfdi/xml.h"
#include "crypto/demo_certificado.h"
#include "util/file.h"
#include "util/texto.h"

namespace zorbel::sat {
namespace {

using cfdi::xml::Document;
using cfdi::xml::Element;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A file that cannot be read becomes an empty string, so its case still runs and fails on its
// expected codes instead of stopping the test.
std::string Muestra(const std::string& nombre) {
  const auto texto = util::ReadFile(cfdi::testing::SamplesDir() / "cfdi40" / nombre);
  return texto ? *texto : std::string();
}

// A set, so a code raised on several nodes counts once and order does not matter; findings of
// Gravedad::aviso are left out.
std::set<std::string> Errores(const std::vector<Hallazgo>& hallazgos) {
  std::set<std::string> codigos;
  for (const Hallazgo& h : hallazgos) {
    if (h.gravedad == Gravedad::error) codigos.insert(h.codigo);
  }
  return codigos;
}

// Each finding goes through Linea, so a note shows as "AVISO CODIGO: ...". The tests match
// substrings of this text.
std::string Todo(const std::vector<Hallazgo>& hallazgos) {
  std::string s;
  for (const Hallazgo& h : hallazgos) s += Linea(h) + "\n";
  return s;
}

// Every stamped CFDI 4.0 of the fixtures: the real and library ones pass;
// the others carry the faults listed, each a true fault of that sample.
TEST(ValidarCfdi40, StampedSamplesPassOrShowTheirOwnFaults) {
  // The whole test is skipped when HaveSamples is false, because every case reads a sample file.
  if (!cfdi::testing::HaveSamples())
    GTEST_SKIP() << "no fixtures at " << cfdi::testing::FixturesDir();
  // These four codes are shared by the three samples of the two test taxpayers, so those cases
  // reuse one set.
  const std::set<std::string> anteriores_y_con_fiel = {
      "CFDI40101",  // dated 2020, before CFDI 4.0 existed
      "401",        // stamped ten days after its Fecha
      "CFDI40141",  // regime of the wrong person type (601 for XIQB, 606 for H&E)
      "306",        // sealed with a FIEL, not a seal certificate
  };
  // Each case pairs a sample file name with its exact set of error codes; an empty set means the
  // file must pass.
  const struct {
    const char* archivo;
    std::set<std::string> errores;
  } kCasos[] = {
      {"CfdiUtils-cfdi40-real.xml", {}},
      {"cfdi-expresiones-cfdi40-real.xml", {}},
      {"CfdiUtils-cfdi40-valid.xml", {}},
      // A library's payment receipt (sealed, not stamped): two invoices paid by transfer.
      {"created-cfdi40-pago20-valid.xml", {}},
      {"xiqb891116qe4_ingreso_iva16_stamped.xml", anteriores_y_con_fiel},
      {"xiqb891116qe4_ingreso_exento_stamped.xml", anteriores_y_con_fiel},
      {"he951128469_ingreso_iva16_stamped.xml", anteriores_y_con_fiel},
      // Its stamp is the invoice's (the SelloCFD is that document's Sello).
      {"pago_he951128469_ingreso_iva16.xml", {"CFDI40101", "401", "CFDI40141", "306", "SelloCFD"}},
      // Hand-made examples: fake seals, a waybill that breaks its schema,
      // a payment with a tax summary, an out-of-date certificate.
      {"cfdi_cartaporte.xml",
       {"301", "CFDI40103", "CFDI40125", "CFDI40119", "CFDI40172", "CFDI40201", "CFDI40106"}},
      {"cfdv40-ejemplo-signed-tfd.xml",
       {"CFDI40103", "CFDI40125", "CFDI40109", "CFDI40119", "CFDI40132", "CFDI40137", "CFDI40101",
        "401", "CFDI40140", "CFDI40152", "CFDI40154", "CFDI40157", "CFDI40172", "CFDI40179",
        "CFDI40186", "CFDI40188", "CFDI40191", "CFDI40201", "305",
        // a type P without the payments complement, with an invoice's values
        "CRP20999", "CRP20102", "CRP20103", "CRP20104", "CRP20105", "CRP20106", "CRP20107",
        "CRP20108", "CRP20109", "CRP20110", "CRP20111"}},
  };
  // Options {} leave reloj null and sello true. Seals and certificates are therefore verified, and
  // an unstamped document's age is not checked; a stamped one is held to its FechaTimbrado.
  for (const auto& caso : kCasos) {
    const auto hallazgos = ValidarCfdi40(Muestra(caso.archivo), {});
    EXPECT_EQ(Errores(hallazgos), caso.errores) << caso.archivo << "\n" << Todo(hallazgos);
  }
}

// The good document the broken ones are made from: sealed with the SAT's
// test seal certificate, in USD, with discounts and customs data.
constexpr const char* kBase = "created-with-discounts-40.xml";
// Same instant as the clock BM_SealedSampleWithSeal uses for this sample.
const util::FixedClock kReloj({2023, 6, 19, 10, 0, 0});

// One edit made by Cambiado: the element found by Buscar at ruta, and the attribute to set or
// remove, or an element operation coded in atributo.
struct Cambio {
  const char* ruta;  // "Comprobante", "Receptor", "Concepto[2]/Traslado", "Impuestos/Traslado"
  const char* atributo;
  std::optional<std::string> valor;  // nothing: remove the attribute
};

// The element at `ruta`: names of descendants (any depth below the previous
// one), each with an optional 1-based index.
Element Buscar(const Element& raiz, std::string ruta) {
  // The root is handled apart because the search below only visits descendants, so it could never
  // match the root itself.
  Element e = raiz;
  if (ruta == "Comprobante") return e;
  // Each step searches below the element the previous step found. A step with no match leaves e
  // null, which ends the loop and makes Buscar return a null Element.
  while (!ruta.empty() && e) {
    const size_t barra = ruta.find('/');
    std::string paso = ruta.substr(0, barra);
    ruta = barra == std::string::npos ? "" : ruta.substr(barra + 1);
    int indice = 1;
    // "Concepto[2]" becomes paso "Concepto" and indice 2. stoi stops at the ']', and a step
    // without brackets keeps index 1.
    if (const size_t c = paso.find('['); c != std::string::npos) {
      indice = std::stoi(paso.substr(c + 1));
      paso = paso.substr(0, c);
    }
    // Breadth-first over descendants, in document order.
    std::vector<Element> nivel = {e};
    Element hallado;
    // Breadth-first, one depth at a time. vistos restarts at each depth, so the index counts
    // matches at the shallowest depth that has enough of them. For example, in
    // "Impuestos/Traslado" the Comprobante's own Impuestos is a direct child and is found before
    // any Concepto's Impuestos.
    while (!nivel.empty() && !hallado) {
      std::vector<Element> siguiente;
      int vistos = 0;
      for (const Element& n : nivel) {
        for (const Element& h : n.Children()) {
          // Only the local name is compared, with no namespace, so "Traslado", "pago20:Pago" and
          // "tfd:TimbreFiscalDigital" are all found by their bare names.
          if (h.LocalName() == paso && ++vistos == indice) {
            hallado = h;
            break;
          }
          // A match that is not the wanted index is still queued, so its own children are searched
          // at the next depth.
          siguiente.push_back(h);
        }
        if (hallado) break;
      }
      // This level had no match at the wanted index, so the next depth is searched.
      nivel = std::move(siguiente);
    }
    e = hallado;
  }
  return e;
}

// Applies `cambios` to `texto`. An attribute "+Name" appends a new child
// element cfdi:Name ("+pago20:Name" one of the payments complement), "<Name"
// makes it the first child, "-" removes the element.
std::string Cambiado(const std::string& texto, const std::vector<Cambio>& cambios) {
  // kNs is the CFDI 4.0 namespace, given to every new cfdi: element.
  constexpr std::string_view kNs = "http://www.sat.gob.mx/cfd/4";
  Document doc;
  // EXPECT_TRUE records a failure but goes on. Cases then fail on their codes instead of the test
  // aborting.
  EXPECT_TRUE(doc.LoadXml(texto));
  for (const Cambio& c : cambios) {
    // Each edit searches the document as it stands, so later edits see elements added by earlier
    // ones. In ACreditNoteIsCheckedLikeAnyCfdi the second "<CfdiRelacionados" goes before the
    // first. The TipoRelacion 03 group therefore becomes CfdiRelacionados[1] and the 01 group
    // becomes [2].
    const Element e = Buscar(doc.Root(), c.ruta);
    EXPECT_TRUE(e) << c.ruta;
    if (!e) continue;
    const std::string atributo = c.atributo;
    // "+pago20:Name": an element of the payments complement.
    const bool pago = atributo.find("pago20:") != std::string::npos;
    const std::string nombre = pago ? atributo.substr(1) : "cfdi:" + atributo.substr(1);
    const std::string_view ns = pago ? "http://www.sat.gob.mx/Pagos20" : kNs;
    // "-" is tested first because it is a whole value, not a sign in front of a name. It removes
    // the element found and everything under it.
    if (atributo == "-") {
      e.Remove();
    } else if (atributo[0] == '+') {
      // The new child is appended last, after any existing children, and has no attributes until
      // later edits set them.
      e.AppendChild(nombre, ns);
    } else if (atributo[0] == '<') {
      // The new child goes before the current first child element, where the schema wants
      // InformacionGlobal and CfdiRelacionados.
      e.InsertChildBefore(e.FirstChildElement(), nombre, ns);
    } else if (c.valor) {
      e.SetAttribute(atributo, *c.valor);
    } else {
      e.RemoveAttribute(atributo);
    }
  }
  // The serialized text has changed, so a sealed document's Sello no longer matches it.
  return doc.Xml();
}

// Applies the edits to the sealed base sample kBase.
std::string Cambiado(const std::vector<Cambio>& cambios) {
  return Cambiado(Muestra(kBase), cambios);
}

TEST(ValidarCfdi40, TheGoodDocumentPassesWithItsSeal) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  // sello keeps its default true, so the seal and certificate of the unchanged sample are verified
  // too.
  const auto hallazgos = ValidarCfdi40(Muestra(kBase), {.reloj = &kReloj});
  EXPECT_TRUE(Aprobado(hallazgos)) << Todo(hallazgos);
  // Only notes: the day's exchange rate and the catalogues and lists not carried.
  EXPECT_EQ(Errores(hallazgos), std::set<std::string>{});
}

// One fault each (a few values moved together where the SAT's sums would
// otherwise show a second fault), each found with exactly its code. The
// seal is not checked here: any change breaks it (see the test below).
TEST(ValidarCfdi40, EachBrokenDocumentGivesExactlyItsCode) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  // ahora defaults to the base sample's clock. Only the CFDI40101 case overrides it, so that a
  // Fecha in 2021 is still within 72 hours of the clock.
  const struct {
    std::string codigo;
    std::vector<Cambio> cambios;
    // 2023-06-16T09:59:59 in the first "401" case is 72 hours and 1 second before this instant.
    util::DateTime ahora = {2023, 6, 19, 10, 0, 0};
  } kCasos[] = {
      {"CFDI40104", {{"Comprobante", "FormaPago", "98"}}},
      {"CFDI40105", {{"Comprobante", "MetodoPago", "PPD"}}},
      {"CFDI40124", {{"Comprobante", "MetodoPago", "PPX"}}},
      {"CFDI40107", {{"Comprobante", "SubTotal", "3300.000"}}},
      {"CFDI40108", {{"Comprobante", "SubTotal", "3301.00"}, {"Comprobante", "Total", "3249.00"}}},
      {"CFDI40111", {{"Comprobante", "Descuento", "400.00"}, {"Comprobante", "Total", "3348.00"}}},
      {"CFDI40113", {{"Comprobante", "Moneda", "ZZZ"}}},
      {"CFDI40114", {{"Comprobante", "Moneda", "MXN"}}},
      {"CFDI40115", {{"Comprobante", "TipoCambio", std::nullopt}}},
      {"CFDI40119", {{"Comprobante", "Total", "3249.00"}}},
      {"CFDI40121", {{"Comprobante", "TipoDeComprobante", "X"}}},
      {"CFDI40122", {{"Comprobante", "Exportacion", "02"}}},
      {"CFDI40123", {{"Comprobante", "Exportacion", "05"}}},
      {"CFDI40101", {{"Comprobante", "Fecha", "2021-12-31T10:00:00"}}, {2022, 1, 1, 9, 0, 0}},
      {"401", {{"Comprobante", "Fecha", "2023-06-16T09:59:59"}}},  // 72 h and 1 s before
      {"401", {{"Comprobante", "Fecha", "2023-06-19T11:00:01"}}},  // after the clock (+1 h zone)
      {"CFDI40140", {{"Emisor", "RegimenFiscal", "600"}}},
      {"CFDI40141", {{"Emisor", "RegimenFiscal", "612"}}},
      {"CFDI40146", {{"Receptor", "Nombre", "PUBLICO EN GENERAL"}}},
      {"CFDI40149",
       {{"Receptor", "Rfc", "XAXX010101000"},
        {"Receptor", "UsoCFDI", "S01"},
        {"Receptor", "RegimenFiscalReceptor", "616"},
        {"Receptor", "DomicilioFiscalReceptor", "01000"}}},
      {"CFDI40159", {{"Receptor", "Rfc", "XAXX010101000"}, {"Receptor", "UsoCFDI", "S01"}}},
      {"CFDI40161",
       {{"Receptor", "Rfc", "XAXX010101000"}, {"Receptor", "RegimenFiscalReceptor", "616"}}},
      {"CFDI40151", {{"Receptor", "ResidenciaFiscal", "USA"}}},
      {"CFDI40154", {{"Receptor", "NumRegIdTrib", "123456789"}}},
      {"CFDI40157", {{"Receptor", "RegimenFiscalReceptor", "600"}}},
      {"CFDI40158", {{"Receptor", "RegimenFiscalReceptor", "601"}}},
      {"CFDI40160", {{"Receptor", "UsoCFDI", "G99"}}},
      {"CFDI40161", {{"Receptor", "RegimenFiscalReceptor", "605"}}},  // G01 does not list 605
      {"UsoCFDI", {{"Receptor", "UsoCFDI", "CP01"}}},  // the payments' use on an invoice
      {"CFDI40165", {{"Concepto[2]", "ClaveUnidad", "ZZZ"}}},
      {"CFDI40167",
       {{"Concepto[2]", "Cantidad", "1.000000"}, {"Concepto[2]", "ValorUnitario", "999.98"}}},
      {"CFDI40168", {{"Concepto[1]", "Descuento", "500.001"}}},
      {"CFDI40169",
       {{"Concepto[3]", "Descuento", "350"},
        {"Comprobante", "Descuento", "850.00"},
        {"Comprobante", "Total", "2898.00"}}},
      {"CFDI40170", {{"Concepto[2]", "ObjetoImp", "09"}}},
      {"CFDI40172", {{"Concepto[2]", "ObjetoImp", "01"}}},
      {"CFDI40180",
       {{"Concepto[3]/Traslado", "Importe", "50"},
        {"Impuestos/Traslado", "Importe", "450.00"},
        {"Impuestos", "TotalImpuestosTrasladados", "450.00"},
        {"Comprobante", "Total", "3250.00"}}},
      {"CFDI40205",
       {{"Impuestos", "TotalImpuestosTrasladados", "448.01"}, {"Comprobante", "Total", "3248.01"}}},
      {"CFDI40212",
       {{"Impuestos", "TotalImpuestosTrasladados", std::nullopt},
        {"Comprobante", "Total", "2800.00"}}},
      {"CFDI40215", {{"Impuestos/Traslado", "Base", "2800.01"}}},
      {"CFDI40220", {{"Impuestos/Traslado", "Importe", "448.000"}}},
      {"CFDI40221",
       {{"Impuestos/Traslado", "Importe", "448.01"},
        {"Impuestos", "TotalImpuestosTrasladados", "448.01"},
        {"Comprobante", "Total", "3248.01"}}},
  };
  // A new FixedClock for each case, so each case's ahora applies.
  for (const auto& caso : kCasos) {
    const util::FixedClock reloj(caso.ahora);
    // sello is false because every edit breaks the base's seal, and CFDI40102 would otherwise
    // appear in every case. Where a case moves several values, it keeps Total = SubTotal −
    // Descuento + taxes, so that only the named rule fails. For example, CFDI40108 raises SubTotal
    // and Total each by 1.00.
    const auto hallazgos = ValidarCfdi40(Cambiado(caso.cambios), {.reloj = &reloj, .sello = false});
    // The message shows only the first edit of the case, enough to tell which case failed.
    EXPECT_EQ(Errores(hallazgos), std::set<std::string>{caso.codigo})
        << caso.codigo << ", " << caso.cambios[0].ruta << "@" << caso.cambios[0].atributo << "\n"
        << Todo(hallazgos);
  }
}

// A small unsealed invoice in MXN to a company, with IVA transferred and
// ISR and IVA withheld.
constexpr const char* kRetenciones = R"(<?xml version="1.0" encoding="UTF-8"?>
<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" Version="4.0" Serie="A" Folio="7" Fecha="2025-01-10T10:00:00" FormaPago="03" SubTotal="200.00" Moneda="MXN" Total="190.67" TipoDeComprobante="I" Exportacion="01" MetodoPago="PUE" LugarExpedicion="42501">
  <cfdi:Emisor Rfc="EKU9003173C9" Nombre="ESCUELA KEMPER URGATE" RegimenFiscal="601"/>
  <cfdi:Receptor Rfc="AAA010101AAA" Nombre="EMPRESA RECEPTORA" DomicilioFiscalReceptor="06000" RegimenFiscalReceptor="601" UsoCFDI="G03"/>
  <cfdi:Conceptos>
    <cfdi:Concepto ClaveProdServ="80111600" Cantidad="2" ClaveUnidad="E48" Descripcion="Servicio" ValorUnitario="100.00" Importe="200.00" ObjetoImp="02">
      <cfdi:Impuestos>
        <cfdi:Traslados>
          <cfdi:Traslado Base="200.00" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="32.00"/>
        </cfdi:Traslados>
        <cfdi:Retenciones>
          <cfdi:Retencion Base="200.00" Impuesto="001" TipoFactor="Tasa" TasaOCuota="0.100000" Importe="20.00"/>
          <cfdi:Retencion Base="200.00" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.106667" Importe="21.33"/>
        </cfdi:Retenciones>
      </cfdi:Impuestos>
    </cfdi:Concepto>
  </cfdi:Conceptos>
  <cfdi:Impuestos TotalImpuestosRetenidos="41.33" TotalImpuestosTrasladados="32.00">
    <cfdi:Retenciones>
      <cfdi:Retencion Impuesto="001" Importe="20.00"/>
      <cfdi:Retencion Impuesto="002" Importe="21.33"/>
    </cfdi:Retenciones>
    <cfdi:Traslados>
      <cfdi:Traslado Base="200.00" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="32.00"/>
    </cfdi:Traslados>
  </cfdi:Impuestos>
</cfdi:Comprobante>
)";

TEST(ValidarCfdi40, EachBrokenWithholdingOrPartyGivesExactlyItsCode) {
  // One day after the Fecha of kRetenciones, inside the 72-hour window.
  const util::FixedClock reloj({2025, 1, 11, 10, 0, 0});
  // kRetenciones must pass as written: ISR 200.00 × 0.100000 = 20.00, IVA 200.00 × 0.106667 =
  // 21.33, withheld 41.33. Total = 200.00 + 32.00 − 41.33 = 190.67.
  const auto limpio = ValidarCfdi40(kRetenciones, {.reloj = &reloj, .sello = false});
  ASSERT_TRUE(Aprobado(limpio)) << Todo(limpio);
  // "Ñ" is one letter of the RFC in two bytes: twelve letters are a company.
  const auto enie = ValidarCfdi40(Cambiado(kRetenciones, {{"Receptor", "Rfc", "AÑO010101AB1"}}),
                                  {.reloj = &reloj, .sello = false});
  EXPECT_TRUE(Aprobado(enie)) << Todo(enie);

  // A foreign receiver: the generic foreign RFC, regime 616, use S01 and the document's
  // LugarExpedicion as its domicile. Cases append the fault under test.
  const std::vector<Cambio> kExtranjero = {{"Receptor", "Rfc", "XEXX010101000"},
                                           {"Receptor", "RegimenFiscalReceptor", "616"},
                                           {"Receptor", "UsoCFDI", "S01"},
                                           {"Receptor", "DomicilioFiscalReceptor", "42501"}};
  // Copies kExtranjero and appends the case's edits, so each case starts from the same four edits.
  auto extranjero = [&](std::vector<Cambio> mas) {
    std::vector<Cambio> todos = kExtranjero;
    todos.insert(todos.end(), mas.begin(), mas.end());
    return todos;
  };
  // Appends ACuentaTerceros as the last child of the first Concepto, after its Impuestos, and
  // fills its four attributes. Cases then overwrite one of them.
  const std::vector<Cambio> kTercero = {
      {"Concepto", "+ACuentaTerceros", {}},
      {"ACuentaTerceros", "RfcACuentaTerceros", "XIQB891116QE4"},
      {"ACuentaTerceros", "NombreACuentaTerceros", "TERCERO"},
      {"ACuentaTerceros", "RegimenFiscalACuentaTerceros", "612"},
      {"ACuentaTerceros", "DomicilioFiscalACuentaTerceros", "42501"}};
  auto tercero = [&](std::vector<Cambio> mas) {
    std::vector<Cambio> todos = kTercero;
    todos.insert(todos.end(), mas.begin(), mas.end());
    return todos;
  };
  // The sums move together so that only the named rule fails. For CFDI40185, 200.00 × 0.400000 =
  // 80.00 withheld, 80.00 + 21.33 = 101.33, and Total = 200.00 + 32.00 − 101.33 = 130.67. For
  // CFDI40206, removing the withheld total makes Total 200.00 + 32.00 = 232.00.
  const struct {
    std::string codigo;
    std::vector<Cambio> cambios;
  } kCasos[] = {
      {"CFDI40181", {{"Concepto/Retencion", "Base", "0"}}},
      {"CFDI40184", {{"Concepto/Retencion", "TipoFactor", "Exento"}}},
      {"CFDI40185",
       {{"Concepto/Retencion", "TasaOCuota", "0.400000"},
        {"Concepto/Retencion", "Importe", "80.00"},
        {"Impuestos/Retencion", "Importe", "80.00"},
        {"Impuestos", "TotalImpuestosRetenidos", "101.33"},
        {"Comprobante", "Total", "130.67"}}},
      {"CFDI40186",
       {{"Concepto/Retencion", "Importe", "20.02"},
        {"Impuestos/Retencion", "Importe", "20.02"},
        {"Impuestos", "TotalImpuestosRetenidos", "41.35"},
        {"Comprobante", "Total", "190.65"}}},
      {"CFDI40203",
       {{"Impuestos", "TotalImpuestosRetenidos", "41.34"}, {"Comprobante", "Total", "190.66"}}},
      {"CFDI40206",
       {{"Impuestos", "TotalImpuestosRetenidos", std::nullopt},
        {"Comprobante", "Total", "232.00"}}},
      {"CFDI40211",
       {{"Impuestos/Retencion", "Importe", "20.01"},
        {"Impuestos", "TotalImpuestosRetenidos", "41.34"},
        {"Comprobante", "Total", "190.66"}}},
      {"CFDI140226", {{"Concepto", "ObjetoImp", "06"}}},
      {"CFDI140227", {{"Concepto", "ObjetoImp", "07"}}},
      {"CFDI40153", extranjero({{"Receptor", "NumRegIdTrib", "123456789"}})},
      {"CFDI40152", extranjero({{"Receptor", "ResidenciaFiscal", "MEX"}})},
      {"CFDI40156", extranjero({{"Receptor", "ResidenciaFiscal", "USA"},
                                {"Receptor", "NumRegIdTrib", "12345"}})},
      {"CFDI40130",
       {{"Receptor", "Rfc", "XAXX010101000"},
        {"Receptor", "Nombre", "PUBLICO EN GENERAL"},
        {"Receptor", "RegimenFiscalReceptor", "616"},
        {"Receptor", "UsoCFDI", "S01"},
        {"Receptor", "DomicilioFiscalReceptor", "42501"}}},
      {"CFDI40134",
       {{"Comprobante", "<InformacionGlobal", {}},
        {"InformacionGlobal", "Periodicidad", "01"},
        {"InformacionGlobal", "Meses", "13"},
        {"InformacionGlobal", "Año", "2025"}}},
      {"CFDI40132",
       {{"Comprobante", "<InformacionGlobal", {}},
        {"InformacionGlobal", "Periodicidad", "05"},
        {"InformacionGlobal", "Meses", "13"},
        {"InformacionGlobal", "Año", "2025"}}},
      {"CFDI40137",
       {{"Comprobante", "<CfdiRelacionados", {}},
        {"CfdiRelacionados", "TipoRelacion", "99"},
        {"CfdiRelacionados", "+CfdiRelacionado", {}},
        {"CfdiRelacionado", "UUID", "5FB2822E-396D-4725-8521-CDC4BDD20CCF"}}},
      {"CFDI40188", tercero({{"ACuentaTerceros", "RfcACuentaTerceros", "EKU9003173C9"}})},
      {"CFDI40191", tercero({{"ACuentaTerceros", "RegimenFiscalACuentaTerceros", "600"}})},
      {"CFDI140223", tercero({{"ACuentaTerceros", "RfcACuentaTerceros", "EXT990101NI1"},
                              {"ACuentaTerceros", "NombreACuentaTerceros",
                               "EXPEDICIÓN DE CFDI POR RESIDENTES EN MÉXICO QUE PRESTAN SERVICIOS "
                               "DE INTERMEDIACIÓN ENTRE TERCEROS A OFERENTES DE BIENES Y SERVICIOS "
                               "RESIDENTES EN EL EXTRANJERO"}})},
      {"CFDI40189", tercero({{"ACuentaTerceros", "RfcACuentaTerceros", "EXT990101NI1"},
                             {"ACuentaTerceros", "RegimenFiscalACuentaTerceros", "616"}})},
  };
  // Same clock and sello false for every case; the edits apply to kRetenciones.
  for (const auto& caso : kCasos) {
    const auto hallazgos =
        ValidarCfdi40(Cambiado(kRetenciones, caso.cambios), {.reloj = &reloj, .sello = false});
    EXPECT_EQ(Errores(hallazgos), std::set<std::string>{caso.codigo})
        << caso.codigo << ", " << caso.cambios[0].ruta << "@" << caso.cambios[0].atributo << "\n"
        << Todo(hallazgos);
  }
}

// A payment receipt in MXN: one payment of 8,000.00 by transfer to two
// invoices with IVA at 16 % (the first installment of one, the second of
// the other), each document's taxes in proportion to what it was paid.
constexpr const char* kRecibo = R"(<?xml version="1.0" encoding="UTF-8"?>
<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" xmlns:pago20="http://www.sat.gob.mx/Pagos20" Version="4.0" Serie="P" Folio="17" Fecha="2025-01-10T10:00:00" SubTotal="0" Moneda="XXX" Total="0" TipoDeComprobante="P" Exportacion="01" LugarExpedicion="42501">
  <cfdi:Emisor Rfc="EKU9003173C9" Nombre="ESCUELA KEMPER URGATE" RegimenFiscal="601"/>
  <cfdi:Receptor Rfc="AAA010101AAA" Nombre="EMPRESA RECEPTORA" DomicilioFiscalReceptor="06000" RegimenFiscalReceptor="601" UsoCFDI="CP01"/>
  <cfdi:Conceptos>
    <cfdi:Concepto ClaveProdServ="84111506" Cantidad="1" ClaveUnidad="ACT" Descripcion="Pago" ValorUnitario="0" Importe="0" ObjetoImp="01"/>
  </cfdi:Conceptos>
  <cfdi:Complemento>
    <pago20:Pagos Version="2.0">
      <pago20:Totales TotalTrasladosBaseIVA16="6896.55" TotalTrasladosImpuestoIVA16="1103.45" MontoTotalPagos="8000.00"/>
      <pago20:Pago FechaPago="2025-01-09T12:00:00" FormaDePagoP="03" MonedaP="MXN" TipoCambioP="1" Monto="8000.00" NumOperacion="SPEI0123456789" CtaOrdenante="012345678901234567">
        <pago20:DoctoRelacionado IdDocumento="11111111-2222-3333-4444-555555555555" Serie="F" Folio="100" MonedaDR="MXN" EquivalenciaDR="1" NumParcialidad="1" ImpSaldoAnt="11600.00" ImpPagado="5000.00" ImpSaldoInsoluto="6600.00" ObjetoImpDR="02">
          <pago20:ImpuestosDR>
            <pago20:TrasladosDR>
              <pago20:TrasladoDR BaseDR="4310.344828" ImpuestoDR="002" TipoFactorDR="Tasa" TasaOCuotaDR="0.160000" ImporteDR="689.655172"/>
            </pago20:TrasladosDR>
          </pago20:ImpuestosDR>
        </pago20:DoctoRelacionado>
        <pago20:DoctoRelacionado IdDocumento="66666666-7777-8888-9999-000000000000" Serie="F" Folio="101" MonedaDR="MXN" EquivalenciaDR="1" NumParcialidad="2" ImpSaldoAnt="3480.00" ImpPagado="3000.00" ImpSaldoInsoluto="480.00" ObjetoImpDR="02">
          <pago20:ImpuestosDR>
            <pago20:TrasladosDR>
              <pago20:TrasladoDR BaseDR="2586.206897" ImpuestoDR="002" TipoFactorDR="Tasa" TasaOCuotaDR="0.160000" ImporteDR="413.793103"/>
            </pago20:TrasladosDR>
          </pago20:ImpuestosDR>
        </pago20:DoctoRelacionado>
        <pago20:ImpuestosP>
          <pago20:TrasladosP>
            <pago20:TrasladoP BaseP="6896.551725" ImpuestoP="002" TipoFactorP="Tasa" TasaOCuotaP="0.160000" ImporteP="1103.448275"/>
          </pago20:TrasladosP>
        </pago20:ImpuestosP>
      </pago20:Pago>
    </pago20:Pagos>
  </cfdi:Complemento>
</cfdi:Comprobante>
)";

// The second invoice in dollars (0.05 dollars a peso): 150.00 dollars paid
// are 3,000.00 pesos of the payment, its taxes converted likewise.
const std::vector<Cambio> kSegundoEnDolares = {
    {"DoctoRelacionado[2]", "MonedaDR", "USD"},
    {"DoctoRelacionado[2]", "EquivalenciaDR", "0.050000"},
    {"DoctoRelacionado[2]", "ImpSaldoAnt", "174.00"},
    {"DoctoRelacionado[2]", "ImpPagado", "150.00"},
    {"DoctoRelacionado[2]", "ImpSaldoInsoluto", "24.00"},
    {"DoctoRelacionado[2]/TrasladoDR", "BaseDR", "129.310345"},
    {"DoctoRelacionado[2]/TrasladoDR", "ImporteDR", "20.689655"},
    {"TrasladoP", "BaseP", "6896.551728"},
    {"TrasladoP", "ImporteP", "1103.448272"},
};

// Takes base by value and appends mas, so the caller's vector is unchanged.
std::vector<Cambio> Con(std::vector<Cambio> base, const std::vector<Cambio>& mas) {
  base.insert(base.end(), mas.begin(), mas.end());
  return base;
}

TEST(ValidarCfdi40, AGoodPaymentReceiptPassesAndEachFaultGivesItsCode) {
  const util::FixedClock reloj({2025, 1, 11, 10, 0, 0});
  const OpcionesValidacion sin_sello{.reloj = &reloj, .sello = false};
  // kRecibo must pass as written. 5,000.00 / 1.16 = 4,310.344828 with 689.655172 of IVA, and
  // 3,000.00 / 1.16 = 2,586.206897 with 413.793103. These add up to 6,896.551725 and 1,103.448275,
  // rounded in Totales to 6896.55 and 1103.45. The balances are 11,600.00 − 5,000.00 = 6,600.00
  // and 3,480.00 − 3,000.00 = 480.00.
  const auto limpio = ValidarCfdi40(kRecibo, sin_sello);
  ASSERT_TRUE(Aprobado(limpio)) << Todo(limpio);

  // A second payment in dollars with withholdings: the totals add both
  // payments at their exchange rates.
  const std::vector<Cambio> kSegundoPago = {
      {"Pagos", "+pago20:Pago", {}},
      {"Pago[2]", "FechaPago", "2025-01-09T13:00:00"},
      {"Pago[2]", "FormaDePagoP", "02"},
      {"Pago[2]", "MonedaP", "USD"},
      {"Pago[2]", "TipoCambioP", "20.5"},
      {"Pago[2]", "Monto", "100.00"},
      {"Pago[2]", "+pago20:DoctoRelacionado", {}},
      {"Pago[2]/DoctoRelacionado", "IdDocumento", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"},
      {"Pago[2]/DoctoRelacionado", "MonedaDR", "USD"},
      {"Pago[2]/DoctoRelacionado", "EquivalenciaDR", "1"},
      {"Pago[2]/DoctoRelacionado", "NumParcialidad", "1"},
      {"Pago[2]/DoctoRelacionado", "ImpSaldoAnt", "100.00"},
      {"Pago[2]/DoctoRelacionado", "ImpPagado", "100.00"},
      {"Pago[2]/DoctoRelacionado", "ImpSaldoInsoluto", "0.00"},
      {"Pago[2]/DoctoRelacionado", "ObjetoImpDR", "02"},
      {"Pago[2]/DoctoRelacionado", "+pago20:ImpuestosDR", {}},
      {"Pago[2]/ImpuestosDR", "+pago20:RetencionesDR", {}},
      {"Pago[2]/RetencionesDR", "+pago20:RetencionDR", {}},
      {"Pago[2]/RetencionDR", "BaseDR", "100.00"},
      {"Pago[2]/RetencionDR", "ImpuestoDR", "001"},
      {"Pago[2]/RetencionDR", "TipoFactorDR", "Tasa"},
      {"Pago[2]/RetencionDR", "TasaOCuotaDR", "0.100000"},
      {"Pago[2]/RetencionDR", "ImporteDR", "10.00"},
      {"Pago[2]/ImpuestosDR", "+pago20:TrasladosDR", {}},
      {"Pago[2]/TrasladosDR", "+pago20:TrasladoDR", {}},
      {"Pago[2]/TrasladoDR", "BaseDR", "100.00"},
      {"Pago[2]/TrasladoDR", "ImpuestoDR", "002"},
      {"Pago[2]/TrasladoDR", "TipoFactorDR", "Exento"},
      {"Pago[2]", "+pago20:ImpuestosP", {}},
      {"Pago[2]/ImpuestosP", "+pago20:RetencionesP", {}},
      {"Pago[2]/RetencionesP", "+pago20:RetencionP", {}},
      {"Pago[2]/RetencionP", "ImpuestoP", "001"},
      {"Pago[2]/RetencionP", "ImporteP", "10.00"},
      {"Pago[2]/ImpuestosP", "+pago20:TrasladosP", {}},
      {"Pago[2]/TrasladosP", "+pago20:TrasladoP", {}},
      {"Pago[2]/TrasladoP", "BaseP", "100.00"},
      {"Pago[2]/TrasladoP", "ImpuestoP", "002"},
      {"Pago[2]/TrasladoP", "TipoFactorP", "Exento"},
      {"Totales", "TotalRetencionesISR", "205.00"},
      {"Totales", "TotalTrasladosBaseIVAExento", "2050.00"},
      {"Totales", "MontoTotalPagos", "10050.00"},
  };
  // kSegundoPago adds 100.00 dollars at 20.5, which is 2,050.00 pesos. Totales then carry ISR
  // 10.00 × 20.5 = 205.00, an exempt base of 2,050.00 and MontoTotalPagos 8,000.00 + 2,050.00 =
  // 10,050.00. In kSegundoEnDolares, 150.00 / 0.05 = 3,000.00 pesos, and BaseP becomes
  // 4,310.344828 + 129.310345 / 0.05 = 6,896.551728.
  const struct {
    // A case may expect several codes, because one edit can break a receipt rule and a CFDI rule
    // at once.
    std::set<std::string> codigos;  // empty: the receipt passes
    // In the CRP20276 case, 151.00 / 0.05 = 3,020.00 pesos, which with the first document's
    // 5,000.00 is 8,020.00 against a Monto of 8,000.00. In CRP20265, 10.50 × 20.5 = 215.25 keeps
    // Totales in step with the changed RetencionP.
    std::vector<Cambio> cambios;
  } kCasos[] = {
      {{}, kSegundoEnDolares},
      {{}, kSegundoPago},
      {{}, {{"Pago", "TipoCambioP", std::nullopt}}},
      // The receipt's own values (some are the CFDI's rules for a type P too).
      // An invoice with the receipt's complement and use.
      {{"CRP20101", "CFDI40166", "UsoCFDI"}, {{"Comprobante", "TipoDeComprobante", "I"}}},
      {{"CRP20102"}, {{"Comprobante", "Exportacion", "04"}}},
      {{"CRP20103", "CRP20110", "CFDI40109"},
       {{"Comprobante", "SubTotal", "1"}, {"Comprobante", "Total", "1"}}},
      {{"CRP20104"}, {{"Comprobante", "Moneda", "MXN"}}},
      {{"CRP20105", "CFDI40103"}, {{"Comprobante", "FormaPago", "03"}}},
      {{"CRP20106", "CFDI40125"}, {{"Comprobante", "MetodoPago", "PUE"}}},
      {{"CRP20107"}, {{"Comprobante", "CondicionesDePago", "Contado"}}},
      {{"CRP20108"}, {{"Comprobante", "Descuento", "0"}}},
      {{"CRP20109", "CFDI40116"}, {{"Comprobante", "TipoCambio", "1"}}},
      {{"CRP20110", "CFDI40119"}, {{"Comprobante", "Total", "1"}}},
      {{"CRP20111"},
       {{"Conceptos", "+Concepto", {}},
        {"Concepto[2]", "ClaveProdServ", "84111506"},
        {"Concepto[2]", "Cantidad", "1"},
        {"Concepto[2]", "ClaveUnidad", "ACT"},
        {"Concepto[2]", "Descripcion", "Pago"},
        {"Concepto[2]", "ValorUnitario", "0"},
        {"Concepto[2]", "Importe", "0"},
        {"Concepto[2]", "ObjetoImp", "01"}}},
      {{"CRP20113"}, {{"Concepto", "ClaveProdServ", "84111505"}}},
      {{"CRP20114"}, {{"Concepto", "NoIdentificacion", "P1"}}},
      {{"CRP20115"}, {{"Concepto", "Cantidad", "2"}}},
      {{"CRP20116"}, {{"Concepto", "ClaveUnidad", "E48"}}},
      {{"CRP20117"}, {{"Concepto", "Unidad", "Actividad"}}},
      {{"CRP20118"}, {{"Concepto", "Descripcion", "Pago de factura"}}},
      {{"CRP20119"}, {{"Concepto", "ValorUnitario", "1"}}},
      {{"CRP20120"}, {{"Concepto", "Importe", "1"}}},
      {{"CRP20121"}, {{"Concepto", "Descuento", "0"}}},
      {{"CRP20122", "CFDI40171"}, {{"Concepto", "ObjetoImp", "02"}}},
      {{"CRP20999"}, {{"Complemento", "-", {}}}},
      // Totales.
      {{"CRP20204"}, {{"Totales", "TotalTrasladosBaseIVA16", "6896.56"}}},
      {{"CRP20205"}, {{"Totales", "TotalTrasladosImpuestoIVA16", "1103.44"}}},
      {{"CRP20211"}, {{"Totales", "MontoTotalPagos", "8000.01"}}},
      {{"CRP20267", "CRP20273"},
       {{"Totales", "TotalTrasladosBaseIVA16", std::nullopt},
        {"Totales", "TotalTrasladosImpuestoIVA16", std::nullopt}}},
      {{"CRP20202"}, Con(kSegundoPago, {{"Totales", "TotalRetencionesISR", "205.01"}})},
      {{"CRP20210"}, Con(kSegundoPago, {{"Totales", "TotalTrasladosBaseIVAExento", "2000.00"}})},
      {{"CRP20211"}, Con(kSegundoPago, {{"Totales", "MontoTotalPagos", "8100.00"}})},
      {{"CRP20264"}, Con(kSegundoPago, {{"Totales", "TotalRetencionesISR", std::nullopt}})},
      // The payment.
      {{"CRP20212"}, {{"Pago", "FormaDePagoP", "99"}}},
      {{"CRP20213"}, {{"Pago", "MonedaP", "XXX"}, {"Pago", "TipoCambioP", std::nullopt}}},
      {{"CRP20214"}, Con(kSegundoPago, {{"Pago[2]", "TipoCambioP", std::nullopt}})},
      {{"CRP20215"}, {{"Pago", "TipoCambioP", "1.5"}}},
      {{"CRP20217"}, {{"Pago", "Monto", "7999.99"}, {"Totales", "MontoTotalPagos", "7999.99"}}},
      {{"CRP20218", "CRP20217"}, {{"Pago", "Monto", "0"}, {"Totales", "MontoTotalPagos", "0.00"}}},
      {{"CRP20219"}, {{"Pago", "Monto", "8000.001"}}},
      {{"CRP20276"},
       Con(kSegundoEnDolares, {{"DoctoRelacionado[2]", "ImpPagado", "151.00"},
                               {"DoctoRelacionado[2]", "ImpSaldoAnt", "175.00"}})},
      // Bank data by the form of payment.
      {{"CRP20221"},
       Con(kSegundoPago,
           {{"Pago[2]", "FormaDePagoP", "01"}, {"Pago[2]", "RfcEmisorCtaOrd", "BBA830831LJ2"}})},
      {{"CRP20223"}, {{"Pago", "RfcEmisorCtaOrd", "XEXX010101000"}}},
      {{"CRP20224"}, {{"Pago", "FormaDePagoP", "01"}}},
      {{"CRP20225"}, {{"Pago", "CtaOrdenante", "0123456789012"}}},
      {{"CRP20226"}, {{"Pago", "CtaBeneficiario", "01234567890123"}}},
      {{"CRP20227"},
       {{"Pago", "FormaDePagoP", "06"},
        {"Pago", "CtaOrdenante", "0123456789"},
        {"Pago", "RfcEmisorCtaBen", "BBA830831LJ2"}}},
      {{"CRP20228"},
       {{"Pago", "FormaDePagoP", "06"},
        {"Pago", "CtaOrdenante", "0123456789"},
        {"Pago", "CtaBeneficiario", "0123456789"}}},
      {{"CRP20229", "CRP20230", "CRP20232", "CRP20234"},
       Con(kSegundoPago, {{"Pago[2]", "TipoCadPago", "01"}})},
      {{"CRP20231"}, {{"Pago", "CertPago", "AAAA"}}},
      {{"CRP20233"}, {{"Pago", "CadPago", "||1|2||"}}},
      {{"CRP20235"}, {{"Pago", "SelloPago", "AAAA"}}},
      // The related documents.
      {{"CRP20236", "CRP20237"},
       {{"DoctoRelacionado", "MonedaDR", "XXX"},
        {"DoctoRelacionado", "EquivalenciaDR", std::nullopt}}},
      {{"CRP20237"},
       Con(kSegundoEnDolares, {{"DoctoRelacionado[2]", "EquivalenciaDR", std::nullopt}})},
      {{"CRP20238"}, {{"DoctoRelacionado", "EquivalenciaDR", "1.5"}}},
      {{"CRP20239", "CRP20244"}, {{"DoctoRelacionado", "ImpSaldoAnt", "0"}}},
      {{"CRP20240", "CRP20244"}, {{"DoctoRelacionado", "ImpSaldoAnt", "11600.001"}}},
      {{"CRP20241", "CRP20244"}, {{"DoctoRelacionado", "ImpPagado", "0"}}},
      {{"CRP20242", "CRP20244", "CRP20217"}, {{"DoctoRelacionado", "ImpPagado", "5000.001"}}},
      {{"CRP20243", "CRP20244"}, {{"DoctoRelacionado", "ImpSaldoInsoluto", "6600.001"}}},
      {{"CRP20244"}, {{"DoctoRelacionado", "ImpSaldoInsoluto", "6600.01"}}},
      // More paid than was owed: a negative balance (the schema says so too; the rule tells it).
      {{"CRP20244"},
       {{"DoctoRelacionado", "ImpSaldoAnt", "4000.00"},
        {"DoctoRelacionado", "ImpSaldoInsoluto", "-1000.00"}}},
      {{"CRP20245"}, {{"DoctoRelacionado", "ObjetoImpDR", "09"}}},
      {{"CRP20246", "CRP20268", "CRP20274"}, {{"ImpuestosDR", "-", {}}}},
      {{"CRP20247"}, {{"DoctoRelacionado", "ObjetoImpDR", "01"}}},
      {{"CRP20278"}, {{"DoctoRelacionado", "ObjetoImpDR", "06"}}},
      {{"CRP20279"}, {{"DoctoRelacionado", "ObjetoImpDR", "07"}}},
      // The documents' taxes.
      {{"CRP20255"}, {{"TrasladoDR", "BaseDR", "0"}}},
      {{"CRP20257"}, {{"TrasladoDR", "TipoFactorDR", "Tasas"}}},
      {{"CRP20258"}, {{"TrasladoDR", "TipoFactorDR", "Exento"}}},
      {{"CRP20259"}, {{"TrasladoDR", "ImporteDR", std::nullopt}}},
      {{"CRP20260"}, {{"TrasladoDR", "TasaOCuotaDR", "0.150000"}}},
      {{"CRP20261"},
       {{"TrasladoDR", "ImporteDR", "689.656172"}, {"TrasladoP", "ImporteP", "1103.449275"}}},
      {{"CRP20252"}, Con(kSegundoPago, {{"Pago[2]/RetencionDR", "TipoFactorDR", "Exento"}})},
      {{"CRP20253"}, Con(kSegundoPago, {{"Pago[2]/RetencionDR", "TasaOCuotaDR", "0.500000"}})},
      {{"CRP20254", "CRP20265"},
       Con(kSegundoPago, {{"Pago[2]/RetencionDR", "ImporteDR", "10.02"}})},
      {{"CRP20249"}, Con(kSegundoPago, {{"Pago[2]/RetencionDR", "BaseDR", "0"}})},
      // The payment's tax summary.
      {{"CRP20263"},
       Con(kSegundoPago, {{"Pago[2]/RetencionesP", "+pago20:RetencionP", {}},
                          {"Pago[2]/RetencionP[2]", "ImpuestoP", "001"},
                          {"Pago[2]/RetencionP[2]", "ImporteP", "0"}})},
      {{"CRP20265"},
       Con(kSegundoPago, {{"Pago[2]/RetencionP", "ImporteP", "10.50"},
                          {"Totales", "TotalRetencionesISR", "215.25"}})},
      {{"CRP20266"}, Con(kSegundoPago, {{"Pago[2]/TrasladoP", "ImporteP", "0"}})},
      {{"CRP20268"}, {{"TrasladoP", "BaseP", "6896.552725"}}},
      {{"CRP20269"},
       Con(kSegundoPago, {{"Pago[2]/TrasladoP", "BaseP", "101.00"},
                          {"Totales", "TotalTrasladosBaseIVAExento", "2070.50"}})},
      {{"CRP20271"},
       {{"TrasladosP", "+pago20:TrasladoP", {}},
        {"TrasladoP[2]", "BaseP", "1"},
        {"TrasladoP[2]", "ImpuestoP", "002"},
        {"TrasladoP[2]", "TipoFactorP", "Tasa"},
        {"TrasladoP[2]", "TasaOCuotaP", "0.16"},
        {"TrasladoP[2]", "ImporteP", "0.16"}}},
      {{"CRP20272"}, {{"TrasladoP", "TasaOCuotaP", "0.170000"}}},
      // Keys outside the catalogue (the schema's finding is the rule's).
      {{"CRP20256"}, {{"TrasladoDR", "ImpuestoDR", "004"}}},
      {{"CRP20270"}, {{"TrasladoP", "ImpuestoP", "004"}}},
      {{"CRP20262"}, Con(kSegundoPago, {{"Pago[2]/RetencionP", "ImpuestoP", "004"}})},
      {{"CRP20274"}, {{"TrasladoP", "ImporteP", "1103.449275"}}},
      // The complement's schema.
      {{"301"}, {{"DoctoRelacionado", "NumParcialidad", "0"}}},
  };
  // Every case uses the same clock with sello false, since kRecibo carries no Sello.
  for (const auto& caso : kCasos) {
    const auto hallazgos = ValidarCfdi40(Cambiado(kRecibo, caso.cambios), sin_sello);
    // The message names the first expected code, or nothing for a case that must pass.
    EXPECT_EQ(Errores(hallazgos), caso.codigos)
        << (caso.codigos.empty() ? "" : *caso.codigos.begin()) << ", " << caso.cambios[0].ruta
        << "@" << caso.cambios[0].atributo << "\n"
        << Todo(hallazgos);
  }
}

// What the SAT stamps is no error here, though a stricter reading would
// refuse it: concepts with a zero discount and no Descuento on the
// Comprobante (no discount was given), a receipt for another use than CP01
// (the filling guide's, a note). A discount that is there is still summed.
TEST(ValidarCfdi40, WhatTheSatStampsIsNoError) {
  // Fourth case: the concepts' discounts add to 0.00 against the Comprobante's 1.00, and Total
  // 189.67 = 190.67 − 1.00. Only CFDI40111 is expected, so the discount that is present is still
  // summed.
  const util::FixedClock reloj({2025, 1, 11, 10, 0, 0});
  const struct {
    const char* documento;
    std::vector<Cambio> cambios;
    std::set<std::string> errores;
    std::string aviso;  // a note's code that must be there
  } kCasos[] = {
      {kRetenciones, {{"Concepto", "Descuento", "0.00"}}, {}, ""},
      {kRetenciones, {{"Concepto", "Descuento", "0"}}, {}, ""},
      {kRetenciones,
       {{"Concepto", "Descuento", "0.00"}, {"Comprobante", "Descuento", "0.00"}},
       {},
       ""},
      {kRetenciones,
       {{"Concepto", "Descuento", "0.00"},
        {"Comprobante", "Descuento", "1.00"},
        {"Comprobante", "Total", "189.67"}},
       {"CFDI40111"},
       ""},
      {kRecibo, {{"Receptor", "UsoCFDI", "G03"}}, {}, "CRP20999"},
      {kRecibo, {{"Receptor", "UsoCFDI", "S01"}}, {}, "CRP20999"},
  };
  // A case with an empty aviso only compares the error codes.
  for (const auto& caso : kCasos) {
    const auto hallazgos =
        ValidarCfdi40(Cambiado(caso.documento, caso.cambios), {.reloj = &reloj, .sello = false});
    EXPECT_EQ(Errores(hallazgos), caso.errores) << Todo(hallazgos);
    // The rendered line carries the "AVISO " prefix from Linea, which shows the finding is a note
    // and not an error.
    if (!caso.aviso.empty()) {
      EXPECT_THAT(Todo(hallazgos), HasSubstr("AVISO " + caso.aviso + ": Receptor: la guía"))
          << Todo(hallazgos);
    }
  }
}

// A credit note is held to the rules of any CFDI, its related documents
// included (several groups, one per relation type).
TEST(ValidarCfdi40, ACreditNoteIsCheckedLikeAnyCfdi) {
  const util::FixedClock reloj({2025, 1, 11, 10, 0, 0});
  // Turns kRetenciones into a credit note with two relation groups. Each "<CfdiRelacionados"
  // becomes the first child, and each "+CfdiRelacionado" lands in the newest group, which Buscar
  // reaches first.
  const std::vector<Cambio> kNota = {
      {"Comprobante", "TipoDeComprobante", "E"},
      {"Receptor", "UsoCFDI", "G02"},
      {"Comprobante", "<CfdiRelacionados", {}},
      {"CfdiRelacionados", "TipoRelacion", "01"},
      {"CfdiRelacionados", "+CfdiRelacionado", {}},
      {"CfdiRelacionado", "UUID", "5FB2822E-396D-4725-8521-CDC4BDD20CCF"},
      {"Comprobante", "<CfdiRelacionados", {}},
      {"CfdiRelacionados", "TipoRelacion", "03"},
      {"CfdiRelacionados", "+CfdiRelacionado", {}},
      {"CfdiRelacionado", "UUID", "11111111-2222-3333-4444-555555555555"}};
  const struct {
    std::set<std::string> codigos;
    std::vector<Cambio> cambios;
  } kCasos[] = {
      {{}, {}},
      {{"CFDI40137"}, {{"CfdiRelacionados[2]", "TipoRelacion", "99"}}},
      {{"301"}, {{"CfdiRelacionado[2]", "UUID", "no-es-un-uuid"}}},
      {{"CFDI40166", "CFDI40108"},
       {{"Concepto", "ValorUnitario", "0"}, {"Concepto", "Importe", "0"}}},
  };
  for (const auto& caso : kCasos) {
    // Con applies kNota first, so each case's edits act on the note. "CfdiRelacionado[2]" is the
    // 01 group's child, second at its depth.
    const auto hallazgos = ValidarCfdi40(Cambiado(kRetenciones, Con(kNota, caso.cambios)),
                                         {.reloj = &reloj, .sello = false});
    EXPECT_EQ(Errores(hallazgos), caso.codigos)
        << (caso.cambios.empty() ? "" : caso.cambios[0].ruta) << "\n"
        << Todo(hallazgos);
  }
}

TEST(ValidarCfdi40, AChangedValueBreaksTheSealAndAnotherCertificateIsNamed) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  // Only the Folio changes, so the broken seal, CFDI40102, is the only error.
  auto hallazgos =
      ValidarCfdi40(Cambiado({{"Comprobante", "Folio", "0000123457"}}), {.reloj = &kReloj});
  EXPECT_EQ(Errores(hallazgos), std::set<std::string>{"CFDI40102"}) << Todo(hallazgos);

  // The clock is one day after the new Fecha, so only 305 is added to the seal's error.
  const util::FixedClock antes({2023, 5, 2, 10, 0, 0});
  hallazgos =
      ValidarCfdi40(Cambiado({{"Comprobante", "Fecha", "2023-05-01T10:00:00"}}), {.reloj = &antes});
  EXPECT_EQ(Errores(hallazgos), (std::set<std::string>{"305", "CFDI40102"})) << Todo(hallazgos);

  // Another taxpayer's seal certificate (expired too, and not matching the number).
  const auto otro = util::ReadFile(cfdi::testing::FixturesDir() / "sat/csd/XIQB891116QE4_FIEL.cer");
  // The test stops here when that certificate file cannot be read.
  ASSERT_TRUE(otro);
  Document doc;
  ASSERT_TRUE(doc.LoadXml(Muestra(kBase)));
  // Only Certificado is replaced. NoCertificado and Sello stay as sealed, so the number, the seal
  // and the certificate no longer match each other.
  doc.Root().SetAttribute("Certificado", util::EncodeBase64(*otro));
  hallazgos = ValidarCfdi40(doc.Xml(), {.reloj = &kReloj});
  EXPECT_EQ(Errores(hallazgos),
            (std::set<std::string>{"CFDI40106", "306", "305", "303", "CFDI40102"}))
      << Todo(hallazgos);
}

// A certificate the SAT did not issue (a self-signed one, as a test set-up
// makes) is named in a note; the SAT's test authority is the SAT's.
TEST(ValidarCfdi40, ACertificateNotIssuedByTheSatIsANote) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  // Keeps only the findings with code 308, as rendered lines, so the expectations ignore all other
  // findings.
  auto notas = [](const std::vector<Hallazgo>& hallazgos) {
    std::vector<std::string> lineas;
    for (const Hallazgo& h : hallazgos) {
      if (h.codigo == "308") lineas.push_back(Linea(h));
    }
    return lineas;
  };
  // The unchanged base yields no 308 finding.
  EXPECT_THAT(notas(ValidarCfdi40(Muestra(kBase), {.reloj = &kReloj})), ElementsAre());

  // The certificate is made with the base's RFC, name and certificate number.
  const crypto::CertificadoDemo propio = crypto::GenerarCertificadoDemo(
      "EKU9003173C9", "ESCUELA KEMPER URGATE", "30001000000500003416", "x", 10);
  Document doc;
  ASSERT_TRUE(doc.LoadXml(Muestra(kBase)));
  doc.Root().SetAttribute("Certificado", util::EncodeBase64(propio.cer));
  // Exactly one 308 line is expected, with the certificate number in the message.
  EXPECT_THAT(notas(ValidarCfdi40(doc.Xml(), {.reloj = &kReloj})),
              ElementsAre("AVISO 308: El certificado 30001000000500003416 no fue expedido por el "
                          "SAT (es autofirmado): el PAC rechazará el comprobante. Selle con el "
                          "Certificado de Sello Digital que el SAT expidió al emisor."));
}

// The generic RFCs are persons (13 characters): the use is held to the
// catalogue's person types and regimes like any other, and a payroll
// document to the generic RFC carries the wages regime.
TEST(ValidarCfdi40, GenericReceiverRegimeAndUseFollowTheCatalogue) {
  // One day after the Fecha of kRetenciones.
  const util::FixedClock reloj({2025, 1, 11, 10, 0, 0});
  const struct {
    const char* tipo;
    const char* rfc;
    const char* regimen;
    const char* uso;
    std::set<std::string> errores;  // of the receiver's regime and use
  } kCasos[] = {
      {"I", "XAXX010101000", "616", "S01", {}},
      {"I", "XAXX010101000", "616", "G02", {}},
      {"I", "XAXX010101000", "616", "CP01", {"UsoCFDI"}},   // receipts' and payroll's uses
      {"E", "AAA010101AAA", "601", "CP01", {"UsoCFDI"}},    // are no invoice's or note's
      {"P", "XAXX010101000", "616", "CP01", {}},            // a payment receipt to the public
      {"I", "XAXX010101000", "616", "G03", {"CFDI40161"}},  // G03 does not list 616
      {"I", "XAXX010101000", "601", "S01", {"CFDI40159"}},
      {"I", "XAXX010101000", "605", "CN01", {"CFDI40159", "UsoCFDI"}},
      {"N", "XAXX010101000", "605", "CN01", {}},
      {"N", "XAXX010101000", "616", "CN01", {"CFDI40159", "CFDI40161"}},
      {"I", "XEXX010101000", "616", "S01", {}},
      {"I", "XEXX010101000", "616", "G02", {}},
      {"I", "AAA010101AAA", "601", "CN01", {"CFDI40161", "UsoCFDI"}},  // payroll: persons only
  };
  // Only these receiver codes are compared. Other faults the changed type causes, such as a type N
  // or P without its complement, do not count.
  const std::set<std::string> kDelReceptor = {"CFDI40158", "CFDI40159", "CFDI40161", "UsoCFDI"};
  for (const auto& caso : kCasos) {
    // Every case also moves the receiver's domicile to the document's LugarExpedicion, 42501.
    const auto hallazgos =
        ValidarCfdi40(Cambiado(kRetenciones, {{"Comprobante", "TipoDeComprobante", caso.tipo},
                                              {"Receptor", "Rfc", caso.rfc},
                                              {"Receptor", "RegimenFiscalReceptor", caso.regimen},
                                              {"Receptor", "UsoCFDI", caso.uso},
                                              {"Receptor", "DomicilioFiscalReceptor", "42501"}}),
                      {.reloj = &reloj, .sello = false});
    std::set<std::string> errores;
    for (const std::string& codigo : Errores(hallazgos)) {
      if (kDelReceptor.count(codigo) != 0) errores.insert(codigo);
    }
    EXPECT_EQ(errores, caso.errores)
        << caso.tipo << " " << caso.rfc << " " << caso.regimen << " " << caso.uso << "\n"
        << Todo(hallazgos);
  }
}

// A stamp taken from another document: its SelloCFD is not this Sello.
TEST(ValidarCfdi40, AStampOfAnotherDocumentIsRefused) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  const std::string real = Muestra("CfdiUtils-cfdi40-real.xml");
  const std::string otro = Muestra("he951128469_ingreso_iva16_stamped.xml");
  Document doc;
  ASSERT_TRUE(doc.LoadXml(otro));
  // Buscar matches local names from the root down, so it reaches the stamp inside Complemento.
  const std::string sello_ajeno =
      Buscar(doc.Root(), "TimbreFiscalDigital").GetAttribute("SelloCFD");
  // Guards the case: an empty value would not test a foreign seal.
  ASSERT_FALSE(sello_ajeno.empty());
  const auto hallazgos =
      ValidarCfdi40(Cambiado(real, {{"TimbreFiscalDigital", "SelloCFD", sello_ajeno}}), {});
  EXPECT_EQ(Errores(hallazgos), std::set<std::string>{"SelloCFD"}) << Todo(hallazgos);
  EXPECT_THAT(Todo(hallazgos), HasSubstr("SelloCFD: El SelloCFD del timbre (UUID "));
}

// The stamp repeated with another UUID: two fiscal folios for one
// document, refused with the check's own code, naming both.
TEST(ValidarCfdi40, ASecondStampIsRefused) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  Document doc;
  ASSERT_TRUE(doc.LoadXml(Muestra("CfdiUtils-cfdi40-real.xml")));
  const Element tfd = Buscar(doc.Root(), "TimbreFiscalDigital");
  const std::string uuid = tfd.GetAttribute("UUID");
  // The copy is appended beside the original under the same parent and in its namespace. It
  // receives every attribute, and then a different UUID.
  Element otro = tfd.Parent().AppendChild("tfd:TimbreFiscalDigital", tfd.NamespaceUri());
  for (const cfdi::xml::Attribute& a : tfd.Attributes()) otro.SetAttribute(a.name, a.value);
  otro.SetAttribute("UUID", "0A1B2C3D-0000-4000-8000-00000000ABCD");
  const auto hallazgos = ValidarCfdi40(doc.Xml(), {});
  // Only one error, under the check's own code, and the message names both UUIDs in document
  // order.
  EXPECT_EQ(Errores(hallazgos), std::set<std::string>{"TimbreFiscalDigital"}) << Todo(hallazgos);
  EXPECT_THAT(Todo(hallazgos),
              HasSubstr("TimbreFiscalDigital: El comprobante lleva 2 timbres fiscales (UUID " +
                        uuid + ", UUID 0A1B2C3D-0000-4000-8000-00000000ABCD)"));
}

// What goes in Complemento and ComplementoConcepto: a SAT complement whose
// schema is carried is checked by it; one whose schema is not carried is a
// note; anything else is no complement at all.
TEST(ValidarCfdi40, ComplementsOfOtherNamespacesAreRefused) {
  const util::FixedClock reloj({2025, 1, 11, 10, 0, 0});
  const struct {
    bool en_concepto;
    const char* xml;
    std::set<std::string> errores;
    const char* texto;  // in the findings' text
  } kCasos[] = {
      {false,
       R"(<x:Dato xmlns:x="urn:ajeno:complemento" Valor="1"/>)",
       {"301"},
       "{urn:ajeno:complemento}Dato no es un complemento del SAT para CFDI 4.0 y no puede ir en "
       "Complemento."},
      {false,
       R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"/>)",
       {"301"},
       "{http://www.w3.org/2001/XMLSchema}schema no es un complemento del SAT para CFDI 4.0"},
      {false,
       R"(<cfdi:Emisor Rfc="EKU9003173C9"/>)",
       {"301"},
       "{http://www.sat.gob.mx/cfd/4}Emisor no es un complemento del SAT para CFDI 4.0"},
      {false, R"(<Dato Valor="1"/>)", {"301"}, "{}Dato no es un complemento del SAT para CFDI 4.0"},
      {true,
       R"(<x:Dato xmlns:x="urn:ajeno:complemento"/>)",
       {"301"},
       "no puede ir en ComplementoConcepto."},
      {false,
       R"(<leyendasFisc:LeyendasFiscales xmlns:leyendasFisc="http://www.sat.gob.mx/leyendasFiscales" version="1.0"/>)",
       {},
       "AVISO 301: Complemento no verificado (línea "},
      // Carried: a good one passes, a broken one is refused by its schema.
      {false,
       R"(<ine:INE xmlns:ine="http://www.sat.gob.mx/ine" Version="1.1" TipoProceso="Ordinario" TipoComite="Ejecutivo Nacional"/>)",
       {},
       ""},
      {true,
       R"(<hyp:HidroYPetro xmlns:hyp="http://www.sat.gob.mx/hidrocarburospetroliferos" Version="1.0" TipoPermiso="PER11" NumeroPermiso="PL/12345/EXP/ES/2024" ClaveHYP="15101514" SubProductoHYP="SP16"/>)",
       {},
       ""},
      {true,
       R"(<hyp:HidroYPetro xmlns:hyp="http://www.sat.gob.mx/hidrocarburospetroliferos" Version="1.0" TipoPermiso="PER99" NumeroPermiso="PL/12345/EXP/ES/2024" ClaveHYP="15101514" SubProductoHYP="SP16"/>)",
       {"301"},
       "attribute 'TipoPermiso'"},
      {false,
       R"(<ine:INE xmlns:ine="http://www.sat.gob.mx/ine" Version="1.1" TipoProceso="Mitin"/>)",
       {"301"},
       "Element '{http://www.sat.gob.mx/ine}INE', attribute 'TipoProceso'"},
      {false,
       R"(<nomina12:Nomina xmlns:nomina12="http://www.sat.gob.mx/nomina12"/>)",
       {"301"},
       "Element '{http://www.sat.gob.mx/nomina12}Nomina': The attribute 'Version' is required"},
  };
  for (const auto& caso : kCasos) {
    std::string xml = kRetenciones;
    // Splices a ComplementoConcepto into the only Concepto, after its Impuestos. The search text
    // must match the whitespace of kRetenciones exactly.
    if (caso.en_concepto) {
      const std::string fin = "</cfdi:Impuestos>\n    </cfdi:Concepto>";
      xml.replace(xml.find(fin), fin.size(),
                  "</cfdi:Impuestos><cfdi:ComplementoConcepto>" + std::string(caso.xml) +
                      "</cfdi:ComplementoConcepto></cfdi:Concepto>");
    } else {
      // Replaces everything from the closing tag to the end, so Complemento becomes the
      // Comprobante's last child.
      xml.replace(xml.find("</cfdi:Comprobante>"), std::string::npos,
                  "<cfdi:Complemento>" + std::string(caso.xml) +
                      "</cfdi:Complemento></cfdi:Comprobante>\n");
    }
    // An empty expected set with a text means a note (a complement not verified) or, with "", a
    // silent pass.
    const auto hallazgos = ValidarCfdi40(xml, {.reloj = &reloj, .sello = false});
    EXPECT_EQ(Errores(hallazgos), caso.errores) << caso.xml << "\n" << Todo(hallazgos);
    EXPECT_THAT(Todo(hallazgos), HasSubstr(caso.texto)) << caso.xml;
  }
}

TEST(ValidarCfdi40, APublicInGeneralSaleSaysWhatTheClerkCanDo) {
  const util::FixedClock reloj({2025, 1, 11, 10, 0, 0});
  const auto hallazgos =
      ValidarCfdi40(Cambiado(kRetenciones, {{"Receptor", "Rfc", "XAXX010101000"},
                                            {"Receptor", "Nombre", "PUBLICO EN GENERAL"},
                                            {"Receptor", "RegimenFiscalReceptor", "616"},
                                            {"Receptor", "UsoCFDI", "S01"},
                                            {"Receptor", "DomicilioFiscalReceptor", "42501"}}),
                    {.reloj = &reloj, .sello = false});
  // Only CFDI40130; the message also tells the clerk how to issue a global invoice instead.
  EXPECT_EQ(Errores(hallazgos), std::set<std::string>{"CFDI40130"}) << Todo(hallazgos);
  EXPECT_THAT(Todo(hallazgos), HasSubstr("emítala con zorbel --global PERIODICIDAD, o facture "
                                         "al RFC del propio cliente"));
}

TEST(ValidarCfdi40, SchemaRefusalGivesTheSchemaMessageWithTheLine) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  const auto hallazgos = ValidarCfdi40(Cambiado({{"Emisor", "Colonia", "Centro"}}),
                                       {.reloj = &kReloj, .sello = false});
  // Colonia is not an attribute Emisor allows, so only the schema refuses it.
  ASSERT_EQ(Errores(hallazgos), std::set<std::string>{"301"}) << Todo(hallazgos);
  // hallazgos[0] is the schema's finding because schema errors come first in the result.
  EXPECT_THAT(Linea(hallazgos[0]),
              HasSubstr("301: Estructura del comprobante incorrecta (línea 3): Element "
                        "'{http://www.sat.gob.mx/cfd/4}Emisor', attribute 'Colonia': The attribute "
                        "'Colonia' is not allowed."));
}

TEST(ValidarCfdi40, NotACfdi40IsOneStructureError) {
  // An unclosed element that does not parse, and a well-formed CFDI 3.3: each must give exactly
  // one "301" finding, which is an error.
  for (const char* texto :
       {"<a>", "<x:Comprobante xmlns:x=\"http://www.sat.gob.mx/cfd/3\" Version=\"3.3\"/>"}) {
    const auto hallazgos = ValidarCfdi40(texto, {});
    ASSERT_EQ(hallazgos.size(), 1u) << texto;
    EXPECT_EQ(hallazgos[0].codigo, "301");
    EXPECT_FALSE(Aprobado(hallazgos));
  }
}

}  // namespace
}  // namespace zorbel::sat
