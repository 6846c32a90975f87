// The foreign-trade and private-school complements in the local check: a
// good document of each passes, and each broken formula and rule shows its
// code.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sat/validacion.h"

namespace zorbel::sat {
namespace {

// A definitive export in dollars: two merchandises, one of them (LAP-100)
// sold on two concepts, with customs data; a receiver abroad with its
// address. Valid by the SAT's schemas (not sealed).
constexpr const char* kExportacion =
    R"xml(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" xmlns:cce20="http://www.sat.gob.mx/ComercioExterior20" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd http://www.sat.gob.mx/ComercioExterior20 http://www.sat.gob.mx/sitio_internet/cfd/ComercioExterior20/ComercioExterior20.xsd" Version="4.0" Serie="EXP" Folio="7" Fecha="2024-03-04T10:00:00" FormaPago="03" Moneda="USD" TipoCambio="17.0512" TipoDeComprobante="I" Exportacion="02" LugarExpedicion="44100" MetodoPago="PUE" SubTotal="591.00" Total="591.00" NoCertificado="30001000000500003416" Certificado="" Sello="">
  <cfdi:Emisor Rfc="EKU9003173C9" Nombre="ESCUELA KEMPER URGATE" RegimenFiscal="601"/>
  <cfdi:Receptor Rfc="XEXX010101000" Nombre="ACME TRADING LLC" DomicilioFiscalReceptor="44100" ResidenciaFiscal="USA" NumRegIdTrib="123456789" RegimenFiscalReceptor="616" UsoCFDI="S01"/>
  <cfdi:Conceptos>
    <cfdi:Concepto ClaveProdServ="43211507" NoIdentificacion="LAP-100" Cantidad="10" ClaveUnidad="H87" Unidad="Pieza" Descripcion="Computadora portátil" ValorUnitario="25.00" Importe="250.00" ObjetoImp="01"/>
    <cfdi:Concepto ClaveProdServ="43211507" NoIdentificacion="LAP-100" Cantidad="4" ClaveUnidad="H87" Unidad="Pieza" Descripcion="Computadora portátil, segunda entrega" ValorUnitario="25.00" Importe="100.00" ObjetoImp="01"/>
    <cfdi:Concepto ClaveProdServ="53101602" NoIdentificacion="CAM-200" Cantidad="2" ClaveUnidad="KGM" Unidad="Kilogramo" Descripcion="Camisetas de algodón" ValorUnitario="120.50" Importe="241.00" ObjetoImp="01"/>
  </cfdi:Conceptos>
  <cfdi:Complemento>
    <cce20:ComercioExterior Version="2.0" ClaveDePedimento="A1" CertificadoOrigen="0" Incoterm="FOB" TipoCambioUSD="17.0512" TotalUSD="591.00">
      <cce20:Emisor>
        <cce20:Domicilio Calle="Av. Vallarta" NumeroExterior="1200" Municipio="039" Estado="JAL" Pais="MEX" CodigoPostal="44100"/>
      </cce20:Emisor>
      <cce20:Receptor NumRegIdTrib="123456789">
        <cce20:Domicilio Calle="Congress Ave" NumeroExterior="100" Municipio="Austin" Estado="TX" Pais="USA" CodigoPostal="78701"/>
      </cce20:Receptor>
      <cce20:Mercancias>
        <cce20:Mercancia NoIdentificacion="LAP-100" FraccionArancelaria="8471300101" CantidadAduana="14" UnidadAduana="06" ValorUnitarioAduana="25.00" ValorDolares="350.00"/>
        <cce20:Mercancia NoIdentificacion="CAM-200" FraccionArancelaria="6109100301" CantidadAduana="2" UnidadAduana="01" ValorUnitarioAduana="120.50" ValorDolares="241.00"/>
      </cce20:Mercancias>
    </cce20:ComercioExterior>
  </cfdi:Complemento>
</cfdi:Comprobante>)xml";

// A month's tuition with the school's complement on its concept.
constexpr const char* kColegiatura =
    R"xml(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" xmlns:iedu="http://www.sat.gob.mx/iedu" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd http://www.sat.gob.mx/iedu http://www.sat.gob.mx/sitio_internet/cfd/iedu/iedu.xsd" Version="4.0" Serie="COL" Folio="12" Fecha="2024-03-04T10:00:00" FormaPago="03" Moneda="MXN" TipoDeComprobante="I" Exportacion="01" LugarExpedicion="44100" MetodoPago="PUE" SubTotal="3500.00" Total="3500.00" NoCertificado="30001000000500003416" Certificado="" Sello="">
  <cfdi:Emisor Rfc="EKU9003173C9" Nombre="ESCUELA KEMPER URGATE" RegimenFiscal="601"/>
  <cfdi:Receptor Rfc="COSC8001137NA" Nombre="CARLOS CORTES SOTO" DomicilioFiscalReceptor="52000" RegimenFiscalReceptor="612" UsoCFDI="D10"/>
  <cfdi:Conceptos>
    <cfdi:Concepto ClaveProdServ="86121500" Cantidad="1" ClaveUnidad="E48" Descripcion="Colegiatura de marzo" ValorUnitario="3500.00" Importe="3500.00" ObjetoImp="01">
      <cfdi:ComplementoConcepto>
        <iedu:instEducativas version="1.0" nombreAlumno="Ana Cortés López" CURP="COLA150305MJCRPN09" nivelEducativo="Primaria" autRVOE="14PPR0123X" rfcPago="COSC8001137NA"/>
      </cfdi:ComplementoConcepto>
    </cfdi:Concepto>
  </cfdi:Conceptos>
</cfdi:Comprobante>)xml";

