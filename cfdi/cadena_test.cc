/*
 * Checks the cadena original functions against literal expected texts and, where xsltproc and the
 * SAT stylesheets are found under the fixtures directory, against the SAT's own transform as well.
 * Most documents are 4.0 ones built by Doc40 and checked by ComoSat, which always checks our text
 * and adds the SAT's only when it can run. The groups cover value normalisation, required and
 * optional fields, complements known and unknown, the stamp's own cadena, and that the caller's
 * document is left unchanged. They also cover failures, size and depth limits, the sequence
 * notation with its lazy parsing, and the TCFD object on a stamped sample.
 */
#include "cfdi/cadena.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cfdi/cadena_secuencias.h"
#include "cfdi/cfd.h"
#include "cfdi/holders.h"
#include "cfdi/xml.h"
#include "rutas_compilacion.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/strings.h"

namespace zorbel::cfdi {
namespace {

namespace fs = std::filesystem;

// The start tag is left open so that Doc40 can add the root attributes before it writes the
// closing '>'.
constexpr const char* kAbre40 =
    R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" Version="4.0" )";

// A 4.0 document: root attributes `attrs`, then `cuerpo` inside.
std::string Doc40(const std::string& attrs, const std::string& cuerpo) {
  return std::string(kAbre40) + attrs + ">" + cuerpo + "</cfdi:Comprobante>";
}

// Failures come out as CadenaError exceptions, not as an empty text, which
// FailuresRaiseCadenaError relies on.
std::string Cadena(const std::string& texto) {
  return CadenaOriginalDeTexto(texto);
}

// A non-empty ZORBEL_FIXTURES overrides the directory fixed at build time; an empty one is treated
// as unset.
fs::path Fixtures() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  return env != nullptr && *env != '\0' ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
}

// The SAT's own transform through xsltproc, when it and the fixtures exist.
std::optional<std::string> CadenaSat(const std::string& texto, const char* xslt) {
  // A missing stylesheet or a missing xsltproc gives nullopt, so callers skip the SAT comparison
  // instead of failing.
  fs::path hoja = Fixtures() / "sat" / "xslt" / xslt;
  if (!fs::exists(hoja) || std::system("command -v xsltproc >/dev/null 2>&1") != 0) {
    return std::nullopt;
  }
  // The process id in the name keeps test processes that run at the same time from sharing files.
  fs::path entrada = fs::temp_directory_path() /
                     ("zorbel-cadena-" + std::to_string(util::IdDeEsteProceso()) + ".xml");
  fs::path salida = entrada;
  salida.replace_extension(".txt");
  // Binary mode writes the bytes exactly as given, so xsltproc reads the same text that Cadena
  // reads.
  std::ofstream(entrada, std::ios::binary) << texto;
  std::string orden = "xsltproc --nonet '" + hoja.string() + "' '" + entrada.string() + "' >'" +
                      salida.string() + "' 2>/dev/null";
  int rc = std::system(orden.c_str());
  auto out = util::ReadFile(salida);
  fs::remove(entrada);
  fs::remove(salida);
  // Both files are already removed here, so a failed run leaves nothing behind and simply skips
  // the comparison.
  if (rc != 0) return std::nullopt;
  return out;
}

// Our cadena of `texto` is `esperada`, and so is the SAT's when xsltproc and
// the stylesheets are at hand.
void ComoSat(const std::string& texto, const std::string& esperada) {
  EXPECT_EQ(Cadena(texto), esperada) << texto;
  // Only 4.0 documents come through ComoSat; 3.3 tests call CadenaSat with the 3.3 stylesheet
  // themselves.
  if (auto sat = CadenaSat(texto, "cadenaoriginal_4_0.xslt")) {
    EXPECT_EQ(*sat, esperada) << "the SAT's transform gives another text for " << texto;
  }
}

// --- Fields and normalisation ----------------------------------------------

TEST(CadenaTest, ValuesComeOutAsTheSatTransformGivesThem) {
  struct Caso {
    const char* valor;  // as written in the attribute
    const char* sale;   // in the cadena
  };
  // Each value goes into the Emisor's Nombre. Blanks are collapsed and trimmed, tab and line-break
  // references become blanks, entities are decoded, and a '|' in a value stays as it is.
  const Caso casos[] = {
      {"  dos  blancos  dentro  ", "dos blancos dentro"},
      {"tab&#9;dentro&#9;", "tab dentro"},
      {"linea&#10;nueva&#13;&#10;fin", "linea nueva fin"},
      {"literal\n\tsalto", "literal salto"},  // the parser turns these into blanks
      {"H&amp;E &lt;sa&gt;", "H&E <sa>"},
      {"ÑANDÚ Camión Pequeño", "ÑANDÚ Camión Pequeño"},
      {"a | b", "a | b"},
      {" ", ""},
  };
  for (const Caso& c : casos) {
    std::string texto = Doc40("Fecha=\"2024-01-01T00:00:00\"",
                              std::string(R"(<cfdi:Emisor Rfc="AAA010101AAA" Nombre=")") + c.valor +
                                  R"(" RegimenFiscal="601"/>)");
    // The runs of empty fields are required attributes the document lacks; the trailing "|601||"
    // shows the Emisor's last field followed by the closing pair of bars.
    ComoSat(texto,
            std::string("||4.0|2024-01-01T00:00:00||||||||AAA010101AAA|") + c.sale + "|601||");
  }
}

// Required: always a field, empty when absent. Optional: a field whenever
// the attribute exists, even empty; nothing when absent.
TEST(CadenaTest, RequiredAndOptionalFieldsAsTheSatWritesThem) {
  // Serie="" gives the empty field between 4.0 and F, where an absent optional attribute gives
  // none. Descripcion="" and a missing Descripcion both end up as an empty field.
  ComoSat(Doc40(R"(Serie="" Fecha="F")",
                R"(<cfdi:Conceptos><cfdi:Concepto ClaveProdServ="01010101" Descripcion="" )"
                R"(Importe="1" Unidad=""/><cfdi:Concepto ClaveProdServ="02" Importe="2"/>)"
                R"(</cfdi:Conceptos>)"),
          "||4.0||F||||||||01010101||||||1||02|||||2|||");
  // Only Rfc is set on the Emisor; its other fields come out as the bars after R.
  ComoSat(Doc40("Fecha=\"F\"", "<cfdi:Emisor Rfc=\"R\"/>"), "||4.0|F||||||||R||||");
  // Even with no attributes and no children, the required fields of the Comprobante are still
  // written, all of them empty.
  ComoSat(Doc40("", ""), "||4.0||||||||||");
}

TEST(CadenaTest, ConceptTaxesCustomsAndPropertyAccountsInOrder) {
  // The comment among the concept's children adds nothing, and the double blanks of
  // NumeroPedimento collapse to single ones.
  std::string texto = Doc40("", R"(
    <cfdi:Conceptos>
      <cfdi:Concepto ClaveProdServ="C" Descripcion="D" ObjetoImp="02">
        <cfdi:Impuestos><cfdi:Traslados>
          <cfdi:Traslado Base="100" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="16"/>
        </cfdi:Traslados><cfdi:Retenciones>
          <cfdi:Retencion Base="100" Impuesto="001" TipoFactor="Tasa" TasaOCuota="0.100000" Importe="10"/>
        </cfdi:Retenciones></cfdi:Impuestos>
        <!-- a comment among the children -->
        <cfdi:InformacionAduanera NumeroPedimento="21  47  3807  8003832"/>
        <cfdi:CuentaPredial Numero="P1"/>
        <cfdi:CuentaPredial Numero="P2"/>
      </cfdi:Concepto>
    </cfdi:Conceptos>
    <cfdi:Impuestos TotalImpuestosRetenidos="10" TotalImpuestosTrasladados="16">
      <cfdi:Retenciones><cfdi:Retencion Impuesto="001" Importe="10"/></cfdi:Retenciones>
      <cfdi:Traslados><cfdi:Traslado Base="100" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="16"/></cfdi:Traslados>
    </cfdi:Impuestos>)");
  // Within the concept, transfers come before withholdings. In the document's Impuestos,
  // withholdings "001|10" come first, then their total 10, then the transfer, then its total 16:
  // each total follows its own list.
  ComoSat(texto,
          "||4.0|||||||||C|||D|||02|100|002|Tasa|0.160000|16|100|001|Tasa|0.100000|10"
          "|21 47 3807 8003832|P1|P2|001|10|10|100|002|Tasa|0.160000|16|16||");
}

TEST(CadenaTest, ThreeThreeHasNoBaseInDocumentTransfers) {
  // Base in the document-level Traslado, Exportacion and DomicilioFiscalReceptor have no place in
  // the 3.3 sequences, so none of them shows in the text.
  std::string texto =
      R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3" Version="3.3" Exportacion="01">)"
      R"(<cfdi:Receptor Rfc="R" DomicilioFiscalReceptor="X" UsoCFDI="G03"/>)"
      R"(<cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base="9" Impuesto="002" Importe="1"/>)"
      R"(</cfdi:Traslados></cfdi:Impuestos></cfdi:Comprobante>)";
  // "002|||1" is Impuesto, then the absent TipoFactor and TasaOCuota written empty, then Importe;
  // Base="9" does not appear.
  EXPECT_EQ(Cadena(texto), "||3.3||||||||R|G03|002|||1||");
  if (auto sat = CadenaSat(texto, "cadenaoriginal_3_3.xslt")) {
    EXPECT_EQ(*sat, Cadena(texto));
  }
}

// --- Complements ---------------------------------------------------------------

TEST(CadenaTest, ComplementsInDocumentOrderAndTheStampAddsNothing) {
  // The second complement is the stamp, placed between two others so that its position is tested
  // too.
  std::string texto = Doc40("", R"(<cfdi:Complemento>
      <divisas:Divisas xmlns:divisas="http://www.sat.gob.mx/divisas" version="1.0" tipoOperacion="venta"/>
      <tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" Version="1.1" UUID="U"/>
      <donat:Donatarias xmlns:donat="http://www.sat.gob.mx/donat" version="1.1" noAutorizacion="1" fechaAutorizacion="2020-01-01"/>
    </cfdi:Complemento>)");
  // Divisas "1.0|venta" is followed directly by Donatarias "1.1|1|2020-01-01" and its empty
  // leyenda field; the stamp between them contributes nothing.
  ComoSat(texto, "||4.0|||||||||1.0|venta|1.1|1|2020-01-01|||");
}

// A complement the transform has no template for (an unknown namespace, or
// a known one with another root) adds its texts as they stand, white space
// included, as the transform's built-in rule does, and is named by
// ComplementosDesconocidos. The stamp, once or twice, adds nothing.
TEST(CadenaTest, UnknownComplementsAddTheirTextsAndAreNamed) {
  // Attribute a of x:Propio is not written: the built-in rule takes only texts.
  std::string texto = Doc40(
      "",
      "<cfdi:Complemento>\n"
      R"(  <x:Propio xmlns:x="urn:propio" a="1">)"
      "\n    <x:Dato>uno  dos</x:Dato>\n  </x:Propio>"
      R"(<cce11:Otra xmlns:cce11="http://www.sat.gob.mx/ComercioExterior11"/>)"
      R"(<tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" Version="1.1" UUID="A"/>)"
      R"(<tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" Version="1.1" UUID="B"/>)"
      "</cfdi:Complemento>");
  // The blanks around x:Dato stay as they are, with no bars between the texts. cce11:Otra has a
  // known namespace but no template and holds no text, so it adds nothing.
  ComoSat(texto, "||4.0||||||||\n    uno  dos\n  ||");
  xml::Document doc;
  ASSERT_TRUE(doc.LoadXml(texto));
  // The loaded-document path must keep the unknown complement's white space just as the text path
  // does.
  EXPECT_EQ(CadenaOriginal(doc.Root(), kCadenaVersion40), Cadena(texto));
  // Names are listed as prefix:local (namespace) in document order; neither stamp is listed.
  EXPECT_EQ(ComplementosDesconocidos(doc.Root()),
            (std::vector<std::string>{"x:Propio (urn:propio)",
                                      "cce11:Otra (http://www.sat.gob.mx/ComercioExterior11)"}));
  // The text comes from the last stamp, UUID B. Its four absent required fields give "B||||"
  // before the closing bars, and the absent Leyenda adds no field.
  EXPECT_EQ(CadenaOriginalTimbre(doc.Root()), "||1.1|B||||||");
}

