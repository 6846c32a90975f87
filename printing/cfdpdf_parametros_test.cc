// The report parameters of CrearPDF: the edge cases of the printed invoice,
// with and without the invoice record (SQLite demo database).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "cfdi/cfd.h"
#include "db/database.h"
#include "db/demo.h"
#include "db/esquema.h"
#include "printing/cfdpdf.h"
#include "printing/disenos.h"
#include "printing/pdf_prueba.h"
#include "util/file.h"
#include "util/settings.h"
#include "util/strings.h"

namespace zorbel::printing {
namespace {

namespace fs = std::filesystem;
using namespace prueba;

// A CFDI 4.0 with the stamp; `a` overrides root attributes ("Moneda"...),
// "Emisor" the issuer's name and "Traslados" the summary of transferred taxes.
std::string Documento(std::map<std::string, std::string> a, int conceptos = 1,
                      const std::string& descripcion = "Servicio de consultoría") {
  auto v = [&](const std::string& k, const std::string& def) { return a.count(k) ? a[k] : def; };
  std::string c;
  for (int i = 0; i < conceptos; ++i) {
    c +=
        R"(<cfdi:Concepto ClaveProdServ="80111600" NoIdentificacion="P)" + std::to_string(i + 1) +
        R"(" Cantidad="2" ClaveUnidad="E48" Unidad="Servicio" Descripcion=")" + descripcion + " " +
        std::to_string(i + 1) +
        R"(" ValorUnitario="50" Importe="100.00" ObjetoImp="02"><cfdi:Impuestos><cfdi:Traslados>)"
        R"(<cfdi:Traslado Base="100.00" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="16.00"/>)"
        R"(</cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>)";
  }
  if (a.count("Conceptos")) c = a["Conceptos"];
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" Version="4.0" Serie="A" Folio="17" Fecha=")" +
         v("Fecha", "2024-01-15T10:20:30") +
         R"(" Sello="c2VsbG9kZWxlbWlzb3JRUkVORA==" FormaPago="03" NoCertificado="30001000000500003416" SubTotal=")" +
         v("SubTotal", "100.00") + R"(" Moneda=")" + v("Moneda", "MXN") +
         R"(" TipoCambio="1" Total=")" + v("Total", "116.00") + R"(" TipoDeComprobante=")" +
         v("TipoDeComprobante", "I") +
         R"(" Exportacion="01" MetodoPago="PUE" LugarExpedicion="42501">)" + v("Relacionados", "") +
         R"(<cfdi:Emisor Rfc="EKU9003173C9" Nombre=")" + v("Emisor", "ESCUELA KEMPER URGATE") +
         R"(" RegimenFiscal="601"/>
)" +
         v("Receptor",
           R"(<cfdi:Receptor Rfc="XOJI740919U48" Nombre="INGRID XODAR JIMENEZ" DomicilioFiscalReceptor="88965" RegimenFiscalReceptor="605" UsoCFDI="G03"/>)") +
         R"(
<cfdi:Conceptos>)" +
         c + R"(</cfdi:Conceptos>
<cfdi:Impuestos TotalImpuestosTrasladados="16.00"><cfdi:Traslados>)" +
         v("Traslados",
           R"(<cfdi:Traslado Base="100.00" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="16.00"/>)") +
         R"(</cfdi:Traslados></cfdi:Impuestos>
<cfdi:Complemento><tfd:TimbreFiscalDigital Version="1.1" UUID=")" +
         v("UUID", "6F2B1C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D") +
         R"(" FechaTimbrado="2024-01-15T10:21:00" RfcProvCertif="SPR190613I52" SelloCFD="c2VsbG9kZWxlbWlzb3JRUkVORA==" NoCertificadoSAT="30001000000500003456" SelloSAT="c2VsbG9kZWxTQVQ="/></cfdi:Complemento>
</cfdi:Comprobante>)";
}

class ParametrosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    carpeta_ = CarpetaTemporal("parametros");
    ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "min.zrl",
                                      "diseno 1\npagina Report2.MainPage\nseccion 5\n"
                                      "  imagen QRCode 0 0 30 30\n"
                                      "  texto 40 0 50 4 : {UUID} {Total}\n"));
  }
  void AbreBase() {
    util::Settings s;
    s.set_use_environment(false);
    s.Set(util::setting::kBdMotor, "sqlite");
    s.Set(util::setting::kBdArchivo, "admin.db");
    bd_ = db::Open(s, carpeta_.string(), db::Apertura::kCrear);
    db::CrearEsquema(*bd_);
    db::DatosDemo demo;
    demo.hoy = util::DateTime{2024, 3, 5, 10, 0, 0};
    db::CargarDemo(*bd_, demo);
    engine_.cnnAdministrativo = bd_.get();
  }
  // An invoice record of the first demo customer.
  int64_t Factura(const std::string& estado) {
    bd_->Execute(
        "INSERT INTO facturas (idfactura, idempresa, idcliente, fechafactura, estadoregistro,"
        " diascondpago, porcinteres, metodopago, observaciones, domiciliocliente)"
        " VALUES (7, 1, 1, '2024-03-05 10:00:00', :estado, 1500, 1.5, 'PUE', NULL, 'Calle 1')",
        {{"estado", estado}});
    return 7;
  }
  void Crea(const std::string& xml, int64_t id = 0, bool ocultar = false,
            util::DateTime fecha = {2024, 3, 5}, const fs::path& diseno = {}) {
    cfdi::TCFD cfd(cfdi::kCfdi40);
    ASSERT_TRUE(cfd.LoadXML(xml)) << cfd.LastError();
    engine_.VersionCFDI = "4.0";
    engine_.CrearPDF(cfd, carpeta_ / "f.pdf", diseno.empty() ? carpeta_ / "min.zrl" : diseno,
                     carpeta_, kDestinoArchivo, {}, id, 1, fecha, ocultar);
  }
  // The text of the document printed with the shipped invoice layout.
  std::string Impreso(const std::string& xml, int64_t id = 0) {
    Crea(xml, id, false, {2024, 3, 5}, DisenosFuente() / "FacturaV40.zrl");
    return TextoPdf(carpeta_ / "f.pdf");
  }
  std::optional<std::string> P(const char* n) const {
    if (!engine_.RvReport.HasParam(n)) return std::nullopt;
    return engine_.RvReport.Param(n);
  }

  fs::path carpeta_;
  std::unique_ptr<db::Database> bd_;
  TPDFEngine engine_;
};

TEST_F(ParametrosTest, CurrencyLegendsAndDate) {
  Crea(Documento({}));
  EXPECT_EQ(P("LeyendaDOF"), "");
  EXPECT_EQ(P("LeyendaDlls"), std::nullopt);
  EXPECT_EQ(P("TotalTxt"), "(CIENTO DIECISEIS PESOS 00/100 M.N.)");
  // Every date of the document in one form.
  EXPECT_EQ(P("Fecha"), "2024-01-15 10:20:30");
  EXPECT_EQ(P("FechaTimbrado"), "2024-01-15 10:21:00");
  EXPECT_EQ(P("Total"), "116.00");

  Crea(Documento({{"Moneda", "USD"}, {"Total", "1234.5"}}));
  EXPECT_EQ(P("LeyendaDlls"), std::nullopt);  // one legend, not two
  EXPECT_EQ(P("LeyendaDOF"), kLeyendaDOF);
  EXPECT_EQ(P("TotalTxt"), "(UN MIL DOSCIENTOS TREINTA Y CUATRO DÓLARES 50/100 USD)");
  EXPECT_EQ(P("Total"), "1,234.50");
}

