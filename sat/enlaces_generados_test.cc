// The complements written through the bindings generated from the SAT's
// schemas pass those schemas, and each attribute's rule agrees with the
// schema's own verdict on a value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cfdi/comercioexterior20_intf.h"
#include "cfdi/esquema.h"
#include "cfdi/iedu_intf.h"
#include "cfdi/regla_valor.h"
#include "cfdi/xml.h"
#include "sat/esquema_sat.h"
#include "sat/reglas.h"

namespace zorbel::sat {
namespace {

using cfdi::xml::Document;

// Collects every objection to doc: the schema's error messages plus a CCE161 message for each
// tariff code the catalogue check rejects. An empty result means the document passes.
std::vector<std::string> Errores(const Document& doc) {
  std::string error;
  // The all-complements set imports the large complements, comercio exterior among them.
  // EsquemaCfdi40 compiles each set once and returns that same schema on later calls.
  const cfdi::xml::Esquema* esquema = EsquemaCfdi40(Complementos::todos, &error);
  // A schema that fails to compile becomes a single error, so every expectation of an empty list
  // fails and shows why.
  if (esquema == nullptr) return {"no compila: " + error};
  std::vector<std::string> out;
  for (const cfdi::xml::ErrorEsquema& e : esquema->Validar(doc)) out.push_back(e.mensaje);
  // The compiled schema holds tariff codes to their form; the catalogue's
  // keys are the rule CCE161's.
  for (const auto& mercancias : doc.Root().Children("Mercancias")) {
    // Only Mercancia elements under a Mercancias child of the document's root are checked, because
    // the compiled schema holds the codes to their form alone.
    for (const auto& m : mercancias.Children("Mercancia")) {
      const std::string f = m.GetAttribute("FraccionArancelaria");
      // An absent or empty code is skipped; the second merchandise in Exportacion sets none.
      if (!f.empty() && !EsFraccionArancelaria(f)) out.push_back("CCE161: " + f);
    }
  }
  return out;
}

// Builds an instEducativas complement with every attribute filled. It is the base that the iedu
// cases of EachRuleAgreesWithTheSchema start from before overwriting one attribute.
void Alumno(Document& doc) {
  cfdi::iedu::IXMLinstEducativas a = cfdi::iedu::GetinstEducativas(doc);
  a.Set_version("1.0");
  a.Set_nombreAlumno("Juanito Pérez Niño");
  a.Set_CURP("PENJ150101HDFRXN09");
  a.Set_nivelEducativo("Profesional técnico");
  a.Set_autRVOE("09PPR1234X");
  a.Set_rfcPago("PEGJ800101AB1");
}

// Builds a comercio exterior 2.0 complement with domiciles and two merchandises. It is the base
// for the foreign-trade cases, which overwrite one attribute of the complement or of the first
// merchandise.
void Exportacion(Document& doc) {
  cfdi::cce20::IXMLComercioExterior cce = cfdi::cce20::GetComercioExterior(doc);
  cce.Set_Version("2.0");
  cce.Set_ClaveDePedimento("A1");
  cce.Set_CertificadoOrigen("0");
  cce.Set_Incoterm("FOB");
  cce.Set_TipoCambioUSD("17.1234");
  cce.Set_TotalUSD("300.00");
  cfdi::cce20::IXMLEmisorDomicilio emisor = cce.Emisor().Domicilio();
  emisor.Set_Calle("Av. Juárez");
  emisor.Set_NumeroExterior("100");
  emisor.Set_Estado("JAL");
  emisor.Set_Pais("MEX");
  emisor.Set_CodigoPostal("44100");
  cfdi::cce20::IXMLReceptorDomicilio receptor = cce.Receptor().Domicilio();
  receptor.Set_Calle("Main St");
  receptor.Set_Estado("TX");
  receptor.Set_Pais("USA");
  receptor.Set_CodigoPostal("78701");
  // The first merchandise carries the tariff code, quantity and unit that the FraccionArancelaria
  // and CantidadAduana cases replace.
  cfdi::cce20::IXMLMercancia m1 = cce.Mercancias().MercanciaList().Add();
  m1.Set_NoIdentificacion("P-1");
  m1.Set_FraccionArancelaria("01011001");
  m1.Set_CantidadAduana("2");
  m1.Set_UnidadAduana("06");
  m1.Set_ValorUnitarioAduana("100.00");
  m1.Set_ValorDolares("200.00");
  m1.DescripcionesEspecificasList().Add().Set_Marca("Zorbel");
  // Left with only an identifier and a value in dollars, so a merchandise without a tariff code
  // must also pass.
  cfdi::cce20::IXMLMercancia m2 = cce.Mercancias().MercanciaList().Add();
  m2.Set_NoIdentificacion("P-2");
  m2.Set_ValorDolares("100.00");
}

// Both base documents must draw no objection at all; otherwise every case built on them would
// disagree with its rule.
TEST(EnlacesGeneradosTest, DocumentsWrittenThroughTheBindingsPassTheSchema) {
  Document iedu;
  Alumno(iedu);
  EXPECT_EQ(Errores(iedu), std::vector<std::string>());
  Document cce;
  Exportacion(cce);
  EXPECT_EQ(Errores(cce), std::vector<std::string>());
}

// One attribute set to one value on a valid document.
struct Caso {
  const char* nombre;
  std::function<void(Document&)> base;
  std::function<void(Document&, const std::string&)> pon;
  // A reference: the rule returned by each Regla_ call must outlive the array of cases.
  const cfdi::ReglaValor& regla;
  const char* valor;
};

// For each case, the schema's verdict on the whole document and the rule's verdict on the lone
// value must match. The test checks agreement, not which way either verdict goes.
TEST(EnlacesGeneradosTest, EachRuleAgreesWithTheSchema) {
  auto alumno = [](Document& d) { return cfdi::iedu::GetinstEducativas(d); };
  auto cce = [](Document& d) { return cfdi::cce20::GetComercioExterior(d); };
  // Indexes the first Mercancia, which exists only because base runs before pon.
  auto merc = [](Document& d) {
    return cfdi::cce20::GetComercioExterior(d).Mercancias().MercanciaList()[0];
  };
  using A = cfdi::iedu::TXMLinstEducativas;
  using C = cfdi::cce20::TXMLComercioExterior;
  using M = cfdi::cce20::TXMLMercancia;
  // Each setter fetches the complement again from the document it is given, so one lambda serves
  // every case.
  auto curp = [&](Document& d, const std::string& v) { alumno(d).Set_CURP(v); };
  auto nivel = [&](Document& d, const std::string& v) { alumno(d).Set_nivelEducativo(v); };
  auto rfc = [&](Document& d, const std::string& v) { alumno(d).Set_rfcPago(v); };
  auto rvoe = [&](Document& d, const std::string& v) { alumno(d).Set_autRVOE(v); };
  auto version = [&](Document& d, const std::string& v) { alumno(d).Set_version(v); };
  auto dolares = [&](Document& d, const std::string& v) { merc(d).Set_ValorDolares(v); };
  auto cantidad = [&](Document& d, const std::string& v) { merc(d).Set_CantidadAduana(v); };
  auto fraccion = [&](Document& d, const std::string& v) { merc(d).Set_FraccionArancelaria(v); };
  auto cambio = [&](Document& d, const std::string& v) { cce(d).Set_TipoCambioUSD(v); };
  auto incoterm = [&](Document& d, const std::string& v) { cce(d).Set_Incoterm(v); };
  auto certificado = [&](Document& d, const std::string& v) { cce(d).Set_CertificadoOrigen(v); };
  auto observaciones = [&](Document& d, const std::string& v) { cce(d).Set_Observaciones(v); };
  const Caso casos[] = {
      {"CURP", Alumno, curp, A::Regla_CURP(), "GOMA850101XDFÑRN09"},
      {"CURP short", Alumno, curp, A::Regla_CURP(), "GOMA850101HDFRRN0"},
      {"CURP lower", Alumno, curp, A::Regla_CURP(), "goma850101hdfrrn09"},
      {"CURP spaces", Alumno, curp, A::Regla_CURP(), " GOMA850101HDFRRN09  "},
      {"level", Alumno, nivel, A::Regla_nivelEducativo(), "Bachillerato o su equivalente"},
      {"level Licenciatura", Alumno, nivel, A::Regla_nivelEducativo(), "Licenciatura"},
      {"level no accent", Alumno, nivel, A::Regla_nivelEducativo(), "Profesional tecnico"},
      {"rfcPago 12", Alumno, rfc, A::Regla_rfcPago(), "ABC010101AB1"},
      {"rfcPago 11", Alumno, rfc, A::Regla_rfcPago(), "ABC010101AB"},
      {"autRVOE blank", Alumno, rvoe, A::Regla_autRVOE(), "   "},
      {"version", Alumno, version, A::Regla_version(), "1.1"},
      {"ValorDolares 4", Exportacion, dolares, M::Regla_ValorDolares(), "0.1234"},
      {"ValorDolares 5", Exportacion, dolares, M::Regla_ValorDolares(), "0.12345"},
      {"ValorDolares negative", Exportacion, dolares, M::Regla_ValorDolares(), "-1"},
      {"CantidadAduana min", Exportacion, cantidad, M::Regla_CantidadAduana(), "0.001"},
      {"CantidadAduana zero", Exportacion, cantidad, M::Regla_CantidadAduana(), "0.000"},
      {"Fraccion unknown", Exportacion, fraccion, M::Regla_FraccionArancelaria(), "00000000"},
      {"TipoCambioUSD 7", Exportacion, cambio, C::Regla_TipoCambioUSD(), "17.1234567"},
      {"TipoCambioUSD text", Exportacion, cambio, C::Regla_TipoCambioUSD(), "diecisiete"},
      {"Incoterm", Exportacion, incoterm, C::Regla_Incoterm(), "CIF"},
      {"Incoterm unknown", Exportacion, incoterm, C::Regla_Incoterm(), "XYZ"},
      {"CertificadoOrigen 1", Exportacion, certificado, C::Regla_CertificadoOrigen(), "1"},
      {"CertificadoOrigen 2", Exportacion, certificado, C::Regla_CertificadoOrigen(), "2"},
      {"Observaciones bar", Exportacion, observaciones, C::Regla_Observaciones(), "a|b"},
  };
  // A fresh document per case keeps one case's value out of the next.
  for (const Caso& c : casos) {
    Document doc;
    c.base(doc);
    c.pon(doc, c.valor);
    const std::vector<std::string> errores = Errores(doc);
    // An empty text means the rule accepts the value.
    const std::string problema = cfdi::ProblemaDeValor(c.regla, c.valor);
    // Only emptiness is compared, not wording. On a mismatch, the message shows the schema's first
    // error and the rule's text.
    EXPECT_EQ(errores.empty(), problema.empty())
        << c.nombre << ": schema says " << (errores.empty() ? "valid" : errores[0])
        << "; the rule says " << (problema.empty() ? "fits" : problema);
  }
}

}  // namespace
}  // namespace zorbel::sat