// Paths match in their own namespace: the parts of a third-party complement
// inside a concept are not the concept's parts.
TEST(CadenaTest, PathsMatchOnlyElementsOfTheirNamespace) {
  // terceros:InformacionAduanera lies inside the concept's complement; the concept's own
  // cfdi:Parte follows it.
  std::string texto =
      R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3" Version="3.3">)"
      R"(<cfdi:Conceptos><cfdi:Concepto ClaveProdServ="C"><cfdi:ComplementoConcepto>)"
      R"(<terceros:PorCuentadeTerceros xmlns:terceros="http://www.sat.gob.mx/terceros" )"
      R"(version="1.1" rfc="AAA010101AAA"><terceros:Parte cantidad="1" descripcion="P">)"
      R"(<terceros:InformacionAduanera numero="N" fecha="F" aduana="A"/></terceros:Parte>)"
      R"(</terceros:PorCuentadeTerceros></cfdi:ComplementoConcepto>)"
      R"(<cfdi:Parte ClaveProdServ="P1" Cantidad="2" Descripcion="D"/>)"
      R"(</cfdi:Concepto></cfdi:Conceptos></cfdi:Comprobante>)";
  // "N|F|A" appears once, inside the complement's fields, and "P1|2|D" is the concept's Parte,
  // written after ComplementoConcepto.
  std::string esperada = "||3.3||||||||C||||||1.1|AAA010101AAA|N|F|A|P1|2|D||";
  EXPECT_EQ(Cadena(texto), esperada);
  if (auto sat = CadenaSat(texto, "cadenaoriginal_3_3.xslt")) {
    EXPECT_EQ(*sat, esperada);
  }
}