TEST_F(ParametrosTest, TaxesEntitiesAndRelatedDocuments) {
  Crea(Documento(
      {{"Emisor", "ACME &amp;amp; HIJOS"},
       {"Relacionados",
        R"(<cfdi:CfdiRelacionados TipoRelacion="01"><cfdi:CfdiRelacionado UUID="AAA"/><cfdi:CfdiRelacionado UUID="BBB"/></cfdi:CfdiRelacionados>)"},
       {"Traslados",
        R"(<cfdi:Traslado Base="100" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="16.00"/>)"
        R"(<cfdi:Traslado Base="50" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.080000" Importe="4.00"/>)"
        R"(<cfdi:Traslado Base="10" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.000000" Importe="0.00"/>)"
        R"(<cfdi:Traslado Base="25" Impuesto="002" TipoFactor="Exento"/>)"}}));
  EXPECT_EQ(P("EmisorNombre"), "ACME & HIJOS");
  EXPECT_EQ(P("TipoRelacion"), "01");
  EXPECT_EQ(P("CFDIRel"), "AAA\nBBB");  // one per line
  EXPECT_EQ(P("NomTipoRelacion"), "Nota de crédito de los documentos relacionados");
  EXPECT_EQ(P("TImpuesto0"), "002");
  EXPECT_EQ(P("TTasa0"), "16%");
  EXPECT_EQ(P("TTasa1"), "8%");
  EXPECT_EQ(P("TTasa2"), "0%");
  EXPECT_EQ(P("TImporte1"), "4.00");
  // An exempt transfer prints neither rate nor amount.
  EXPECT_EQ(P("TTasa3"), "exento");
  EXPECT_EQ(P("TImporte3"), "");
  EXPECT_EQ(P("TImpuesto4"), std::nullopt);
  EXPECT_EQ(P("IVA"), "20.00");
  EXPECT_EQ(P("IVA16"), "16.00");
  EXPECT_EQ(P("IVA0"), "0.00");
  EXPECT_EQ(P("SubAntRet"), "120.00");
  EXPECT_EQ(P("RetISR"), "0.00");
  EXPECT_EQ(P("UUID"), "6F2B1C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
  EXPECT_NE(P("CadOriginal")->find("||1.1|6F2B1C3D"), std::string::npos);
}

TEST_F(ParametrosTest, AmountTooLargeToPrintIsAnErrorNotAZero) {
  try {
    Crea(Documento({{"Total", "1000000000000.00"}}));
    FAIL();
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(),
                 "El importe Total = 1000000000000.00 es demasiado grande para imprimirse");
  }
  EXPECT_FALSE(fs::exists(carpeta_ / "f.pdf"));
}

// An amount that is no decimal number once printed "TOTAL $0.00" with the
// words of zero: it is refused as a too large one is, and no PDF is left.
TEST_F(ParametrosTest, AnAmountThatIsNoNumberIsAnErrorNotAZero) {
  const struct {
    const char* atributo;
    const char* valor;
  } kCasos[] = {
      {"Total", "NaN"},      {"Total", "-INF"},    {"Total", "1e3"},
      {"SubTotal", "12,00"}, {"SubTotal", "0x10"}, {"Total", "116.00."},
  };
  for (const auto& caso : kCasos) {
    SCOPED_TRACE(std::string(caso.atributo) + "=" + caso.valor);
    try {
      Crea(Documento({{caso.atributo, caso.valor}}));
      ADD_FAILURE() << "printed";
    } catch (const ReportError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("El importe ") + caso.atributo + " = " +
                                           caso.valor +
                                           " no es una cantidad y no puede imprimirse");
    }
    EXPECT_FALSE(fs::exists(carpeta_ / "f.pdf"));
  }
  // The tax summary's amounts too.
  EXPECT_THROW(Crea(Documento({{"Traslados", R"(<cfdi:Traslado Base="100.00" Impuesto="002" )"
                                             R"(TipoFactor="Tasa" TasaOCuota="0.160000" )"
                                             R"(Importe="NaN"/>)"}})),
               ReportError);
}

