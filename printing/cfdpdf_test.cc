#include "printing/cfdpdf.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cfdi/cfd.h"
#include "cfdi/test_fixtures.h"

namespace zorbel::printing {
namespace {

using Fila = std::map<std::string, std::string>;

// What the report engine sees: open, columns once, then every row.
struct Tabla {
  std::vector<std::string> columnas;
  std::vector<Fila> filas;
};

Tabla Extrae(TDataConnection& c) {
  Tabla t;
  int filas = c.Open();
  for (const TColumna& col : c.GetCols()) t.columnas.push_back(col.Nombre);
  for (int i = 0; i < filas; ++i) {
    std::vector<std::string> valores = c.GetRow(i);
    EXPECT_EQ(valores.size(), t.columnas.size());
    Fila fila;
    for (size_t k = 0; k < t.columnas.size() && k < valores.size(); ++k) {
      fila[t.columnas[k]] = valores[k];
    }
    t.filas.push_back(fila);
  }
  return t;
}

class CfdPdfTest : public ::testing::Test {
 protected:
  // Binds a sample of the shared fixtures; false (the test skips) without them.
  bool CargaMuestra(const std::string& relativo, const char* version) {
    if (!cfdi::testing::HaveSamples()) return false;
    EXPECT_TRUE(cfd_.LoadFile(cfdi::testing::SamplesDir() / relativo)) << cfd_.LastError();
    Enlaza(version);
    return true;
  }
  void CargaTexto(const std::string& xml, const char* version = "4.0") {
    ASSERT_TRUE(cfd_.LoadXML(xml)) << cfd_.LastError();
    Enlaza(version);
  }
  void Enlaza(const char* version) {
    engine_.ComprobanteCopia = cfd_.Root();
    engine_.VersionCFDI = version;
  }