TEST(CadenaTest, DonatariasAlwaysWritesLeyenda) {
  // Only the version attribute changes between the two calls, so any difference between them comes
  // from the template for that version.
  auto con = [](const char* version) {
    return Cadena(Doc40("", std::string(R"(<cfdi:Complemento><donat:Donatarias )"
                                        R"(xmlns:donat="http://www.sat.gob.mx/donat" version=")") +
                                version +
                                R"(" noAutorizacion="7" fechaAutorizacion="F"/>)"
                                "</cfdi:Complemento>"));
  };
  // For both versions the trailing "|||" is an empty leyenda field followed by the closing bars.
  EXPECT_EQ(con("1.0"), "||4.0|||||||||1.0|7|F|||");
  EXPECT_EQ(con("1.1"), "||4.0|||||||||1.1|7|F|||");
}

TEST(CadenaTest, CartaPorteWritesBlankOptionalsAndAZeroModelYear) {
  // EntradaSalidaMerc holds only blanks and AnioModeloVM is "0", the two edge values under test.
  std::string texto = Doc40("", R"(<cfdi:Complemento>
      <cartaporte31:CartaPorte xmlns:cartaporte31="http://www.sat.gob.mx/CartaPorte31"
          Version="3.1" IdCCP="CCC" TranspInternac="No" EntradaSalidaMerc="  " TotalDistRec="5">
        <cartaporte31:Mercancias PesoBrutoTotal="1" UnidadPeso="KGM" NumTotalMercancias="1">
          <cartaporte31:Autotransporte PermSCT="TPAF01" NumPermisoSCT="N">
            <cartaporte31:IdentificacionVehicular ConfigVehicular="C2" PesoBrutoVehicular="9" PlacaVM="P" AnioModeloVM="0"/>
          </cartaporte31:Autotransporte>
        </cartaporte31:Mercancias>
      </cartaporte31:CartaPorte></cfdi:Complemento>)");
  // The blank EntradaSalidaMerc is present, so it yields an empty field ("No||5") rather than
  // nothing; "0" is kept as written.
  ComoSat(texto, "||4.0|||||||||3.1|CCC|No||5|1|KGM|1|TPAF01|N|C2|9|P|0||");
}