TEST_F(ParametrosTest, WithoutRecordDatesAndFallbacks) {
  Crea(Documento({}), 0, false, util::DateTime{2024, 3, 25});
  EXPECT_EQ(P("Ejercicio"), "2024");
  EXPECT_EQ(P("Mes"), "03");
  EXPECT_EQ(P("Dia"), "25");
  EXPECT_EQ(P("DiaVenc"), "0");
  EXPECT_EQ(P("EmisorReferencia"), "");
  EXPECT_EQ(P("DiasPago"), std::nullopt);
  EXPECT_EQ(P("Cancelado"), std::nullopt);
  EXPECT_EQ(P("MetodoDePago"), "");
}

TEST_F(ParametrosTest, RecordCancelledHiddenReceiverPostalCodeAndCountry) {
  AbreBase();
  bd_->Execute("UPDATE empresas SET codigopostal = 6600");
  bd_->Execute("UPDATE clientes SET pais = 'Mexico' WHERE idcliente = 1");
  const int64_t id = Factura("Cancelado ");
  Crea(Documento({}), id, /*ocultar=*/true);
  EXPECT_EQ(P("Cancelado"), "CANCELADA");
  EXPECT_EQ(P("ReceptorRFC"), "-");
  EXPECT_EQ(P("ReceptorNombre"), "Cancelado");
  EXPECT_EQ(P("EmisorCodigoPostal"), "06600");
  EXPECT_EQ(P("ReceptorPais"), "MÉXICO");
  EXPECT_EQ(P("DiasPago"), "1,500");
  EXPECT_EQ(P("PorcInt"), "1.5");
  EXPECT_EQ(P("Mes"), "03");
  EXPECT_EQ(P("Dia"), "05");
  EXPECT_EQ(P("ReceptorCalle"), "Calle 1");
  EXPECT_EQ(P("EmisorReferencia"), std::nullopt);
  EXPECT_EQ(P("MetodoDePago"), " PUE");
  EXPECT_EQ(P("Observaciones"), "");

  bd_->Execute("UPDATE clientes SET pais = 'MEXICO' WHERE idcliente = 1");
  Crea(Documento({}), id, /*ocultar=*/false);
  EXPECT_EQ(P("ReceptorPais"), "MEXICO");
  EXPECT_EQ(P("ReceptorRFC"), "XOJI740919U48");  // not hidden when not asked
}

TEST_F(ParametrosTest, CancelledAtTheSatCarriesTheMarkAndItsDate) {
  AbreBase();
  const int64_t id = Factura("Pendiente de pago");
  Crea(Documento({}), id);
  EXPECT_EQ(P("Cancelado"), std::nullopt);
  EXPECT_EQ(P("FechaCancelacion"), std::nullopt);
  // In process: not cancelled yet.
  bd_->Execute("INSERT INTO facturas_cancelacion (idfactura, estado) VALUES (7, 'en proceso')");
  Crea(Documento({}), id);
  EXPECT_EQ(P("Cancelado"), std::nullopt);
  bd_->Execute(
      "UPDATE facturas_cancelacion SET estado = 'cancelada',"
      " fechacancelacion = '2024-03-06 09:15:02' WHERE idfactura = 7");
  Crea(Documento({}), id);
  EXPECT_EQ(P("Cancelado"), "CANCELADA");
  EXPECT_EQ(P("FechaCancelacion"), "2024-03-06 09:15:02");
}

TEST_F(ParametrosTest, InvoiceIdWithoutRowReadsEmpty) {
  AbreBase();
  Crea(Documento({}), 99);
  EXPECT_EQ(P("DiasPago"), "");
  EXPECT_EQ(P("Mes"), "00");
  EXPECT_EQ(P("Ejercicio"), "0");
  EXPECT_EQ(P("ReceptorCalle"), "");
  EXPECT_EQ(P("Cancelado"), std::nullopt);
  EXPECT_EQ(P("PorcInt"), "0");
}