// Each pair: a text of the document and what replaces it (each must be found).
using Cambios = std::vector<std::pair<std::string, std::string>>;

// Works on its own copy of the text, so the constants stay unchanged. Each pair replaces only the
// first match, and it searches the text as earlier pairs left it, so a later pair can target text
// an earlier one inserted. A pair that finds nothing records a test failure, leaves the text as it
// was, and lets the remaining pairs run.
std::string Cambiado(std::string texto, const Cambios& cambios) {
  for (const auto& [de, a] : cambios) {
    const size_t p = texto.find(de);
    // The missing text is printed so the broken pair can be found among the case's changes.
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos) texto.replace(p, de.size(), a);
  }
  return texto;
}

// Seal checking is turned off because every fixture carries empty Certificado and Sello
// attributes. Every other rule still runs.
std::vector<Hallazgo> Validar(const std::string& xml) {
  return ValidarCfdi40(xml, {.sello = false});
}

// Keeps only the findings of one severity. The set drops duplicates, so a code reported twice
// counts once, and set equality ignores order.
std::set<std::string> Codigos(const std::vector<Hallazgo>& hallazgos, Gravedad g) {
  std::set<std::string> codigos;
  for (const Hallazgo& h : hallazgos) {
    if (h.gravedad == g) codigos.insert(h.codigo);
  }
  return codigos;
}

// Joins every finding, of any severity, one per line. It is used only as the failure message.
std::string Todo(const std::vector<Hallazgo>& hallazgos) {
  std::string s;
  for (const Hallazgo& h : hallazgos) s += Linea(h) + "\n";
  return s;
}

// Each case describes one edited copy of a base document and the error codes that copy must
// produce. An empty set with exacto left true means the edited copy must have no errors at all.
struct Caso {
  std::set<std::string> codigos;  // the errors expected
  Cambios cambios;
  // When false, the listed codes must appear among the errors and any others are allowed.
  bool exacto = true;  // no other error; false where the change breaks other rules too
};

// Each case starts again from the untouched base, so the edits of one case never carry into the
// next. Only errors are compared; notes never affect a case.
void Revisar(const char* base, const std::vector<Caso>& casos) {
  for (const Caso& caso : casos) {
    const auto hallazgos = Validar(Cambiado(base, caso.cambios));
    const std::set<std::string> errores = Codigos(hallazgos, Gravedad::error);
    std::string nombre;
    // Labels the failure with the expected codes, each followed by a space.
    for (const auto& c : caso.codigos) nombre += c + " ";
    if (caso.exacto) {
      // Exact mode compares whole sets, so a missing code and an extra one both fail.
      EXPECT_EQ(errores, caso.codigos) << nombre << "\n" << Todo(hallazgos);
    } else {
      // With exacto false and no expected codes this loop checks nothing.
      for (const auto& c : caso.codigos) {
        EXPECT_TRUE(errores.contains(c)) << nombre << "\n" << Todo(hallazgos);
      }
    }
  }
}