TEST(CadenaTest, ConceptComplementIsWalked) {
  // The iedu complement sits in ComplementoConcepto, so its fields must appear inside the
  // concept's part of the text.
  std::string texto = Doc40("", R"(<cfdi:Conceptos><cfdi:Concepto Descripcion="Colegiatura">
      <cfdi:ComplementoConcepto><iedu:instEducativas xmlns:iedu="http://www.sat.gob.mx/iedu"
          version="1.0" nombreAlumno="Ana" CURP="C" nivelEducativo="Primaria" autRVOE="1"/>
      </cfdi:ComplementoConcepto></cfdi:Concepto></cfdi:Conceptos>)");
  // After Colegiatura, the concept's remaining required fields are empty, then the iedu fields
  // "1.0|Ana|C|Primaria|1" follow.
  ComoSat(texto, "||4.0||||||||||||Colegiatura||||1.0|Ana|C|Primaria|1||");
}

// Transport modes other than road, customs regimes and piece counts follow
// the SAT's published transform (checked against it when xsltproc and the
// fixtures are at hand).
TEST(CadenaTest, CartaPorteBeyondRoadTransportAgreesWithTheSat) {
  // This document carries maritime, air and rail transport, customs regimes, COFEPRIS data and
  // piece counts, all in one Carta Porte 3.1.
  const std::string cp = R"(<cfdi:Complemento>
    <cartaporte31:CartaPorte xmlns:cartaporte31="http://www.sat.gob.mx/CartaPorte31" Version="3.1"
        IdCCP="CCC5A1B2-0000-4000-8000-000000000001" TranspInternac="Sí" EntradaSalidaMerc="Entrada"
        PaisOrigenDestino="USA" ViaEntradaSalida="02" TotalDistRec="10" RegistroISTMO="Sí"
        UbicacionPoloOrigen="01" UbicacionPoloDestino="02">
      <cartaporte31:RegimenesAduaneros>
        <cartaporte31:RegimenAduaneroCCP RegimenAduanero="IMD"/>
        <cartaporte31:RegimenAduaneroCCP RegimenAduanero="EXD"/>
      </cartaporte31:RegimenesAduaneros>
      <cartaporte31:Ubicaciones>
        <cartaporte31:Ubicacion TipoUbicacion="Origen" IDUbicacion="OR000001" RFCRemitenteDestinatario="AAA010101AAA"
            FechaHoraSalidaLlegada="2024-01-01T00:00:00" NumEstacion="PM001" NombreEstacion="Puerto" NavegacionTrafico="Altura"
            TipoEstacion="02" DistanciaRecorrida="10">
          <cartaporte31:Domicilio Calle="C" Estado="VER" Pais="MEX" CodigoPostal="91700"/>
        </cartaporte31:Ubicacion>
      </cartaporte31:Ubicaciones>
      <cartaporte31:Mercancias PesoBrutoTotal="1.0" UnidadPeso="KGM" PesoNetoTotal="1.0" NumTotalMercancias="1"
          LogisticaInversaRecoleccionDevolucion="Sí">
        <cartaporte31:Mercancia BienesTransp="10101500" Descripcion="Vacas" Cantidad="1" ClaveUnidad="H87"
            PesoEnKg="1.0" SectorCOFEPRIS="01" NomQuimico="N" TipoMateria="01" DescripcionMateria="D">
          <cartaporte31:DocumentacionAduanera TipoDocumento="01" NumPedimento="24  47  3807  4000001" RFCImpo="AAA010101AAA"/>
          <cartaporte31:CantidadTransporta Cantidad="1" IDOrigen="OR000001" IDDestino="DE000001"/>
          <cartaporte31:DetalleMercancia UnidadPesoMerc="KGM" PesoBruto="1" PesoNeto="1" PesoTara="0" NumPiezas="3"/>
        </cartaporte31:Mercancia>
        <cartaporte31:TransporteMaritimo TipoEmbarcacion="B01" Matricula="M" NumeroOMI="IMO1234567"
            NacionalidadEmbarc="MEX" UnidadesDeArqBruto="1" TipoCarga="CGS" Puntal="1" NombreAgenteNaviero="A"
            NumAutorizacionNaviero="SCT418/020/2016" PermisoTempNavegacion="P">
          <cartaporte31:Contenedor TipoContenedor="CM001" MatriculaContenedor="ABCU1234567" PlacaVMCCP="PL1">
            <cartaporte31:RemolquesCCP><cartaporte31:RemolqueCCP SubTipoRemCCP="CTR001" PlacaCCP="R1"/></cartaporte31:RemolquesCCP>
          </cartaporte31:Contenedor>
        </cartaporte31:TransporteMaritimo>
        <cartaporte31:TransporteAereo PermSCT="TPAF01" NumPermisoSCT="1" NumeroGuia="G1" CodigoTransportista="CA001"/>
        <cartaporte31:TransporteFerroviario TipoDeServicio="TS01" TipoDeTrafico="TT01">
          <cartaporte31:DerechosDePaso TipoDerechoDePaso="CDP001" KilometrajePagado="1"/>
          <cartaporte31:Carro TipoCarro="TC01" MatriculaCarro="M" GuiaCarro="G" ToneladasNetasCarro="1">
            <cartaporte31:Contenedor TipoContenedor="TC01" PesoContenedorVacio="1" PesoNetoMercancia="1"/>
          </cartaporte31:Carro>
        </cartaporte31:TransporteFerroviario>
      </cartaporte31:Mercancias>
      <cartaporte31:FiguraTransporte>
        <cartaporte31:TiposFigura TipoFigura="02" NombreFigura="Dueña">
          <cartaporte31:PartesTransporte ParteTransporte="PT01"/>
          <cartaporte31:Domicilio Estado="VER" Pais="MEX" CodigoPostal="91700"/>
        </cartaporte31:TiposFigura>
      </cartaporte31:FiguraTransporte>
    </cartaporte31:CartaPorte></cfdi:Complemento>)";
  // Root attributes are given so that the SAT transform's output has values to line up against
  // ours.
  std::string texto =
      Doc40(R"(Fecha="2024-01-01T00:00:00" NoCertificado="1" SubTotal="0" Moneda="XXX" )"
            R"(Total="0" TipoDeComprobante="T" Exportacion="01" LugarExpedicion="91700")",
            cp);
  std::string nuestra = Cadena(texto);
  // Both regimes are written in document order, just before the first Ubicacion's TipoUbicacion.
  EXPECT_NE(nuestra.find("|IMD|EXD|Origen|"), std::string::npos) << nuestra;
  // PesoTara "0" and NumPiezas "3" are adjacent fields of DetalleMercancia.
  EXPECT_NE(nuestra.find("|0|3|"), std::string::npos) << nuestra;  // PesoTara, NumPiezas

  // The same document as Carta Porte 3.0 (no customs regimes, no COFEPRIS data).
  std::string texto30 = util::ReplaceText(util::ReplaceText(texto, "cartaporte31", "cartaporte30"),
                                          "CartaPorte31", "CartaPorte30");
  // With the prefix, the namespace and the Version all rewritten, the document is read by the
  // Carta Porte 3.0 template.
  texto30 = util::ReplaceText(texto30, R"(Version="3.1")", R"(Version="3.0")");
  std::string nuestra30 = Cadena(texto30);
  // The 3.0 template has no customs regimes, so IMD must be gone from the text.
  EXPECT_EQ(nuestra30.find("|IMD|"), std::string::npos) << nuestra30;

  // The checks above have already run by now; only the SAT comparison depends on the tools being
  // present.
  auto sat = CadenaSat(texto, "cadenaoriginal_4_0.xslt");
  if (!sat) GTEST_SKIP() << "xsltproc or the SAT stylesheets absent";
  EXPECT_EQ(nuestra, *sat);
  EXPECT_EQ(nuestra30, *CadenaSat(texto30, "cadenaoriginal_4_0.xslt"));
}