// A credit note reads its own record as an invoice does: the receiver's
// address, the names of its codes, whether it was cancelled.
TEST_F(ParametrosTest, CreditNoteReadsItsRecordAsAnInvoiceDoes) {
  AbreBase();
  const int64_t id = Factura("Cancelada");
  Crea(Documento({{"TipoDeComprobante", " e "}}), id, false, util::DateTime{2023, 11, 2});
  EXPECT_EQ(P("DiasPago"), "1,500");
  EXPECT_EQ(P("Cancelado"), "CANCELADA");
  EXPECT_EQ(P("ReceptorCalle"), "Calle 1");
  EXPECT_EQ(P("Ejercicio"), "2024");
  EXPECT_EQ(P("NomRegimen"), "General de Ley Personas Morales");
  EXPECT_EQ(P("NomFormaPago"), "Transferencia electrónica de fondos");
  EXPECT_EQ(P("NomMetodoPago"), "Pago en una sola exhibición");
  EXPECT_EQ(P("EmisorCodigoPostal"), "42501");
}

TEST_F(ParametrosTest, SecondCallCarriesOnlyTheSecondDocument) {
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  Crea(Documento(
      {{"Moneda", "USD"},
       {"Relacionados",
        R"(<cfdi:CfdiRelacionados TipoRelacion="01"><cfdi:CfdiRelacionado UUID="AAA"/></cfdi:CfdiRelacionados>)"}}));
  const std::string uuid2 = "11111111-2222-4333-8444-555555555555";
  Crea(Documento({{"UUID", uuid2}, {"Total", "58.00"}}));
  EXPECT_EQ(P("LeyendaDlls"), std::nullopt);
  EXPECT_EQ(P("CFDIRel"), "");
  const std::string texto = TextoPdf(carpeta_ / "f.pdf");
  EXPECT_NE(texto.find(uuid2 + " 58.00"), std::string::npos) << texto;
  EXPECT_NE(QrDePagina(carpeta_ / "f.pdf", 1).find("id=" + uuid2), std::string::npos);
}

TEST_F(ParametrosTest, FailureLeavesNoPdfAndKeepsTheOldOne) {
  ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "f.pdf", "anterior"));
  ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "min.zrl", "diseno 1\npagina P\nseccion x\n"));
  try {
    Crea(Documento({}));
    FAIL();
  } catch (const ReportError& e) {
    EXPECT_NE(std::string(e.what()).find("min.zrl, línea 3"), std::string::npos);
  }
  EXPECT_EQ(util::ReadFile(carpeta_ / "f.pdf"), "anterior");
  EXPECT_FALSE(fs::exists(carpeta_ / "g.pdf"));
  cfdi::TCFD cfd(cfdi::kCfdi40);
  ASSERT_TRUE(cfd.LoadXML(Documento({})));
  EXPECT_THROW(engine_.CrearPDF(cfd, carpeta_ / "g.pdf", carpeta_ / "no.zrl", {}, kDestinoArchivo,
                                {}, 0, 1, {}),
               ReportError);
  EXPECT_FALSE(fs::exists(carpeta_ / "g.pdf"));
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_), fs::directory_iterator()), 2);
}