TEST(ComercioExterior, TheGoodExportPassesWithItsNotes) {
  const auto hallazgos = Validar(kExportacion);
  // Aprobado decides on the whole list. The checks below then require three particular notes, and
  // further notes are allowed.
  EXPECT_TRUE(Aprobado(hallazgos)) << Todo(hallazgos);
  // What needs the SAT's data: the day's rate, the postal codes, the tariff
  // codes' units.
  const auto avisos = Codigos(hallazgos, Gravedad::aviso);
  for (const char* c : {"CCE121", "CCE130", "CCE167"}) EXPECT_TRUE(avisos.contains(c)) << c;
}

// The formulas: F1 (the customs window, below and above), F2 (a key on two
// concepts, a key on one), F3 (TotalUSD) and F4 (samples against discounts).
TEST(ComercioExterior, EachBrokenFormulaGivesItsCode) {
  // Every case edits kExportacion. The F1 cases change only the CAM-200 merchandise, whose
  // ValorDolares stays 241.00, so only the customs window is broken. The F2 cases also move
  // TotalUSD by the same amount as ValorDolares (350.00 to 360.00, and 591.00 to 601.00), which
  // keeps F3 true.
  Revisar(
      kExportacion,
      {
          // F1: 2.000 × 130.00 is at least 259.9; 241.00 is below.
          {{"CCE169"},
           {{R"(CantidadAduana="2" UnidadAduana="01" ValorUnitarioAduana="120.50")",
             R"(CantidadAduana="2.000" UnidadAduana="01" ValorUnitarioAduana="130.00")"}}},
          // F1: 2.000 × 100.00 is at most 200.07; 241.00 is above.
          {{"CCE169"},
           {{R"(CantidadAduana="2" UnidadAduana="01" ValorUnitarioAduana="120.50")",
             R"(CantidadAduana="2.000" UnidadAduana="01" ValorUnitarioAduana="100.00")"}}},
          // F1 holds at its edge: 2.000 × 120.50 within [240.92, 241.08].
          {{},
           {{R"(CantidadAduana="2" UnidadAduana="01")",
             R"(CantidadAduana="2.000" UnidadAduana="01")"}}},
          // F2, a key on two concepts: 360.00 against 350.00 of Importe.
          {{"CCE158"},
           {{R"(CantidadAduana="14")", R"(CantidadAduana="14.4")"},
            {R"(ValorDolares="350.00")", R"(ValorDolares="360.00")"},
            {R"(TotalUSD="591.00")", R"(TotalUSD="601.00")"}}},
          // F2, a key on one concept: 250.00 against 241.00.
          {{"CCE172"},
           {{R"(CantidadAduana="2" )", R"(CantidadAduana="2.075" )"},
            {R"(ValorDolares="241.00")", R"(ValorDolares="250.00")"},
            {R"(TotalUSD="591.00")", R"(TotalUSD="600.00")"}}},
          // F2 with the document in pesos: 241.00 MXN are 14.13 dollars at 17.0512.
          {{"CCE172"}, {{R"(Moneda="USD" TipoCambio="17.0512")", R"(Moneda="MXN")"}}, false},
          // A zero value is for services only.
          {{"CCE172"},
           {{R"(ValorDolares="241.00")", R"(ValorDolares="0")"},
            {R"(TotalUSD="591.00")", R"(TotalUSD="350.00")"}}},
          // F3: TotalUSD a cent off the sum.
          {{"CCE122"}, {{R"(TotalUSD="591.00")", R"(TotalUSD="591.01")"}}},
          // F4: samples worth 241.00 dollars with 100.00 of discount.
          {{"CCE164"},
           {{R"(FraccionArancelaria="6109100301")", R"(FraccionArancelaria="9801000100")"},
            {R"(Importe="241.00" ObjetoImp)", R"(Importe="241.00" Descuento="100.00" ObjetoImp)"},
            {R"(SubTotal="591.00" Total="591.00")",
             R"(SubTotal="591.00" Descuento="100.00" Total="491.00")"}}},
          // F4 holds when the whole value is discounted.
          {{},
           {{R"(FraccionArancelaria="6109100301")", R"(FraccionArancelaria="9801000100")"},
            {R"(Importe="241.00" ObjetoImp)", R"(Importe="241.00" Descuento="241.00" ObjetoImp)"},
            {R"(SubTotal="591.00" Total="591.00")",
             R"(SubTotal="591.00" Descuento="241.00" Total="350.00")"}}},
          // Samples with no discount at all.
          {{"CCE163"},
           {{R"(FraccionArancelaria="6109100301")", R"(FraccionArancelaria="9801000100")"}}},
      });
}