// --- Stamp -------------------------------------------------------------------------

TEST(CadenaTest, StampCadenaHasLeyendaOnlyWhenPresent) {
  // A document with no Complemento at all is the unstamped case.
  xml::Document doc;
  ASSERT_TRUE(doc.LoadXml(Doc40("", "")));
  // Unstamped, the stamp's cadena is an empty string, not an exception.
  EXPECT_FALSE(IsStamped(doc.Root()));
  EXPECT_EQ(CadenaOriginalTimbre(doc.Root()), "");

  // SelloSAT is not in the stamp sequence, so "X" never shows; RfcProvCertif " R " is trimmed to
  // R.
  auto timbre = [](const char* extra) {
    return CadenaOriginalTimbreDeTexto(Doc40(
        "", std::string(R"(<cfdi:Complemento><tfd:TimbreFiscalDigital )"
                        R"(xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" Version="1.1" )"
                        R"(UUID="U" FechaTimbrado="F" RfcProvCertif=" R " SelloCFD="S" )"
                        R"(NoCertificadoSAT="N" SelloSAT="X" )") +
                extra + "/></cfdi:Complemento>"));
  };
  // Leyenda absent: no field between R and S.
  EXPECT_EQ(timbre(""), "||1.1|U|F|R|S|N||");
  // Leyenda empty: an empty field between R and S.
  EXPECT_EQ(timbre(R"(Leyenda="")"), "||1.1|U|F|R||S|N||");
  // Leyenda with a double blank: the field is present and the blank is collapsed.
  EXPECT_EQ(timbre(R"(Leyenda="Una  leyenda")"), "||1.1|U|F|R|Una leyenda|S|N||");
}