TEST_F(ParametrosTest, SixtyLongConceptsFlowOverSheetsOfTheInvoiceLayout) {
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  std::string larga;
  for (int i = 0; i < 6; ++i) {
    larga += "Mantenimiento preventivo y correctivo de equipo de cómputo en sitio, ";
  }
  cfdi::TCFD cfd(cfdi::kCfdi40);
  ASSERT_TRUE(cfd.LoadXML(Documento({{"Total", "6960.00"}, {"SubTotal", "6000.00"}}, 60, larga)));
  engine_.VersionCFDI = "4.0";
  const fs::path pdf = carpeta_ / "sesenta.pdf";
  engine_.CrearPDF(cfd, pdf, DisenosFuente() / "FacturaV40.zrl", carpeta_, kDestinoArchivo, {}, 0,
                   1, {2024, 3, 5});
  const int hojas = Paginas(pdf);
  ASSERT_GE(hojas, 3);
  for (int h = 1; h <= hojas; ++h) {
    SCOPED_TRACE(h);
    const std::string t = TextoPdf(pdf, "-f " + std::to_string(h) + " -l " + std::to_string(h));
    EXPECT_NE(t.find("FACTURA"), std::string::npos);
    EXPECT_NE(t.find("6F2B1C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"), std::string::npos);
    EXPECT_NE(t.find("Página " + std::to_string(h) + " de " + std::to_string(hojas)),
              std::string::npos);
    if (h < hojas) {
      EXPECT_NE(t.find("DESCRIPCIÓN"), std::string::npos);
    }
  }
  const std::string todo = SinBlancos(TextoPdf(pdf));
  for (int i = 1; i <= 60; ++i) {
    EXPECT_NE(todo.find("ensitio," + std::to_string(i)), std::string::npos) << i;
  }
  EXPECT_NE(todo.find("(SEISMILNOVECIENTOSSESENTAPESOS00/100M.N.)"), std::string::npos);
  SinEncimarse(Cajas(pdf));
}

// One legend at most, right for the kind of document and its customer: an
// invoice in another currency to a customer in Mexico is settled in pesos;
// a credit note is not paid, and a customer abroad pays in that currency.
TEST_F(ParametrosTest, OneCurrencyLegendByKindAndCustomer) {
  const std::string extranjero =
      R"(<cfdi:Receptor Rfc="XEXX010101000" Nombre="ACME TRADING INC" DomicilioFiscalReceptor="42501" ResidenciaFiscal="USA" NumRegIdTrib="123456789" RegimenFiscalReceptor="616" UsoCFDI="S01"/>)";
  const std::string generico =
      R"(<cfdi:Receptor Rfc="XEXX010101000" Nombre="MAPLE LTD" DomicilioFiscalReceptor="42501" RegimenFiscalReceptor="616" UsoCFDI="S01"/>)";
  struct Caso {
    const char* tipo;
    const char* moneda;
    std::string receptor;
    bool leyenda;
  };
  const Caso casos[] = {
      {"I", "MXN", "", false}, {"I", "USD", "", true},          {"I", "EUR", "", true},
      {"E", "USD", "", false}, {"I", "USD", extranjero, false}, {"I", "USD", generico, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.tipo) + " " + k.moneda + " " + k.receptor);
    std::map<std::string, std::string> a = {{"TipoDeComprobante", k.tipo}, {"Moneda", k.moneda}};
    if (!k.receptor.empty()) a["Receptor"] = k.receptor;
    Crea(Documento(a));
    EXPECT_EQ(P("LeyendaDOF"), k.leyenda ? kLeyendaDOF : "");
    EXPECT_EQ(P("LeyendaDlls"), std::nullopt);
  }
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const std::string texto = SinBlancos(Impreso(Documento({{"Moneda", "USD"}})));
  EXPECT_NE(texto.find(SinBlancos(kLeyendaDOF)), std::string::npos) << texto;
  EXPECT_EQ(texto.find("DOLARES"), std::string::npos) << texto;
}