// Each case breaks one rule of the complement or of the document around it. Cases marked false
// expect their change to break other rules too, such as a transfer that still carries income-only
// attributes.
TEST(ComercioExterior, EachBrokenRuleGivesItsCode) {
  // Replacing "<cce20:Receptor " with this text ends in the same tag, so the Propietario is
  // inserted just before the receiver and the receiver is kept.
  const std::string propietario =
      R"(<cce20:Propietario NumRegIdTrib="123456789" ResidenciaFiscal="USA"/><cce20:Receptor )";
  // Begins with the receiver's closing tag, so replacing that tag keeps the receiver and puts a
  // foreign Destinatario after it. Its address has no NumeroExterior and no Municipio.
  const std::string destinatario =
      R"(</cce20:Receptor><cce20:Destinatario NumRegIdTrib="123456789"><cce20:Domicilio Calle="Main St" )"
      R"(Estado="TX" Pais="USA" CodigoPostal="75001"/></cce20:Destinatario>)";
  // A Mexican addressee with no NumRegIdTrib, placed after the receiver in the same way as the
  // foreign one.
  const std::string destinatario_mex =
      R"(</cce20:Receptor><cce20:Destinatario><cce20:Domicilio Calle="Juárez" Municipio="039" )"
      R"(Estado="JAL" Pais="MEX" CodigoPostal="44100"/></cce20:Destinatario>)";
  // Cases that use it also add a MotivoTraslado, so the transfer carries the attribute its own
  // rules ask for.
  const std::string traslado = R"(TipoDeComprobante="T")";
  // In the CCE103 and CCE132 case, the second pair matches only the Propietario: the cfdi:Receptor
  // lists ResidenciaFiscal before NumRegIdTrib, so the owner's tax id alone becomes 12345-678. In
  // the CCE142 case, the receiver's closing tag is followed by two Destinatario nodes, because
  // destinatario is joined to itself minus its leading closing tag. In the CCE113 case, the text
  // from "<cce20:ComercioExterior " up to "</cfdi:Complemento>" is copied again before that
  // closing tag, so Complemento holds the complement twice.
  Revisar(
      kExportacion,
      {
          // The document that carries the complement.
          {{"CCE101"}, {{R"(TipoDeComprobante="I")", R"(TipoDeComprobante="N")"}}, false},
          {{"CCE102"},
           {{R"(TipoDeComprobante="I")", traslado},
            {R"(CertificadoOrigen="0")", R"(MotivoTraslado="05" CertificadoOrigen="0")"}},
           false},
          {{"CCE103"}, {{"<cce20:Receptor ", propietario}}},
          {{"CCE103", "CCE132"},
           {{"<cce20:Receptor ", propietario},
            {R"(NumRegIdTrib="123456789" ResidenciaFiscal="USA"/>)",
             R"(NumRegIdTrib="12345-678" ResidenciaFiscal="USA"/>)"}}},
          {{"CCE106"},
           {{"<cfdi:Emisor ",
             R"(<cfdi:InformacionGlobal Periodicidad="01" Meses="03" Año="2024"/><cfdi:Emisor )"}},
           false},
          {{"CCE108"},
           {{R"(TipoDeComprobante="I")", traslado},
            {R"(CertificadoOrigen="0")", R"(MotivoTraslado="02" CertificadoOrigen="0")"}},
           false},
          {{"CCE110"},
           {{R"(TipoDeComprobante="I")", traslado},
            {R"(Importe="241.00" ObjetoImp="01")", R"(Importe="241.00" ObjetoImp="03")"}},
           false},
          {{"CCE111"},
           {{R"(Importe="241.00" ObjetoImp="01"/>)",
             R"(Importe="241.00" ObjetoImp="01"><cfdi:ACuentaTerceros RfcACuentaTerceros="CACX7605101P8" )"
             R"(NombreACuentaTerceros="XOCHILT CASAS CHAVEZ" RegimenFiscalACuentaTerceros="612" )"
             R"(DomicilioFiscalACuentaTerceros="10740"/></cfdi:Concepto>)"}},
           false},
          {{"CCE112"},
           {{R"(Importe="241.00" ObjetoImp="01"/>)",
             R"(Importe="241.00" ObjetoImp="01"><cfdi:CuentaPredial Numero="123456"/></cfdi:Concepto>)"}},
           false},
          {{"CCE151", "CCE152"}, {{R"(NoIdentificacion="CAM-200" Cantidad)", "Cantidad"}}},
          // The complement's place.
          {{"CCE113"},
           {{"</cfdi:Complemento>",
             std::string(
                 std::string_view(kExportacion)
                     .substr(std::string_view(kExportacion).find("<cce20:ComercioExterior "),
                             std::string_view(kExportacion).find("</cfdi:Complemento>") -
                                 std::string_view(kExportacion).find("<cce20:ComercioExterior "))) +
                 "</cfdi:Complemento>"}}},
          {{"CCE114"},
           {{R"(Importe="241.00" ObjetoImp="01"/>)",
             R"(Importe="241.00" ObjetoImp="01"><cfdi:ComplementoConcepto><cce20:ComercioExterior )"
             R"(Version="2.0" ClaveDePedimento="A1" CertificadoOrigen="0" TipoCambioUSD="1" TotalUSD="0">)"
             R"(<cce20:Mercancias><cce20:Mercancia NoIdentificacion="CAM-200" ValorDolares="0"/>)"
             R"(</cce20:Mercancias></cce20:ComercioExterior></cfdi:ComplementoConcepto></cfdi:Concepto>)"}},
           false},
          {{"CCE115"},
           {{"</cfdi:Complemento>",
             R"(<ine:INE xmlns:ine="http://www.sat.gob.mx/ine" Version="1.1" TipoProceso="Ordinario" )"
             R"(TipoComite="Ejecutivo Nacional"/></cfdi:Complemento>)"}},
           false},
          // Its own attributes.
          {{"CCE116"},
           {{R"(TipoDeComprobante="I")", traslado},
            {R"(CertificadoOrigen="0")", R"(MotivoTraslado="01" CertificadoOrigen="0")"}},
           false},
          {{"CCE118"}, {{R"(CertificadoOrigen="0")", R"(CertificadoOrigen="1")"}}},
          {{"CCE118"},
           {{R"(CertificadoOrigen="0")",
             R"(CertificadoOrigen="0" NumCertificadoOrigen="ABC12345")"}}},
          {{"CCE119"},
           {{R"(Incoterm="FOB")", R"(Incoterm="FOB" NumeroExportadorConfiable="EC123")"}}},
          {{},
           {{R"(Incoterm="FOB")", R"(Incoterm="FOB" NumeroExportadorConfiable="EC123")"},
            {R"(ResidenciaFiscal="USA")", R"(ResidenciaFiscal="DEU")"},
            {R"(NumRegIdTrib="123456789">)", R"(NumRegIdTrib="DE123456789">)"},
            {R"(Municipio="Austin" Estado="TX" Pais="USA" CodigoPostal="78701")",
             R"(Municipio="Berlin" Estado="Berlin" Pais="DEU" CodigoPostal="10115")"}}},
          {{"CCE120"}, {{R"( Incoterm="FOB")", ""}}},
          {{"CCE120"}, {{R"(Incoterm="FOB")", R"(Incoterm="XYZ")"}}},
          {{"CCE120"}, {{R"(Incoterm="FOB")", R"(Incoterm="DDU")"}}},  // not in the 2.0 catalogue
          {{"CCE999"},
           {{R"(CertificadoOrigen="0")", R"(MotivoTraslado="02" CertificadoOrigen="0")"}}},
          // The emitter.
          {{"CCE123"}, {{"<cce20:Emisor>", R"(<cce20:Emisor Curp="BADD110313HCMLNS09">)"}}},
          {{"CCE124"}, {{R"(Rfc="EKU9003173C9")", R"(Rfc="COSC8001137NA")"}}, false},
          {{"CCE125"}, {{R"(Estado="JAL" Pais="MEX")", R"(Estado="JAL" Pais="USA")"}}},
          {{"CCE126"}, {{R"(Municipio="039" Estado="JAL")", R"(Municipio="039" Estado="TX")"}}},
          {{"CCE127"}, {{R"(Municipio="039")", R"(Municipio="999")"}}},
          {{"CCE128"}, {{R"(Municipio="039")", R"(Localidad="ZZ" Municipio="039")"}}},
          // The receiver.
          {{"CCE133"}, {{R"(<cce20:Receptor NumRegIdTrib="123456789">)", "<cce20:Receptor>"}}},
          {{"CCE134"},
           {{R"(Pais="USA" CodigoPostal="78701")", R"(Pais="MEX" CodigoPostal="78701")"}},
           false},
          {{"CCE135"},
           {{R"(<cce20:Receptor NumRegIdTrib="123456789">)",
             R"(<cce20:Receptor NumRegIdTrib="ABCDEFGH">)"}}},
          {{"CCE134", "CCE137"},
           {{R"(Municipio="Austin" Estado="TX" Pais="USA")",
             R"(Localidad="ZZ" Estado="JAL" Pais="MEX")"}}},
          {{"CCE134", "CCE138"},
           {{R"(Municipio="Austin" Estado="TX" Pais="USA")",
             R"(Municipio="998" Estado="JAL" Pais="MEX")"}}},
          {{"CCE139"}, {{R"(Estado="TX" Pais="USA")", R"(Estado="Texas" Pais="USA")"}}},
          {{"CCE140"}, {{R"(CodigoPostal="78701")", R"(CodigoPostal="T5J 0N3")"}}},
          // The addressees.
          {{"CCE142"},
           {{R"(TipoDeComprobante="I")", traslado},
            {R"(CertificadoOrigen="0")", R"(MotivoTraslado="02" CertificadoOrigen="0")"},
            {"</cce20:Receptor>",
             destinatario + destinatario.substr(std::string("</cce20:Receptor>").size())}},
           false},
          {{}, {{"</cce20:Receptor>", destinatario}}},
          {{"CCE143"},
           {{"</cce20:Receptor>", destinatario_mex},
            {"<cce20:Destinatario>", R"(<cce20:Destinatario NumRegIdTrib="123456789">)"}}},
          {{"CCE144"},
           {{"</cce20:Receptor>", destinatario},
            {R"(Destinatario NumRegIdTrib="123456789")",
             R"(Destinatario NumRegIdTrib="X-1234567")"}}},
          {{"CCE146"},
           {{"</cce20:Receptor>", destinatario_mex},
            {R"(Calle="Juárez" Municipio="039")",
             R"(Calle="Juárez" Localidad="ZZ" Municipio="039")"}}},
          {{"CCE147"},
           {{"</cce20:Receptor>", destinatario_mex},
            {R"(Calle="Juárez" Municipio="039")", R"(Calle="Juárez" Municipio="998")"}}},
          {{"CCE148"},
           {{"</cce20:Receptor>", destinatario},
            {R"(Estado="TX" Pais="USA" CodigoPostal="75001")",
             R"(Estado="ZZ" Pais="USA" CodigoPostal="75001")"}}},
          {{"CCE149"},
           {{"</cce20:Receptor>", destinatario},
            {R"(CodigoPostal="75001")", R"(CodigoPostal="7500")"}}},
          // The merchandises.
          {{"CCE152"},
           {{R"(Mercancia NoIdentificacion="CAM-200")",
             R"(Mercancia NoIdentificacion="CAM-201")"}}},
          {{"CCE153"},
           {{R"(CantidadAduana="14" UnidadAduana="06" ValorUnitarioAduana="25.00" ValorDolares="350.00"/>)",
             R"(CantidadAduana="10" UnidadAduana="06" ValorUnitarioAduana="25.00" ValorDolares="250.00"/>)"
             R"(<cce20:Mercancia NoIdentificacion="LAP-100" FraccionArancelaria="8471300101" )"
             R"(CantidadAduana="4" UnidadAduana="06" ValorUnitarioAduana="25.00" ValorDolares="100.00"/>)"}}},
          {{"CCE159"}, {{R"(ClaveUnidad="KGM")", R"(ClaveUnidad="E48")"}}},
          {{"CCE160"}, {{R"(FraccionArancelaria="6109100301" )", ""}}},
          {{"CCE161"},
           {{R"(FraccionArancelaria="6109100301")", R"(FraccionArancelaria="6109100300")"}}},
          {{"CCE165"}, {{R"(CantidadAduana="14" UnidadAduana="06" )", R"(CantidadAduana="14" )"}}},
          // The key on two concepts needs the customs data, and the other merchandise has them.
          {{"CCE165", "CCE166"},
           {{R"(CantidadAduana="14" UnidadAduana="06" ValorUnitarioAduana="25.00" )", ""}}},
          {{"CCE166"},
           {{R"(CantidadAduana="2" UnidadAduana="01" ValorUnitarioAduana="120.50" )", ""}}},
          {{"CCE168", "CCE169"},
           {{R"(ValorUnitarioAduana="120.50")", R"(ValorUnitarioAduana="0")"}}},
          {{"CCE170"}, {{R"(UnidadAduana="01")", R"(UnidadAduana="99")"}}},
          // The document's side: Exportacion 02 without the complement.
          {{"CFDI40122"}, {{"<cfdi:Complemento>", "<!--"}, {"</cfdi:Complemento>", "-->"}}},
          // ... nor with a node of that name in another namespace.
          {{"CFDI40122"},
           {{R"(xmlns:cce20="http://www.sat.gob.mx/ComercioExterior20")",
             R"(xmlns:cce20="http://example.com/ComercioExterior20")"}},
           false},
      });
}

// A transfer without customs quantities: the concepts' own quantity, unit
// and value stand in for them.
TEST(ComercioExterior, ATransferWithoutCustomsDataChecksItsConcepts) {
  // Built once and used as the base of the checks below. It turns the export into a transfer and
  // removes every customs quantity, unit and unit value. Kilogramo becomes 01, so CAM-200's
  // concept unit can serve as its customs unit, and the second LAP-100 concept gets its own key.
  const std::string traslado = Cambiado(
      kExportacion,
      {{R"(TipoDeComprobante="I")", R"(TipoDeComprobante="T")"},
       {R"(CertificadoOrigen="0")", R"(MotivoTraslado="02" CertificadoOrigen="0")"},
       {R"(NoIdentificacion="LAP-100" Cantidad="4")", R"(NoIdentificacion="LAP-101" Cantidad="4")"},
       {R"(Unidad="Kilogramo")", R"(Unidad="01")"},
       {R"( CantidadAduana="14" UnidadAduana="06" ValorUnitarioAduana="25.00")", ""},
       {R"( CantidadAduana="2" UnidadAduana="01" ValorUnitarioAduana="120.50")", ""}});
  // Only these codes are compared. The edits also break other rules, and those errors are ignored
  // here.
  const std::set<std::string> propios = {"CCE154", "CCE155", "CCE156"};
  auto de_estos = [&](const std::string& xml) {
    std::set<std::string> r;
    for (const auto& c : Codigos(Validar(xml), Gravedad::error)) {
      if (propios.contains(c)) r.insert(c);
    }
    return r;
  };
  // LAP-100's "Pieza" is no customs unit.
  EXPECT_EQ(de_estos(traslado), std::set<std::string>{"CCE155"});
  // Only the first "Pieza", on the LAP-100 concept with quantity 10, becomes 06. The renamed
  // LAP-101 concept keeps "Pieza" and produces no error among these three codes.
  const std::string base = Cambiado(traslado, {{R"(Unidad="Pieza")", R"(Unidad="06")"}});
  EXPECT_EQ(de_estos(base), std::set<std::string>{});
  // The first Cantidad="2" is the CAM-200 concept, since the merchandises no longer carry
  // CantidadAduana.
  EXPECT_EQ(de_estos(Cambiado(base, {{R"(Cantidad="2")", R"(Cantidad="0.0001")"}})),
            std::set<std::string>{"CCE154"});
  // ValorUnitarioAduana="120.50" was removed from the merchandise, and it would not match anyway.
  // The match is therefore the CAM-200 concept, now with three decimals.
  EXPECT_EQ(de_estos(Cambiado(base, {{R"(ValorUnitario="120.50")", R"(ValorUnitario="120.505")"}})),
            std::set<std::string>{"CCE156"});
}

TEST(Colegiatura, TheGoodTuitionPasses) {
  const auto hallazgos = Validar(kColegiatura);
  EXPECT_TRUE(Aprobado(hallazgos)) << Todo(hallazgos);
  // The good tuition must not even draw the note that the deduction would be lost.
  EXPECT_FALSE(Codigos(hallazgos, Gravedad::aviso).contains("IEDU-A1")) << Todo(hallazgos);
}

TEST(Colegiatura, EachBrokenRuleGivesItsCode) {
  // The school's node moved from the concept to the document's Complemento.
  const std::string_view texto = kColegiatura;
  // The iedu node is copied from the fixture itself, from its opening tag through its "/>", which
  // is why 2 is added past the found position.
  const size_t inicio = texto.find("<iedu:instEducativas");
  const std::string iedu(texto.substr(inicio, texto.find("/>", inicio) + 2 - inicio));
  // The first pair must match the fixture's exact line breaks and indentation around
  // ComplementoConcepto. If the fixture is re-indented, Cambiado reports that pair as not found.
  Revisar(kColegiatura,
          {{{"IEDU-X1"},
            {{"<cfdi:ComplementoConcepto>\n        " + iedu + "\n      </cfdi:ComplementoConcepto>",
              ""},
             {"</cfdi:Comprobante>",
              "<cfdi:Complemento>" + iedu + "</cfdi:Complemento></cfdi:Comprobante>"}}}});
  // Each case changes one attribute of the iedu node: a CURP one character short or with a letter
  // swapped, a level, a blank authorisation, a short payer RFC, and a student name with a vertical
  // bar or only spaces.
  Revisar(
      kColegiatura,
      {
          {{"IEDU-X3"}, {{R"(CURP="COLA150305MJCRPN09")", R"(CURP="COLA150305MJCRPN0")"}}},
          {{"IEDU-X3"}, {{R"(CURP="COLA150305MJCRPN09")", R"(CURP="COLA150305QJCRPN09")"}}},
          {{"IEDU-X4"}, {{R"(nivelEducativo="Primaria")", R"(nivelEducativo="Licenciatura")"}}},
          {{"IEDU-X5"}, {{R"(autRVOE="14PPR0123X")", R"(autRVOE="   ")"}}},
          {{"IEDU-X6"}, {{R"(rfcPago="COSC8001137NA")", R"(rfcPago="COSC80011")"}}},
          {{"IEDU-X7"}, {{R"(nombreAlumno="Ana Cortés López")", R"(nombreAlumno="Ana | Cortés")"}}},
          {{"IEDU-X7"}, {{R"(nombreAlumno="Ana Cortés López")", R"(nombreAlumno="  ")"}}},
      });
}

// What the parents' deduction needs is told, never refused.
TEST(Colegiatura, WhatSpoilsTheDeductionIsANote) {
  // Each entry is applied alone to the untouched tuition document: a different use of the
  // document, or payment in cash form 01 instead of 03.
  const Cambios kCasos[] = {
      {{R"(UsoCFDI="D10")", R"(UsoCFDI="S01")"}},
      {{R"(FormaPago="03")", R"(FormaPago="01")"}},
  };
  for (const Cambios& cambios : kCasos) {
    const auto hallazgos = Validar(Cambiado(kColegiatura, cambios));
    // The finding must appear as a note and never as an error, so Aprobado is unaffected.
    EXPECT_TRUE(Codigos(hallazgos, Gravedad::aviso).contains("IEDU-A1")) << Todo(hallazgos);
    EXPECT_FALSE(Codigos(hallazgos, Gravedad::error).contains("IEDU-A1"));
  }
}

}  // namespace
}  // namespace zorbel::sat