// --- The document is not changed ---------------------------------------------------

TEST(CadenaTest, RepeatedCallsGiveTheSameTextAndLeaveTheDocumentAlone) {
  xml::Document doc;
  ASSERT_TRUE(
      doc.LoadXml(Doc40(R"(Fecha="F")", R"(<cfdi:Emisor Rfc="R"/><cfdi:Conceptos>)"
                                        R"(<cfdi:Concepto ClaveProdServ="C"/></cfdi:Conceptos>)")));
  // The serialised document before and after two walks must match, proving that neither call
  // changed it.
  std::string antes = doc.Xml();
  std::string primera = CadenaOriginal(doc.Root(), kCadenaVersion40);
  EXPECT_EQ(CadenaOriginal(doc.Root(), kCadenaVersion40), primera);
  // After C come the concept's remaining required fields, all empty.
  EXPECT_EQ(primera, "||4.0|F||||||||R|||C||||||||");
  EXPECT_EQ(doc.Xml(), antes);
}

// --- Failures ---------------------------------------------------------------------

TEST(CadenaTest, FailuresRaiseCadenaError) {
  // The cases are an unclosed start tag, an empty text, and a root in a namespace that belongs to
  // neither version.
  EXPECT_THROW(Cadena("<cfdi:Comprobante"), CadenaError);
  EXPECT_THROW(Cadena(""), CadenaError);
  EXPECT_THROW(Cadena(R"(<Comprobante xmlns="urn:otro" Version="4.0"/>)"), CadenaError);
  EXPECT_THROW(CadenaOriginalTimbreDeTexto("no es xml"), CadenaError);
  // Read as hardened as the XML layer: a DOCTYPE (entity declarations) is refused.
  try {
    // Had the DOCTYPE been read, the entity would put x into Serie; instead the error message must
    // name the DOCTYPE.
    Cadena(R"(<!DOCTYPE c [<!ENTITY e "x">]>)" + Doc40("Serie=\"&e;\"", ""));
    ADD_FAILURE() << "a DOCTYPE was accepted";
  } catch (const CadenaError& e) {
    EXPECT_NE(std::string(e.what()).find("DOCTYPE"), std::string::npos) << e.what();
  }
  xml::Document doc;
  ASSERT_TRUE(doc.LoadXml(Doc40("", "")));
  // The document is 4.0, so asking for 3.3 fails; 3 is neither version constant; an empty Element
  // has no document to read.
  EXPECT_THROW(CadenaOriginal(doc.Root(), kCadenaVersion33), CadenaError);
  EXPECT_THROW(CadenaOriginal(doc.Root(), 3), CadenaError);
  EXPECT_THROW(CadenaOriginal(xml::Element(), kCadenaVersion40), CadenaError);
}