// A currency without cents: amounts without decimals and the amount in
// words naming the currency; an exempt line shows its base and no amount,
// unlike a line at 0 %.
TEST_F(ParametrosTest, YenAmountsWithoutDecimalsAndExemptLineWithoutAmount) {
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const std::string conceptos =
      R"(<cfdi:Concepto ClaveProdServ="55101500" Cantidad="1" ClaveUnidad="H87" Descripcion="Libro" ValorUnitario="700" Importe="700" ObjetoImp="02"><cfdi:Impuestos><cfdi:Traslados>)"
      R"(<cfdi:Traslado Base="700" Impuesto="002" TipoFactor="Exento"/></cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>)"
      R"(<cfdi:Concepto ClaveProdServ="81111500" Cantidad="1" ClaveUnidad="E48" Descripcion="Servicio" ValorUnitario="3300" Importe="3300" ObjetoImp="02"><cfdi:Impuestos><cfdi:Traslados>)"
      R"(<cfdi:Traslado Base="3300" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.000000" Importe="0"/></cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>)";
  const std::string texto = Impreso(Documento(
      {{"Moneda", "JPY"},
       {"SubTotal", "4000"},
       {"Total", "4000"},
       {"Conceptos", conceptos},
       {"Traslados",
        R"(<cfdi:Traslado Base="3300" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.000000" Importe="0"/>)"}}));
  EXPECT_EQ(P("TotalTxt"), "(CUATRO MIL YENES JPY)");
  EXPECT_EQ(P("Total"), "4,000");
  EXPECT_NE(texto.find("$4,000 JPY"), std::string::npos) << texto;
  EXPECT_NE(texto.find("3,300 · 0"), std::string::npos) << texto;  // 0 %: base and amount
  for (const char* con_centavos : {"700.00", "3,300.00", "4,000.00", "0.00 "}) {
    EXPECT_EQ(texto.find(con_centavos), std::string::npos) << con_centavos << "\n" << texto;
  }
  EXPECT_EQ(texto.find("700 ·"), std::string::npos) << texto;  // exempt: no amount
  EXPECT_NE(texto.find("IVA Exento"), std::string::npos) << texto;
  Crea(Documento({{"Moneda", "EUR"}, {"Total", "1000.5"}}));
  EXPECT_EQ(P("TotalTxt"), "(UN MIL EUROS 50/100 EUR)");
}

// A line's discount prints on its line, besides the totals.
TEST_F(ParametrosTest, LineDiscountOnItsLine) {
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const std::string texto = Impreso(Documento(
      {{"Descuento", "30.00"},
       {"Conceptos",
        R"(<cfdi:Concepto ClaveProdServ="80111600" Cantidad="2" ClaveUnidad="E48" Descripcion="Consultoría" ValorUnitario="65" Importe="130.00" Descuento="30.00" ObjetoImp="02"><cfdi:Impuestos><cfdi:Traslados>)"
        R"(<cfdi:Traslado Base="100.00" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="16.00"/></cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>)"}}));
  EXPECT_NE(texto.find("Desc. -30.00"), std::string::npos) << texto;
}

// The address line keeps what it has: a foreign customer without colonia
// keeps city, state and country; the issuer's line is built the same way.
TEST_F(ParametrosTest, AddressWithoutColoniaKeepsCityStateAndCountry) {
  AbreBase();
  const int64_t id = Factura("Pendiente de pago");
  bd_->Execute(
      "UPDATE facturas SET coloniacliente = NULL, localidadcliente = 'HOUSTON',"
      " delcliente = 'HARRIS', estadocliente = 'TEXAS' WHERE idfactura = 7");
  bd_->Execute("UPDATE clientes SET pais = 'ESTADOS UNIDOS' WHERE idcliente = 1");
  Crea(Documento({}), id);
  EXPECT_EQ(P("ReceptorLugar"), "HOUSTON, HARRIS, TEXAS, ESTADOS UNIDOS");
  // Stored with the default country before it followed the residence: the
  // document's residence names it.
  bd_->Execute("UPDATE clientes SET pais = 'México' WHERE idcliente = 1");
  Crea(
      Documento(
          {{"Receptor",
            R"(<cfdi:Receptor Rfc="XEXX010101000" Nombre="ACME INC" DomicilioFiscalReceptor="42501" ResidenciaFiscal="USA" NumRegIdTrib="123456789" RegimenFiscalReceptor="616" UsoCFDI="S01"/>)"}}),
      id);
  EXPECT_EQ(P("ReceptorLugar"), "HOUSTON, HARRIS, TEXAS, Estados Unidos");
  bd_->Execute(
      "UPDATE facturas SET coloniacliente = 'DEL VALLE', localidadcliente = NULL,"
      " delcliente = 'REYNOSA', estadocliente = 'TAMAULIPAS' WHERE idfactura = 7");
  bd_->Execute("UPDATE clientes SET pais = 'México' WHERE idcliente = 1");
  Crea(Documento({}), id);
  EXPECT_EQ(P("ReceptorLugar"), "Col. DEL VALLE, REYNOSA, TAMAULIPAS");
  EXPECT_FALSE(P("EmisorLugar")->empty());
}

// A document cancelled because another replaced it (reason 01) names the
// replacing CFDI with our folio; one cancelled for another reason does not.
// A related document of ours prints its folio beside its UUID.
TEST_F(ParametrosTest, CancelledByReplacementNamesTheReplacingDocument) {
  const std::string sustituta = "ABCDEF01-2345-4678-9ABC-DEF012345678";
  AbreBase();
  const int64_t id = Factura("Pendiente de pago");
  bd_->Execute(
      "UPDATE facturas SET tipofactura = 'Cliente', serie = 'A', numfactura = 17 WHERE idfactura "
      "= 7");
  bd_->Execute(
      "INSERT INTO facturas (idfactura, idempresa, idcliente, fechafactura, tipofactura, serie,"
      " numfactura, uuid) VALUES (8, 1, 1, '2024-03-06 10:00:00', 'Cliente', 'A', 18, :uuid)",
      {{"uuid", sustituta}});
  bd_->Execute(
      "INSERT INTO facturas_cancelacion (idfactura, estado, motivo, uuidsustitucion,"
      " fechacancelacion) VALUES (7, 'cancelada', '01', :uuid, '2024-03-06 09:15:02')",
      {{"uuid", util::ToLowerAscii(sustituta)}});
  Crea(Documento({}), id);
  EXPECT_EQ(P("SustituidaPor"), sustituta + " (folio A18)");  // as the SAT writes it
  bd_->Execute("UPDATE facturas_cancelacion SET motivo = '02', uuidsustitucion = NULL");
  Crea(Documento({}), id);
  EXPECT_EQ(P("SustituidaPor"), std::nullopt);
  bd_->Execute("UPDATE facturas_cancelacion SET motivo = '01', uuidsustitucion = :uuid",
               {{"uuid", sustituta}});
  Crea(Documento({{"Relacionados",
                   R"(<cfdi:CfdiRelacionados TipoRelacion="04"><cfdi:CfdiRelacionado UUID=")" +
                       sustituta + R"("/></cfdi:CfdiRelacionados>)"}}),
       id);
  EXPECT_EQ(P("CFDIRel"), sustituta + " (folio A18)");
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const std::string texto = SinBlancos(Impreso(Documento({}), id));
  EXPECT_NE(
      texto.find(SinBlancos("CANCELADA Y SUSTITUIDA POR EL CFDI " + sustituta + " (folio A18)")),
      std::string::npos)
      << texto;
}

// Ten lines print on one sheet; with more, the stamp moves to the next
// sheet whole: its cadena never starts a sheet alone.
TEST_F(ParametrosTest, StampStaysTogetherAndTenLinesFitOneSheet) {
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  Impreso(Documento({{"Total", "1160.00"}, {"SubTotal", "1000.00"}}, 10));
  EXPECT_EQ(Paginas(carpeta_ / "f.pdf"), 1);
  for (int lineas = 11; lineas <= 24; ++lineas) {
    SCOPED_TRACE(lineas);
    Impreso(Documento({}, lineas));
    const int hojas = Paginas(carpeta_ / "f.pdf");
    const std::string ultima = TextoPdf(
        carpeta_ / "f.pdf", "-f " + std::to_string(hojas) + " -l " + std::to_string(hojas));
    ASSERT_NE(ultima.find("CADENA ORIGINAL"), std::string::npos);
    EXPECT_NE(ultima.find("TIMBRE FISCAL DIGITAL"), std::string::npos) << ultima;
  }
}

}  // namespace
}  // namespace zorbel::printing