  cfdi::TCFD cfd_{cfdi::kCfdi40};
  TPDFEngine engine_;
};

#define MUESTRA(archivo, version)      \
  if (!CargaMuestra(archivo, version)) \
    GTEST_SKIP() << "no SAT samples";  \
  else                                 \
    (void)0

std::string Comprobante40(const std::string& conceptos, const std::string& complemento = "") {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" Version="4.0" Total="0">
  <cfdi:Conceptos>)" +
         conceptos + "</cfdi:Conceptos>" + complemento + "</cfdi:Comprobante>";
}

TEST_F(CfdPdfTest, ColumnSetsByVersionText) {
  engine_.VersionCFDI = "3.3";
  std::vector<std::string> nombres;
  for (const TColumna& c : engine_.RvDatasetConn.GetCols()) {
    nombres.push_back(c.Nombre);
    EXPECT_EQ(c.Tipo, TTipoDato::string);
    EXPECT_EQ(c.Ancho, 16);
    EXPECT_EQ(c.Etiqueta, c.Nombre);
    EXPECT_EQ(c.Descripcion, "");
  }
  const std::vector<std::string> columnas33 = {
      "ClaveProdServ", "NoIdentificacion", "Cantidad",  "ClaveUnidad", "Unidad",  "Descripcion",
      "ValorUnitario", "Importe",          "Descuento", "Tasa",        "Impuesto"};
  EXPECT_EQ(nombres, columnas33);

  engine_.VersionCFDI = "4.0";
  EXPECT_EQ(engine_.RvDatasetConn.GetCols().size(), 25u);
  EXPECT_EQ(engine_.RvDatasetConn.GetCols()[11].Nombre, "ObjetoImp");
  EXPECT_EQ(engine_.RvDatasetConn.GetCols()[19].Nombre, "importeimp");
  EXPECT_EQ(engine_.RvDatasetConn.GetCols()[21].Nombre, "impuestos");

  // The related document's columns, then the payment's own.
  EXPECT_EQ(engine_.cxnComplPagos.GetCols().size(), 26u);
  EXPECT_EQ(engine_.cxnComplPagos.GetCols()[2].Nombre, "ObjetoImpDR");
  EXPECT_EQ(engine_.cxnComplPagos.GetCols()[11].Nombre, "Pago");
  engine_.VersionCFDI = "3.3";
  EXPECT_EQ(engine_.cxnComplPagos.GetCols().size(), 24u);
  EXPECT_EQ(engine_.cxnComplPagos.GetCols()[6].Nombre, "MetodoDePagoDR");

  const std::vector<TColumna>& notarios = engine_.cxnFacNotarios.GetCols();
  ASSERT_EQ(notarios.size(), 18u);
  EXPECT_EQ(notarios[10].Nombre, "fechafirma");
  EXPECT_EQ(notarios[10].Tipo, TTipoDato::datetime);
  EXPECT_EQ(notarios[9].Ancho, 256);
  EXPECT_EQ(engine_.cxnInmuebles.GetCols().size(), 16u);
  EXPECT_EQ(engine_.cxnEnajenantes.GetCols()[0].Nombre, "idfacturanotarioenajenante");
  EXPECT_EQ(engine_.cxnAdquirientes.GetCols()[7].Tipo, TTipoDato::currency);
  EXPECT_EQ(engine_.Conexion("cxnFacCPUbi"), &engine_.cxnFacCPUbi);
  EXPECT_EQ(engine_.Conexion("cxnNoExiste"), nullptr);
}

// Concept lines of real samples, with their taxes.
TEST_F(CfdPdfTest, ConceptLinesOfSamples) {
  struct Caso {
    const char* archivo;
    const char* version;
    size_t filas;
    size_t fila;
    Fila esperado;
  };
  const Caso casos[] = {
      // Transferred IVA and two withheld taxes: the last one (IVA) names the tax.
      {"cfdi40/cfdi_cartaporte_retenciones.xml",
       "4.0",
       1,
       0,
       {{"ClaveProdServ", "78101800"},
        {"NoIdentificacion", "SRV001"},
        {"Cantidad", "1"},
        {"ClaveUnidad", "E48"},
        {"Unidad", "Servicio"},
        {"Descripcion", "Servicio de transporte con retenciones"},
        {"ValorUnitario", "1,000.00"},
        {"Importe", "1,000.00"},
        {"Descuento", "0.00"},
        {"Tasa", ""},
        {"Impuesto", "366.67"},
        {"ObjetoImp", "02"},
        {"numpedimento", ""},
        {"numcuentapredial", ""},
        {"nomimpuesto", "IVA"},
        {"tipoimpuesto", "Retención"},
        {"Base", "3,000.00"},
        {"tipofactor", "Tasa"},
        {"tasaocuota", "10.67%"},
        {"importeimp", "366.67"},
        {"unimpuesto", ""},
        {"impuestos",
         "IVA Tasa 16.00% 160.00\nRet. ISR Tasa 10.00% 100.00\nRet. IVA Tasa 10.67% 106.67"},
        {"baseimp", "3,000.00 · 366.67"},
        {"DescuentoLinea", ""},
        {"alumno", ""}}},
      // A 3.3 document: eleven columns, exempt IVA carries no amount.
      {"cfdi33/cfdv33-multiples-tasas.xml",
       "3.3",
       3,
       0,
       {{"ClaveProdServ", "47111603"},
        {"NoIdentificacion", "6950"},
        {"Cantidad", "1"},
        {"ClaveUnidad", "H87"},
        {"Unidad", "PIEZA"},
        {"Descripcion", "PRODUCTO TASA EXENTA DE I.V.A.ÑS"},
        {"ValorUnitario", "100.00"},
        {"Importe", "100.00"},
        {"Descuento", "0.00"},
        {"Tasa", ""},
        {"Impuesto", "0.00"}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.archivo);
    MUESTRA(caso.archivo, caso.version);
    Tabla t = Extrae(engine_.RvDatasetConn);
    ASSERT_EQ(t.filas.size(), caso.filas);
    EXPECT_EQ(t.filas[caso.fila], caso.esperado);
  }
}

// A tuition concept's student, from its education complement, printed
// under the description (one line each; who pays when written).
TEST_F(CfdPdfTest, TuitionConceptCarriesItsStudent) {
  MUESTRA("cfdi40/cfdv40-iedu.xml", "4.0");
  Tabla t = Extrae(engine_.RvDatasetConn);
  ASSERT_EQ(t.filas.size(), 1u);
  EXPECT_EQ(t.filas[0]["alumno"],
            "\nAlumno: Juanito Pérez Niño\nCURP: JUAN010101MAZBCÑ90\nNivel: Preescolar · RVOE: "
            "1234\nRFC de quien paga: ABC010101AAA");
}

TEST_F(CfdPdfTest, ConceptTaxColumns) {
  const std::string traslado_iva =
      R"(<cfdi:Traslado Base="100" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="16.00"/>)";
  CargaTexto(Comprobante40(
      // IVA 16% on base 100.
      R"(<cfdi:Concepto Cantidad="2.000000" ValorUnitario="1234.5" Importe="100" Descuento="3.456">
           <cfdi:Impuestos><cfdi:Traslados>)" +
      traslado_iva + R"(</cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>)" +
      // IVA transferred, ISR withheld: the withheld tax comes last.
      R"(<cfdi:Concepto Cantidad="2.5">
           <cfdi:Impuestos><cfdi:Retenciones>
             <cfdi:Retencion Base="100" Impuesto="001" TipoFactor="Tasa" TasaOCuota="0.100000" Importe="10.00"/>
           </cfdi:Retenciones><cfdi:Traslados>)" +
      traslado_iva + R"(</cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>)" +
      // No taxes; a line break in the description stays.
      "<cfdi:Concepto Descripcion=\"linea uno&#10;linea dos\" ObjetoImp=\"01\"/>"
      // An unknown tax code keeps the last known name; missing amounts count 0.
      R"(<cfdi:Concepto><cfdi:Impuestos><cfdi:Traslados>)" +
      traslado_iva +
      R"(<cfdi:Traslado Impuesto="009" TipoFactor="Cuota" Importe="1.5"/>
         </cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>)"));
  Tabla t = Extrae(engine_.RvDatasetConn);
  ASSERT_EQ(t.filas.size(), 4u);

  const Fila& iva = t.filas[0];
  EXPECT_EQ(iva.at("Cantidad"), "2");
  EXPECT_EQ(iva.at("ValorUnitario"), "1,234.50");
  EXPECT_EQ(iva.at("Descuento"), "3.46");
  EXPECT_EQ(iva.at("nomimpuesto"), "IVA");
  EXPECT_EQ(iva.at("tipoimpuesto"), "Traslado");
  EXPECT_EQ(iva.at("Base"), "100.00");
  EXPECT_EQ(iva.at("tipofactor"), "Tasa");
  EXPECT_EQ(iva.at("tasaocuota"), "16.00%");
  EXPECT_EQ(iva.at("importeimp"), "16.00");
  EXPECT_EQ(iva.at("Impuesto"), "16.00");
  // One tax prints in its own columns; several, one per line.
  EXPECT_EQ(iva.at("unimpuesto"), "1");
  EXPECT_EQ(iva.at("impuestos"), "");

  const Fila& mixto = t.filas[1];
  EXPECT_EQ(mixto.at("Cantidad"), "2.5");
  EXPECT_EQ(mixto.at("nomimpuesto"), "ISR");
  EXPECT_EQ(mixto.at("tipoimpuesto"), "Retención");
  EXPECT_EQ(mixto.at("tasaocuota"), "10.00%");
  EXPECT_EQ(mixto.at("Base"), "200.00");
  EXPECT_EQ(mixto.at("Impuesto"), "26.00");
  EXPECT_EQ(mixto.at("importeimp"), "26.00");
  EXPECT_EQ(mixto.at("unimpuesto"), "");
  EXPECT_EQ(mixto.at("impuestos"), "IVA Tasa 16.00% 16.00\nRet. ISR Tasa 10.00% 10.00");

  const Fila& sin = t.filas[2];
  EXPECT_EQ(sin.at("Descripcion"), "linea uno\nlinea dos");
  EXPECT_EQ(sin.at("ObjetoImp"), "01");
  for (const char* vacia : {"nomimpuesto", "tipoimpuesto", "tipofactor", "Tasa", "ClaveProdServ",
                            "numpedimento", "numcuentapredial", "unimpuesto", "impuestos"}) {
    EXPECT_EQ(sin.at(vacia), "") << vacia;
  }
  for (const char* cero :
       {"Impuesto", "importeimp", "Base", "Importe", "Descuento", "ValorUnitario"}) {
    EXPECT_EQ(sin.at(cero), "0.00") << cero;
  }
  EXPECT_EQ(sin.at("Cantidad"), "0");
  EXPECT_EQ(sin.at("tasaocuota"), "0.00%");

  const Fila& raro = t.filas[3];
  EXPECT_EQ(raro.at("Importe"), "0.00");
  EXPECT_EQ(raro.at("nomimpuesto"), "IVA");
  EXPECT_EQ(raro.at("tipofactor"), "Cuota");
  EXPECT_EQ(raro.at("tasaocuota"), "0.00%");  // the last tax has no TasaOCuota
  EXPECT_EQ(raro.at("Base"), "100.00");
  EXPECT_EQ(raro.at("importeimp"), "17.50");

  EXPECT_THROW(engine_.RvDatasetConn.GetRow(4), std::out_of_range);
  EXPECT_THROW(engine_.RvDatasetConn.GetRow(-1), std::out_of_range);

  // An amount that is no number is refused, never printed as 0.00.
  const std::string kNoNumeros[] = {
      R"(<cfdi:Concepto Importe="NaN"/>)",
      R"(<cfdi:Concepto><cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base="abc" )"
      R"(Impuesto="002" TipoFactor="Tasa" Importe="1.5"/></cfdi:Traslados></cfdi:Impuestos>)"
      R"(</cfdi:Concepto>)"};
  for (const std::string& concepto : kNoNumeros) {
    CargaTexto(Comprobante40(concepto));
    EXPECT_THROW(Extrae(engine_.RvDatasetConn), ReportError) << concepto;
  }
}

TEST_F(CfdPdfTest, NoConceptsGiveNoRows) {
  CargaTexto(Comprobante40(""));
  EXPECT_EQ(engine_.RvDatasetConn.Open(), 0);
  CargaTexto(R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" Version="4.0"/>)");
  EXPECT_EQ(engine_.RvDatasetConn.Open(), 0);
  engine_.ComprobanteCopia = {};  // nothing bound yet
  EXPECT_EQ(engine_.RvDatasetConn.Open(), 0);
  EXPECT_EQ(engine_.cxnComplPagos.Open(), 1);
}

// Related documents of payment receipts, Pagos 1.0 and 2.0.
TEST_F(CfdPdfTest, PaymentDocumentsOfSamples) {
  struct Caso {
    const char* archivo;
    const char* version;
    size_t filas;
    Fila primera;
  };
  const Caso casos[] = {
      {"cfdi33/pagos10-sample-factura123.xml",
       "3.3",
       1,
       {{"Folio", "407"},
        {"Serie", "A"},
        {"ImpPagado", "1,866.12"},
        {"ImpSaldoAnt", "1,866.12"},
        {"ImpSaldoInsoluto", "0.00"},
        {"NumParcialidad", ""},
        {"MetodoDePagoDR", "PUE"},
        {"MonedaDR", "MXN"},
        {"IdDocumento", "FC37A176-BD91-4DE4-9A97-5E835E5134B8"}}},
      {"cfdi33/pagos10-sample-validacfd01.xml",
       "3.3",
       2,
       {{"Folio", "23205"},
        {"Serie", "A"},
        {"ImpPagado", "100.77"},
        {"ImpSaldoAnt", "2,499.80"},
        {"ImpSaldoInsoluto", "2,399.03"},
        {"NumParcialidad", "2"},
        {"MetodoDePagoDR", "PPD"},
        {"MonedaDR", "MXN"},
        {"IdDocumento", "31FBF471-DCFD-46A5-B235-CADD520A9CC0"}}},
      {"cfdi40/pago_xiqb891116qe4_ingreso_iva16.xml",
       "4.0",
       1,
       {{"Folio", "123456"},
        {"Serie", "A"},
        {"ObjetoImpDR", "02"},
        {"ImpPagado", "14,672.08"},
        {"ImpSaldoAnt", "14,672.08"},
        {"ImpSaldoInsoluto", "0.00"},
        {"NumParcialidad", "1"},
        {"EquivalenciaDR", "1"},
        {"MonedaDR", "MXN"},
        {"IdDocumento", "6d7434a6-e3f2-47ad-9e4c-08849946afa0"}}},
      // The payments namespace declared on the root of the document.
      {"cfdi33/created-pago-with-ns-at-root-33.xml",
       "3.3",
       2,
       {{"Folio", ""},
        {"Serie", ""},
        {"ImpPagado", "12,000.00"},
        {"ImpSaldoAnt", "12,000.00"},
        {"ImpSaldoInsoluto", "0.00"},
        {"NumParcialidad", "2"},
        {"MetodoDePagoDR", "PPD"},
        {"MonedaDR", "MXN"},
        {"IdDocumento", "00000000-1111-2222-3333-00000000000A"}}},
      // Three payments: the documents of every one are listed.
      {"cfdi40/cfdv40-pagos20.xml",
       "4.0",
       3,
       {{"Folio", "12345"},
        {"Serie", "D"},
        {"ObjetoImpDR", "01"},
        {"ImpPagado", "6,066.66"},
        {"ImpSaldoAnt", "6,066.66"},
        {"ImpSaldoInsoluto", "0.00"},
        {"NumParcialidad", "2"},
        {"EquivalenciaDR", ""},
        {"MonedaDR", "MXN"},
        {"IdDocumento", "C1DF8D01-8436-4E7D-BECF-20F31624280D"}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.archivo);
    MUESTRA(caso.archivo, caso.version);
    Tabla t = Extrae(engine_.cxnComplPagos);
    ASSERT_EQ(t.filas.size(), caso.filas);
    for (const auto& [columna, valor] : caso.primera) {
      EXPECT_EQ(t.filas[0].at(columna), valor) << columna;
    }
    EXPECT_EQ(t.filas[0].at("Pago").rfind("1 de ", 0), 0u) << t.filas[0].at("Pago");
  }
}

// Every payment's documents, each payment's data on the row of its first
// document.
TEST_F(CfdPdfTest, PaymentsComplementAfterTheStampListsEveryPago) {
  const std::string complemento = R"(<cfdi:Complemento>
      <tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" Version="1.1"
          UUID="A" FechaTimbrado="2024-01-01T00:00:00" RfcProvCertif="AAA010101AAA"
          SelloCFD="x" NoCertificadoSAT="1" SelloSAT="y"/>
      <pago20:Pagos xmlns:pago20="http://www.sat.gob.mx/Pagos20" Version="2.0">
        <pago20:Pago Monto="1"><pago20:DoctoRelacionado Folio="1" ImpPagado="1"/></pago20:Pago>
        <pago20:Pago Monto="2"><pago20:DoctoRelacionado Folio="2"/><pago20:DoctoRelacionado Folio="3"/></pago20:Pago>
      </pago20:Pagos></cfdi:Complemento>)";
  CargaTexto(Comprobante40("", complemento));
  Tabla t = Extrae(engine_.cxnComplPagos);
  ASSERT_EQ(t.filas.size(), 3u);
  EXPECT_EQ(t.filas[0].at("Folio"), "1");
  EXPECT_EQ(t.filas[0].at("ImpPagado"), "1.00");
  EXPECT_EQ(t.filas[0].at("ImpSaldoAnt"), "0.00");
  EXPECT_EQ(t.filas[0].at("Pago"), "1 de 2");
  EXPECT_EQ(t.filas[0].at("Monto"), "1.00");
  EXPECT_EQ(t.filas[1].at("Folio"), "2");
  EXPECT_EQ(t.filas[1].at("Pago"), "2 de 2");
  EXPECT_EQ(t.filas[1].at("Monto"), "2.00");
  EXPECT_EQ(t.filas[2].at("Folio"), "3");
  EXPECT_EQ(t.filas[2].at("Pago"), "");
  EXPECT_EQ(t.filas[2].at("Monto"), "");
  ASSERT_TRUE(engine_.PagoImpreso());
  EXPECT_EQ(engine_.PagoImpreso().GetAttribute("Monto"), "1");
}

TEST_F(CfdPdfTest, LastPaymentsComplementSetsTheRows) {
  CargaTexto(Comprobante40("", R"(<cfdi:Complemento>
      <pago10:Pagos xmlns:pago10="http://www.sat.gob.mx/Pagos" Version="1.0">
        <pago10:Pago Monto="1"><pago10:DoctoRelacionado Folio="10"/></pago10:Pago></pago10:Pagos>
      <pago20:Pagos xmlns:pago20="http://www.sat.gob.mx/Pagos20" Version="2.0">
        <pago20:Pago Monto="2"><pago20:DoctoRelacionado Folio="20"/>
          <pago20:DoctoRelacionado Folio="21"/></pago20:Pago></pago20:Pagos>
      </cfdi:Complemento>)"));
  Tabla t = Extrae(engine_.cxnComplPagos);
  ASSERT_EQ(t.filas.size(), 2u);
  EXPECT_EQ(t.filas[0].at("Folio"), "20");
  EXPECT_EQ(t.filas[1].at("Folio"), "21");
  EXPECT_EQ(t.filas[1].at("ImpSaldoAnt"), "0.00");
  // A paid document's amount that is no number is refused, not printed 0.00.
  CargaTexto(Comprobante40("", R"(<cfdi:Complemento>
      <pago20:Pagos xmlns:pago20="http://www.sat.gob.mx/Pagos20" Version="2.0">
        <pago20:Pago Monto="2"><pago20:DoctoRelacionado Folio="21" ImpSaldoAnt="abc"/>
        </pago20:Pago></pago20:Pagos></cfdi:Complemento>)"));
  EXPECT_THROW(Extrae(engine_.cxnComplPagos), ReportError);
}

// A document without payments or notary complements: every such
// connection keeps the engine's default of one row, read as empty texts
// (and 0.00 in the payment amounts).
TEST_F(CfdPdfTest, ConnectionsWithoutTheirComplement) {
  MUESTRA("cfdi40/CfdiUtils-cfdi40-real.xml", "4.0");
  Tabla pagos = Extrae(engine_.cxnComplPagos);
  ASSERT_EQ(pagos.filas.size(), 1u);
  for (const auto& [columna, valor] : pagos.filas[0]) {
    bool importe = columna.rfind("Imp", 0) == 0 && columna.rfind("Impuestos", 0) != 0;
    EXPECT_EQ(valor, importe ? "0.00" : "") << columna;
  }
  for (TDataConnection* c : {&engine_.cxnFacNotarios, &engine_.cxnInmuebles,
                             &engine_.cxnEnajenantes, &engine_.cxnAdquirientes}) {
    Tabla t = Extrae(*c);
    ASSERT_EQ(t.filas.size(), 1u) << c->Name();
    for (const auto& [columna, valor] : t.filas[0]) EXPECT_EQ(valor, "") << columna;
  }
  Tabla pagos_d = Extrae(engine_.cxnPagosD);
  EXPECT_EQ(pagos_d.filas.size(), 1u);
  EXPECT_TRUE(pagos_d.columnas.empty());
}

TEST_F(CfdPdfTest, CartaPorteBandCounts) {
  MUESTRA("cfdi40/cfdi_cartaporte.xml", "4.0");
  const std::pair<TDataConnection*, int> casos[] = {{&engine_.cxnFacCartaPorte, 1},
                                                    {&engine_.cxnFacCPAutotransporte, 1},
                                                    {&engine_.cxnFacCPUbi, 2},
                                                    {&engine_.cxnFacCPFigTrans, 1},
                                                    {&engine_.cxnFacCPMerc, 1}};
  for (const auto& [conexion, filas] : casos) {
    Tabla t = Extrae(*conexion);
    EXPECT_EQ(t.filas.size(), static_cast<size_t>(filas)) << conexion->Name();
    EXPECT_TRUE(t.columnas.empty()) << conexion->Name();
  }
}

TEST_F(CfdPdfTest, NotarySample) {
  MUESTRA("cfdi40/cfdv40-notariospublicos.xml", "4.0");
  EXPECT_EQ(engine_.cxnFacNotarios.Open(), 1);
  EXPECT_EQ(engine_.cxnInmuebles.Open(), 1);
  EXPECT_EQ(engine_.cxnEnajenantes.Open(), 1);  // CoproSocConyugalE="No"
  EXPECT_EQ(engine_.cxnAdquirientes.Open(), 1);
  engine_.cxnInmuebles.GetCols();
  std::vector<std::string> fila = engine_.cxnInmuebles.GetRow(0);
  EXPECT_EQ(fila, std::vector<std::string>(16));  // band count only, no values
}

TEST_F(CfdPdfTest, CoOwnerRowsFollowTheMaritalPartnershipFlag) {
  struct Caso {
    const char* copro;
    int filas;
  };
  const Caso casos[] = {{"Sí", 2}, {"Si", 2}, {"SI", 1}, {"No", 1}, {"", 1}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.copro);
    const std::string np = R"(xmlns:notariospublicos="http://www.sat.gob.mx/notariospublicos")";
    CargaTexto(Comprobante40(
        "", std::string("<cfdi:Complemento><notariospublicos:NotariosPublicos ") + np +
                R"( Version="1.0"><notariospublicos:DescInmuebles>
              <notariospublicos:DescInmueble Calle="a"/><notariospublicos:DescInmueble Calle="b"/>
              <notariospublicos:DescInmueble Calle="c"/></notariospublicos:DescInmuebles>
            <notariospublicos:DatosEnajenante CoproSocConyugalE=")" +
                caso.copro + R"("><notariospublicos:DatosEnajenantesCopSC>
              <notariospublicos:DatosEnajenanteCopSC Nombre="A"/>
              <notariospublicos:DatosEnajenanteCopSC Nombre="B"/>
            </notariospublicos:DatosEnajenantesCopSC></notariospublicos:DatosEnajenante>
            <notariospublicos:DatosAdquiriente CoproSocConyugalE=")" +
                caso.copro + R"("><notariospublicos:DatosAdquirientesCopSC>
              <notariospublicos:DatosAdquirienteCopSC Nombre="C"/>
              <notariospublicos:DatosAdquirienteCopSC Nombre="D"/>
            </notariospublicos:DatosAdquirientesCopSC></notariospublicos:DatosAdquiriente>
          </notariospublicos:NotariosPublicos></cfdi:Complemento>)"));
    EXPECT_EQ(engine_.cxnInmuebles.Open(), 3);
    EXPECT_EQ(engine_.cxnEnajenantes.Open(), caso.filas);
    EXPECT_EQ(engine_.cxnAdquirientes.Open(), caso.filas);
  }
}

}  // namespace
}  // namespace zorbel::printing