// Documents up to the XML layer's limits are read, however large their
// parts; beyond them they are refused.
TEST(CadenaTest, LargeDocumentsUpToTheLimitAreRead) {
  // Each case goes past ten million bytes, which LeeTexto reads with XML_PARSE_HUGE: many small
  // elements, one long text, and one long attribute.
  std::string muchos;
  while (muchos.size() < 12u * 1000u * 1000u) muchos += "<a:d>dato de una addenda</a:d>";
  // Only the first six bytes are compared, since the Addenda adds nothing and the Serie case would
  // otherwise print a huge value.
  const std::string casos[] = {
      Doc40("Fecha=\"F\"",
            R"(<cfdi:Addenda><a:x xmlns:a="urn:a">)" + muchos + "</a:x></cfdi:Addenda>"),
      Doc40("Fecha=\"F\"",
            "<cfdi:Addenda><x>" + std::string(11u * 1000u * 1000u, 'z') + "</x></cfdi:Addenda>"),
      Doc40("Fecha=\"F\" Serie=\"" + std::string(11u * 1000u * 1000u, 's') + "\"", ""),
  };
  for (const std::string& texto : casos) {
    ASSERT_GT(texto.size(), 10u * 1000u * 1000u);
    EXPECT_EQ(Cadena(texto).substr(0, 6), "||4.0|") << texto.size();
    xml::Document doc;
    std::string error;
    EXPECT_TRUE(doc.LoadXml(texto, &error)) << error;
  }
  // The text alone is kMaxDocumentBytes long and the markup adds more, so the whole document
  // exceeds the limit.
  std::string grande = Doc40("", "<x>" + std::string(xml::kMaxDocumentBytes, 'z') + "</x>");
  EXPECT_THROW(Cadena(grande), CadenaError);
  // As deep as libxml2 reads by default, and no deeper (the walk recurses).
  std::string hondo;
  // Together with the Comprobante these wrappers reach exactly kMaxDocumentDepth levels.
  for (size_t i = 1; i < xml::kMaxDocumentDepth; ++i) hondo += "<a:x xmlns:a=\"urn:a\">";
  hondo += "texto";
  for (size_t i = 1; i < xml::kMaxDocumentDepth; ++i) hondo += "</a:x>";
  // a:x sits outside any Complemento, so it adds nothing and only the empty Comprobante fields
  // remain.
  EXPECT_EQ(Cadena(Doc40("", hondo)), "||4.0||||||||||");
  try {
    // One more wrapper goes a level past the limit, and the error must name the nesting levels.
    Cadena(Doc40("", "<a:x xmlns:a=\"urn:a\">" + hondo + "</a:x>"));
    ADD_FAILURE() << "a document too deep was read";
  } catch (const CadenaError& e) {
    EXPECT_NE(std::string(e.what()).find("niveles de anidamiento"), std::string::npos);
  }
}

