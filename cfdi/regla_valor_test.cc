// The rules written from the SAT's schemas with the bindings, and the check
// of a value against them; the generated bindings write the elements and
// attributes the schemas name, where the schemas put them.
#include "cfdi/regla_valor.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cfdi/comercioexterior20_intf.h"
#include "cfdi/iedu_intf.h"
#include "cfdi/xml.h"

namespace zorbel::cfdi {
namespace {

struct Caso {
  const char* nombre;
  const ReglaValor& regla;
  const char* valor;
  const char* problema;  // a part of the sentence; "" when the value fits
};

using Alumno = iedu::TXMLinstEducativas;
using Cce = cce20::TXMLComercioExterior;
using Mercancia = cce20::TXMLMercancia;

TEST(ReglaValorTest, EachValueAgainstTheRuleOfItsSchema) {
  const Caso casos[] = {
      // iedu: the CURP's form and length
      {"CURP valid", Alumno::Regla_CURP(), "GOMA850101HDFRRN09", ""},
      {"CURP sex X", Alumno::Regla_CURP(), "GOMA850101XDFRRN09", ""},
      {"CURP collapsed", Alumno::Regla_CURP(), "  GOMA850101HDFRRN09 ", ""},
      {"CURP with Ñ", Alumno::Regla_CURP(), "GOMA850101HDFÑRN09", ""},
      {"CURP short", Alumno::Regla_CURP(), "GOMA850101HDFRRN0",
       "el atributo CURP tiene 17 caracteres y el esquema del SAT pide 18"},
      {"CURP lower case", Alumno::Regla_CURP(), "goma850101hdfrrn09",
       "el atributo CURP no tiene la forma que pide el esquema del SAT ([A-Z][A,E,I,O,U,X]"},
      {"CURP sex Q", Alumno::Regla_CURP(), "GOMA850101QDFRRN09", "no tiene la forma"},
      {"CURP missing", Alumno::Regla_CURP(), "",
       "falta el atributo CURP, que el esquema del SAT pide"},
      // iedu: the five levels, exactly as written
      {"Preescolar", Alumno::Regla_nivelEducativo(), "Preescolar", ""},
      {"Primaria", Alumno::Regla_nivelEducativo(), "Primaria", ""},
      {"Secundaria", Alumno::Regla_nivelEducativo(), "Secundaria", ""},
      {"Profesional técnico", Alumno::Regla_nivelEducativo(), "Profesional técnico", ""},
      {"Bachillerato", Alumno::Regla_nivelEducativo(), "Bachillerato o su equivalente", ""},
      {"Licenciatura", Alumno::Regla_nivelEducativo(), "Licenciatura",
       "el valor «Licenciatura» de nivelEducativo no es uno de los del esquema: Preescolar, "
       "Primaria, Secundaria, Profesional técnico, Bachillerato o su equivalente"},
      {"no accent", Alumno::Regla_nivelEducativo(), "Profesional tecnico",
       "«Profesional tecnico» de nivelEducativo no es uno"},
      {"level not collapsed", Alumno::Regla_nivelEducativo(), " Primaria", "« Primaria»"},
      // iedu: who pays, optional
      {"rfcPago 12", Alumno::Regla_rfcPago(), "ABC010101AB1", ""},
      {"rfcPago 13", Alumno::Regla_rfcPago(), "GOMA850101AB1", ""},
      {"rfcPago 11", Alumno::Regla_rfcPago(), "ABC010101AB",
       "el atributo rfcPago tiene 11 caracteres y el esquema del SAT pide de 12 a 13 caracteres"},
      {"rfcPago 14", Alumno::Regla_rfcPago(), "GOMA850101AB12", "tiene 14 caracteres"},
      {"rfcPago left out", Alumno::Regla_rfcPago(), "", ""},
      // iedu: the RVOE, and the fixed version
      {"autRVOE", Alumno::Regla_autRVOE(), "ES-123/2020", ""},
      {"autRVOE blank", Alumno::Regla_autRVOE(), " \t ",
       "el atributo autRVOE está en blanco y el esquema del SAT pide al menos 1 carácter"},
      {"version", Alumno::Regla_version(), "1.0", ""},
      {"version other", Alumno::Regla_version(), "1.1",
       "el atributo version debe valer «1.0» y vale «1.1»"},
      // cce20: ValorDolares, pattern and minimum
      {"ValorDolares 4 decimals", Mercancia::Regla_ValorDolares(), "1234.5678", ""},
      {"ValorDolares zero", Mercancia::Regla_ValorDolares(), "0", ""},
      {"ValorDolares 5 decimals", Mercancia::Regla_ValorDolares(), "1234.56789",
       "el atributo ValorDolares no tiene la forma que pide el esquema del SAT "
       "([0-9]{1,16}(.([0-9]{1,4}))?)"},
      {"ValorDolares negative", Mercancia::Regla_ValorDolares(), "-1.00",
       "el atributo ValorDolares vale -1.00 y el esquema del SAT pide al menos 0.0000"},
      {"ValorDolares comma", Mercancia::Regla_ValorDolares(), "1,5",
       "el atributo ValorDolares no es un número («1,5»)"},
      {"ValorDolares empty", Mercancia::Regla_ValorDolares(), "", "falta el atributo ValorDolares"},
      // cce20: customs quantity, strictly above zero by its minimum
      {"CantidadAduana", Mercancia::Regla_CantidadAduana(), "0.001", ""},
      {"CantidadAduana below", Mercancia::Regla_CantidadAduana(), "0.0009",
       "el atributo CantidadAduana vale 0.0009 y el esquema del SAT pide al menos 0.001"},
      {"CantidadAduana zero", Mercancia::Regla_CantidadAduana(), "0.000", "pide al menos 0.001"},
      // cce20: the rate in USD: six decimals at most
      {"TipoCambioUSD", Cce::Regla_TipoCambioUSD(), "17.123456", ""},
      {"TipoCambioUSD trailing zeros", Cce::Regla_TipoCambioUSD(), "17.1000000",
       "no tiene la forma"},
      {"TipoCambioUSD 7 decimals", Cce::Regla_TipoCambioUSD(), "17.1234567",
       "el atributo TipoCambioUSD lleva 7 decimales y el esquema del SAT admite a lo más 6"},
      {"TipoCambioUSD missing", Cce::Regla_TipoCambioUSD(), "", "falta el atributo TipoCambioUSD"},
      // cce20: enumerations, small and large
      {"Incoterm", Cce::Regla_Incoterm(), "FOB", ""},
      {"Incoterm unknown", Cce::Regla_Incoterm(), "XYZ",
       "el valor «XYZ» de Incoterm no es uno de los del esquema: CFR, CIF, CPT"},
      {"Incoterm lower case", Cce::Regla_Incoterm(), "fob", "«fob» de Incoterm no es uno"},
      {"CertificadoOrigen 0", Cce::Regla_CertificadoOrigen(), "0", ""},
      {"CertificadoOrigen 1", Cce::Regla_CertificadoOrigen(), "1", ""},
      {"CertificadoOrigen 2", Cce::Regla_CertificadoOrigen(), "2",
       "el valor «2» de CertificadoOrigen no es uno de los del esquema: 0, 1"},
      {"CertificadoOrigen text", Cce::Regla_CertificadoOrigen(), "si",
       "el atributo CertificadoOrigen no es un número entero («si»)"},
      {"CertificadoOrigen missing", Cce::Regla_CertificadoOrigen(), "",
       "falta el atributo CertificadoOrigen"},
      {"FraccionArancelaria", Mercancia::Regla_FraccionArancelaria(), "01011001", ""},
      {"FraccionArancelaria unknown", Mercancia::Regla_FraccionArancelaria(), "00000000",
       "el valor «00000000» de FraccionArancelaria no es una clave del catálogo "
       "c_FraccionArancelaria"},
      {"ClaveDePedimento", Cce::Regla_ClaveDePedimento(), "A1", ""},
      {"ClaveDePedimento other", Cce::Regla_ClaveDePedimento(), "V1",
       "no es uno de los del esquema: A1"},
      // cce20: lengths count characters, and a bar is not allowed
      {"Observaciones 300 Ñ", Cce::Regla_Observaciones(), nullptr, ""},
      {"Observaciones bar", Cce::Regla_Observaciones(), "a|b", "no tiene la forma"},
      {"NumCertificadoOrigen short", Cce::Regla_NumCertificadoOrigen(), "12345",
       "tiene 5 caracteres y el esquema del SAT pide de 6 a 40 caracteres"},
      // a catCFDI catalogue is named, not checked here
      {"Pais", cce20::TXMLReceptorDomicilio::Regla_Pais(), "ZZZ", ""},
      {"Pais missing", cce20::TXMLReceptorDomicilio::Regla_Pais(), "", "falta el atributo Pais"},
  };
  std::string trescientas_enes;
  for (int i = 0; i < 300; ++i) trescientas_enes += "Ñ";
  for (const Caso& c : casos) {
    const std::string valor = c.valor != nullptr ? c.valor : trescientas_enes;
    const std::string problema = ProblemaDeValor(c.regla, valor);
    if (std::string(c.problema).empty()) {
      EXPECT_EQ(problema, "") << c.nombre;
    } else {
      EXPECT_NE(problema.find(c.problema), std::string::npos) << c.nombre << ": " << problema;
    }
  }
  EXPECT_NE(ProblemaDeValor(Cce::Regla_Observaciones(), trescientas_enes + "Ñ"), "");
}

TEST(ReglaValorTest, RulesCarryTheSchemasFacts) {
  const ReglaValor& curp = Alumno::Regla_CURP();
  EXPECT_EQ(curp.atributo, "CURP");
  EXPECT_TRUE(curp.requerido);
  EXPECT_EQ(curp.tipo, "iedu:tCURP");
  EXPECT_EQ(curp.min_longitud, 18);
  EXPECT_EQ(curp.max_longitud, 18);
  EXPECT_TRUE(curp.colapsa);
  EXPECT_FALSE(Alumno::Regla_rfcPago().requerido);
  EXPECT_EQ(Alumno::Regla_nivelEducativo().valores.size(), 5u);

  // A catCFDI type is recorded by its catalogue; a tdCFDI type by its facets.
  const ReglaValor& pais = cce20::TXMLEmisorDomicilio::Regla_Pais();
  EXPECT_EQ(pais.tipo, "catCFDI:c_Pais");
  EXPECT_EQ(pais.catalogo, "c_Pais");
  EXPECT_TRUE(pais.valores.empty());
  const ReglaValor& total = Cce::Regla_TotalUSD();
  EXPECT_EQ(total.tipo, "tdCFDI:t_Importe");
  EXPECT_EQ(total.catalogo, "");
  EXPECT_EQ(total.digitos_fraccion, 6);
  EXPECT_EQ(total.min_inclusivo, "0.000000");
  EXPECT_EQ(total.base, "xs:decimal");
  // A catComExt type carries its keys; two attributes of one type share them.
  const ReglaValor& fraccion = Mercancia::Regla_FraccionArancelaria();
  EXPECT_EQ(fraccion.tipo, "catComExt:c_FraccionArancelaria");
  EXPECT_GT(fraccion.valores.size(), 1000u);
  EXPECT_EQ(Cce::Regla_Incoterm().valores.size(), 16u);
  EXPECT_EQ(Cce::Regla_Version().fijo, "2.0");
  // The state of the receiver abroad is free text; the issuer's is a key.
  EXPECT_EQ(cce20::TXMLReceptorDomicilio::Regla_Estado().catalogo, "");
  EXPECT_EQ(cce20::TXMLEmisorDomicilio::Regla_Estado().catalogo, "c_Estado");
}

TEST(ReglaValorTest, DecimalsCompareExactlyWhateverTheirDigits) {
  struct {
    const char* a;
    const char* b;
    int esperado;
  } casos[] = {
      {"0.0010", "0.001", 0},
      {"-0", "0.000", 0},
      {"1", "0.9999999999999999999999", 1},
      {"123456789012345678901234567890.5", "123456789012345678901234567890.49", 1},
      {"-2", "-10", 1},
      {"+3.5", "3.50", 0},
      {"007", "7.0", 0},
      {".5", "0.6", -1},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(CompararDecimales(c.a, c.b), c.esperado) << c.a << " vs " << c.b;
    EXPECT_EQ(CompararDecimales(c.b, c.a), -c.esperado) << c.b << " vs " << c.a;
  }
  EXPECT_FALSE(EsDecimalXsd("."));
  EXPECT_FALSE(EsDecimalXsd("1e5"));
  EXPECT_FALSE(EsDecimalXsd("1.2.3"));
  EXPECT_TRUE(EsDecimalXsd("-.5"));
}

TEST(ReglaValorTest, PatternsCheckFromManyThreads) {
  std::vector<std::thread> hilos;
  std::vector<int> fallas(8, 0);
  for (int t = 0; t < 8; ++t) {
    hilos.emplace_back([t, &fallas] {
      for (int i = 0; i < 200; ++i) {
        if (!ProblemaDeValor(Alumno::Regla_CURP(), "GOMA850101HDFRRN09").empty()) ++fallas[t];
        if (ProblemaDeValor(Alumno::Regla_CURP(), "GOMA850101QDFRRN09").empty()) ++fallas[t];
      }
    });
  }
  for (std::thread& h : hilos) h.join();
  for (int f : fallas) EXPECT_EQ(f, 0);
}

// The tuition complement as a school writes it through the binding.
TEST(EnlacesGeneradosTest, TuitionBindingWritesTheSchemasAttributes) {
  xml::Document doc;
  iedu::IXMLinstEducativas alumno = iedu::GetinstEducativas(doc);
  alumno.Set_version("1.0");
  alumno.Set_nombreAlumno("Juanito Pérez Niño");
  alumno.Set_CURP("PENJ150101HDFRXN09");
  alumno.Set_nivelEducativo("Primaria");
  alumno.Set_autRVOE("09PPR1234X");
  EXPECT_EQ(doc.Xml(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<iedu:instEducativas "
            "xmlns:iedu=\"http://www.sat.gob.mx/iedu\" version=\"1.0\" "
            "nombreAlumno=\"Juanito Pérez Niño\" CURP=\"PENJ150101HDFRXN09\" "
            "nivelEducativo=\"Primaria\" autRVOE=\"09PPR1234X\"/>\n");
  EXPECT_EQ(alumno.rfcPago(), "");
  EXPECT_EQ(iedu::kPrefijo, "iedu");
  EXPECT_EQ(iedu::kEsquemaUbicacion, "http://www.sat.gob.mx/sitio_internet/cfd/iedu/iedu.xsd");
  xml::Document otro;
  otro.LoadXml("<a xmlns=\"urn:x\"/>");
  EXPECT_THROW(iedu::GetinstEducativas(otro), EXMLBindingError);
}

// The export complement: children in the schema's order, repeated ones as
// lists, the three Domicilio classes apart.
TEST(EnlacesGeneradosTest, ExportBindingWritesChildrenInTheSchemasOrder) {
  xml::Document doc;
  cce20::IXMLComercioExterior cce = cce20::GetComercioExterior(doc);
  cce.Set_Version("2.0");
  cce.Set_ClaveDePedimento("A1");
  cce.Set_CertificadoOrigen("0");
  cce.Set_Incoterm("FOB");
  cce.Set_TipoCambioUSD("17.5");
  cce.Set_TotalUSD("300.00");
  cce20::IXMLEmisorDomicilio emisor = cce.Emisor().Domicilio();
  emisor.Set_Calle("Av. Juárez");
  emisor.Set_Estado("JAL");
  emisor.Set_Pais("MEX");
  emisor.Set_CodigoPostal("44100");
  cce20::IXMLReceptorDomicilio receptor = cce.Receptor().Domicilio();
  receptor.Set_Calle("Main St");
  receptor.Set_Estado("TX");
  receptor.Set_Pais("USA");
  receptor.Set_CodigoPostal("78701");
  cce20::IXMLDestinatario destinatario = cce.DestinatarioList().Add();
  destinatario.Set_Nombre("Bodega");
  cce20::IXMLDestinatarioDomicilio dd = destinatario.DomicilioList().Add();
  dd.Set_Calle("Elm");
  dd.Set_Estado("TX");
  dd.Set_Pais("USA");
  dd.Set_CodigoPostal("78702");
  cce20::IXMLMercancia m1 = cce.Mercancias().MercanciaList().Add();
  m1.Set_NoIdentificacion("P-1");
  m1.Set_FraccionArancelaria("01011001");
  m1.Set_CantidadAduana("2");
  m1.Set_UnidadAduana("01");
  m1.Set_ValorDolares("200.00");
  m1.DescripcionesEspecificasList().Add().Set_Marca("Zorbel");
  cce20::IXMLMercancia m2 = cce.Mercancias().MercanciaList().Add();
  m2.Set_NoIdentificacion("P-2");
  m2.Set_ValorDolares("100.00");
  EXPECT_EQ(cce.Mercancias().MercanciaList().Count(), 2);
  EXPECT_EQ(cce.Mercancias().MercanciaList()[1].NoIdentificacion(), "P-2");
  EXPECT_EQ(doc.Xml(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cce20:ComercioExterior "
            "xmlns:cce20=\"http://www.sat.gob.mx/ComercioExterior20\" "
            "Version=\"2.0\" ClaveDePedimento=\"A1\" CertificadoOrigen=\"0\" Incoterm=\"FOB\" "
            "TipoCambioUSD=\"17.5\" TotalUSD=\"300.00\">"
            "<cce20:Emisor><cce20:Domicilio Calle=\"Av. Juárez\" Estado=\"JAL\" Pais=\"MEX\" "
            "CodigoPostal=\"44100\"/></cce20:Emisor>"
            "<cce20:Receptor><cce20:Domicilio Calle=\"Main St\" Estado=\"TX\" Pais=\"USA\" "
            "CodigoPostal=\"78701\"/></cce20:Receptor>"
            "<cce20:Destinatario Nombre=\"Bodega\"><cce20:Domicilio Calle=\"Elm\" Estado=\"TX\" "
            "Pais=\"USA\" CodigoPostal=\"78702\"/></cce20:Destinatario>"
            "<cce20:Mercancias>"
            "<cce20:Mercancia NoIdentificacion=\"P-1\" FraccionArancelaria=\"01011001\" "
            "CantidadAduana=\"2\" UnidadAduana=\"01\" ValorDolares=\"200.00\">"
            "<cce20:DescripcionesEspecificas Marca=\"Zorbel\"/></cce20:Mercancia>"
            "<cce20:Mercancia NoIdentificacion=\"P-2\" ValorDolares=\"100.00\"/>"
            "</cce20:Mercancias></cce20:ComercioExterior>\n");
  EXPECT_EQ(cce20::kNamespace, "http://www.sat.gob.mx/ComercioExterior20");
  EXPECT_EQ(cce20::kPrefijo, "cce20");
  EXPECT_EQ(cce20::kEsquemaUbicacion,
            "http://www.sat.gob.mx/sitio_internet/cfd/ComercioExterior20/ComercioExterior20.xsd");
}

}  // namespace
}  // namespace zorbel::cfdi