TEST(CadenaTest, MalformedSequenceTextIsAProgrammingError) {
  using cadena_internal::ParseSecuencia;
  // The failing texts are a missing ']', a ']' with no opening '[', a condition without '=', and
  // an unknown table.
  EXPECT_THROW(ParseSecuencia("A[B"), std::logic_error);
  EXPECT_THROW(ParseSecuencia("A]"), std::logic_error);
  EXPECT_THROW(ParseSecuencia("?A[B]"), std::logic_error);
  EXPECT_THROW(ParseSecuencia("@nada"), std::logic_error);
  // This gives two steps: a required field A, and an each over //B/C whose body holds the required
  // text of the element itself.
  EXPECT_EQ(ParseSecuencia("A* //B/C[=.*]").size(), 2u);
}

// A template is parsed on its first use, so a fault in one shows only when a
// document carries its element: every carried template is parsed here.
TEST(CadenaTest, TemplatesAreParsedOnFirstUseAndEveryCarriedOneParses) {
  using namespace cadena_internal;
  // Construction only stores the text, so the fault does not show until Get is called.
  const SecuenciaDiferida mala("A[B");
  EXPECT_FALSE(mala.Leida());  // built without a word
  // When the parse throws, call_once leaves the flag unset and leida_ is never stored, so a later
  // Get tries again.
  EXPECT_THROW(mala.Get(), std::logic_error);
  // A parse that failed does not count as read.
  EXPECT_FALSE(mala.Leida());
  const SecuenciaDiferida buena("A* B~");
  EXPECT_FALSE(buena.Leida());
  // Binding the reference goes through the conversion operator, which calls Get and parses.
  const Secuencia& s = buena;
  EXPECT_TRUE(buena.Leida());
  EXPECT_EQ(s.size(), 2u);
  // The second Get returns the same object, so the sequence is parsed only once.
  EXPECT_EQ(&buena.Get(), &s);

  // Every generated template is parsed directly here, so a fault in one shows even if no sample
  // document carries its element.
  const std::pair<const PlantillaTexto*, size_t> tablas[] = {{kPlantillas40, kNumPlantillas40},
                                                             {kPlantillas33, kNumPlantillas33}};
  for (const auto& [textos, n] : tablas) {
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(std::string(textos[i].ns) + " " + std::string(textos[i].nombre));
      EXPECT_NO_THROW(ParseSecuencia(textos[i].secuencia));
    }
  }
}

// --- TCFD --------------------------------------------------------------------------

TEST(CadenaTest, DocumentObjectOperationsOnAStampedSample) {
  // The sample has expected texts beside it, ending in .cadena.txt and .tfd.cadena.txt.
  fs::path muestra = Fixtures() / "samples" / "cfdi40" / "CfdiUtils-cfdi40-real.xml";
  if (!fs::exists(muestra)) GTEST_SKIP() << "fixtures absent";
  TCFD cfd(kCfdi40);
  ASSERT_TRUE(cfd.LoadFile(muestra));
  // This goes through TCFD on a file load, not through the free functions.
  EXPECT_EQ(cfd.CadenaOriginal(),
            *util::ReadFile(fs::path(muestra).replace_extension(".cadena.txt")));
  EXPECT_TRUE(cfd.IsStamped());
  EXPECT_EQ(cfd.CadenaOriginalTimbre(),
            *util::ReadFile(fs::path(muestra).replace_extension(".tfd.cadena.txt")));
  // LeerTimbre's UUID must equal the attribute reached by walking Complemento and then
  // TimbreFiscalDigital.
  EXPECT_EQ(cfd.LeerTimbre()->UUID, cfd.Document()
                                        .Root()
                                        .FirstChild("Complemento")
                                        .FirstChild("TimbreFiscalDigital")
                                        .GetAttribute("UUID"));
  // This sample carries no Divisas complement, so the search comes back empty.
  EXPECT_FALSE(cfd.FindComplement("Divisas"));
}

}  // namespace
}  // namespace zorbel::cfdi
