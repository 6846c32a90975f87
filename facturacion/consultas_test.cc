// The master-data lookups against a scripted database: what is sent (values
// bound, never pasted), what is read and the three read modes.
#include "facturacion/consultas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "facturacion/bd_falsa.h"
#include "facturacion/clave_guardada.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;
using util::Currency;

using Columnas = std::map<std::string, std::optional<std::string>>;

// Adds the columns in the map's key order, passing each optional through as it is, so a nullopt
// column reaches the row as a null and the tests can drive the readers' null paths.
db::Row FilaDe(const Columnas& cols) {
  db::Row r;
  for (const auto& [k, v] : cols) r.Add(k, v);
  return r;
}

// A complete company row for the success path. The four-digit codigopostal lets the test see the
// leading zero restored. clavecsd and cvelocalidad are null while numinterior, email and
// cvecolonia are empty, so both kinds of blank get read.
Columnas Empresa() {
  return {{"idempresa", "1"},
          {"razonsocial", "ESCUELA KEMPER URGATE"},
          {"nombrecorto", "EKU"},
          {"rfcempresa", "EKU9003173C9"},
          {"calle", "Reforma"},
          {"numexterior", "1"},
          {"numinterior", ""},
          {"colonia", "Centro"},
          {"codigopostal", "6600"},
          {"localidad", "CDMX"},
          {"estado", "CDMX"},
          {"pais", "México"},
          {"email", ""},
          {"idcatregimenfiscal", "7"},
          {"cveregimen", "601"},
          {"nomregimen", "General de Ley"},
          {"tipopersona", "Moral"},
          {"nomarchivocsd", "CSD_EKU.cer"},
          {"clavecsd", std::nullopt},
          {"cveestado", "DIF"},
          {"cvemunicipio", "015"},
          {"cvelocalidad", std::nullopt},
          {"cvecolonia", ""}};
}

// Every column of the series view starts null and only a handful get values, which shows the nulls
// CargarEmpresa tolerates: for example, a null numaprobacion reads as "0".
Columnas Folio() {
  Columnas c;
  for (const char* k : {"idempresafolio",
                        "tipocomprobante",
                        "numaprobacion",
                        "ejercicioaprobacion",
                        "folioinicial",
                        "foliofinal",
                        "serie",
                        "fecha",
                        "nomarchivorave",
                        "nomarchivocbb",
                        "fechainicio",
                        "fechafinal",
                        "version",
                        "addenda",
                        "usuariofel",
                        "passfel",
                        "nomcedula",
                        "idpac",
                        "nompac",
                        "numpac",
                        "numautpac",
                        "userid",
                        "userpass",
                        "aplicacion",
                        "urltimbrado",
                        "urltimbradoresp",
                        "ruta",
                        "idregimen",
                        "tiporegimenisr",
                        "claveempresa",
                        "idsucursal",
                        "esprueba",
                        "idcatregimenfiscal",
                        "cveregimen",
                        "descripcion",
                        "estimulofrontera"}) {
    c[k] = std::nullopt;
  }
  c["idempresafolio"] = "3";
  c["cveregimen"] = "601";
  // Empty rather than null, because the failure cases show that a null nomarchivocbb stops
  // CargarEmpresa.
  c["nomarchivocbb"] = "";
  c["serie"] = "A";
  c["idpac"] = "2";
  c["nompac"] = "  ";
  c["userid"] = "usuario";
  c["urltimbrado"] = "http://127.0.0.1:8081/timbrado";
  // An empty path makes the invoices folder default to FAC under CarpetaPrograma, and the loader
  // also creates that folder.
  c["ruta"] = "";
  return c;
}

// Each test gets its own temporary program folder, so the folders the code creates can be checked
// and are removed in TearDown. Each test also gets a scripted database whose Responder pairs a
// fragment of query text with the row to return. Queries that were never scripted find no row.
class ConsultasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // A random suffix keeps concurrent runs from sharing, or deleting, each other's folder.
    carpeta_ = fs::temp_directory_path() / ("zorbel_consultas_" + std::to_string(rd()));
    fs::create_directories(carpeta_);
    // The trailing separator matters, because the expected invoices path is this folder joined
    // with FAC.
    c_.estado.constantes.CarpetaPrograma = carpeta_.string() + "/";
  }
  void TearDown() override { fs::remove_all(carpeta_); }

  fs::path carpeta_;
  Corrida c_;
  BdFalsa bd_;
};

TEST_F(ConsultasTest, CargarEmpresaReadsCompanyAndActiveSeries) {
  bd_.Responder("FROM vista_empresas_datos_completos", FilaDe(Empresa()));
  bd_.Responder("FROM vista_empresas_folios", FilaDe(Folio()));
  // An empty decryption key, together with a null clavecsd, leaves the stored password empty.
  CargarEmpresa(bd_, "", c_.estado);
  const auto& s = c_.estado;
  EXPECT_EQ(s.empresa.IDEmpresa, 1);
  EXPECT_EQ(s.empresa.RFCEmpresa, "EKU9003173C9");
  EXPECT_EQ(s.empresa.IDCatRegimenFiscal, 7);
  EXPECT_EQ(s.empresa.CveRegimenEmpresa, "601");
  // The address keys an export carries; a null one reads empty.
  EXPECT_EQ(s.empresa.CveEstado, "DIF");
  EXPECT_EQ(s.empresa.CveMunicipio, "015");
  EXPECT_EQ(s.empresa.CveLocalidad, "");
  EXPECT_EQ(s.empresa.LugarExpedicion, "06600");  // the lost leading zero is put back
  // The key file name is the certificate's file name with its extension replaced by .key.
  EXPECT_EQ(s.empresa.NomArchivoLlave, "CSD_EKU.key");
  EXPECT_EQ(s.empresa.ClaveLlaveGuardada, "");
  EXPECT_EQ(s.folio.IDEmpresaFolio, 3);
  EXPECT_EQ(s.folio.Serie, "A");
  // A blank nompac reads as FEL, and the null numaprobacion reads as 0.
  EXPECT_EQ(s.folio.NomPac, "FEL");
  EXPECT_EQ(s.folio.NumAprobacion, "0");
  EXPECT_EQ(s.folio.IDPac, 2);
  EXPECT_EQ(s.folio.RutaFacturas, (carpeta_ / "FAC").string());
  EXPECT_TRUE(fs::is_directory(carpeta_ / "FAC"));

  // There is exactly one series query and it is ordered by serie. The company id comes from the
  // company row, and the voucher name and version are bound as parameters instead of being written
  // into the text.
  auto q = bd_.Consultas("vista_empresas_folios");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NE(q[0].texto.find("ORDER BY serie"), std::string::npos);
  EXPECT_EQ(std::get<int64_t>(q[0].Param("idempresa")), 1);
  EXPECT_EQ(std::get<std::string>(q[0].Param("nomcomprobante")), "Factura CFD");
  EXPECT_EQ(std::get<std::string>(q[0].Param("version")), "4.0");
}

// Covers the other branches. A certificate name without an extension still gets .key, and a stored
// password with surrounding blanks is trimmed and decrypted with the given key. A non-blank
// provider name is kept, and an explicit path is created as given.
TEST_F(ConsultasTest, CargarEmpresaKeyFileNameAndStoredPassword) {
  Columnas e = Empresa();
  e["nomarchivocsd"] = "sin_extension";
  // Encrypted with the same key that CargarEmpresa receives below, so the round trip must give
  // back the plain text.
  e["clavecsd"] = "  " + CifrarClave("12345678a", "0123456789") + " ";
  bd_.Responder("FROM vista_empresas_datos_completos", FilaDe(e));
  Columnas f = Folio();
  f["nompac"] = "Facturación Moderna";
  f["ruta"] = (carpeta_ / "facturas").string();
  f["nomarchivorave"] = "CFDI40.rav";
  bd_.Responder("FROM vista_empresas_folios", FilaDe(f));
  CargarEmpresa(bd_, "0123456789", c_.estado);
  EXPECT_EQ(c_.estado.empresa.NomArchivoLlave, "sin_extension.key");
  EXPECT_EQ(c_.estado.empresa.ClaveLlaveGuardada, "12345678a");
  EXPECT_EQ(c_.estado.folio.NomPac, "Facturación Moderna");
  EXPECT_EQ(c_.estado.folio.NomArchivoRave, "CFDI40.rav");
  EXPECT_TRUE(fs::is_directory(carpeta_ / "facturas"));
}

// Each case runs against its own scripted database and a copy of the state, so one case cannot
// leave data behind for the next. Each expected text is a fragment of the message; for nulls it
// names the column and the view.
TEST_F(ConsultasTest, CargarEmpresaFailsClearlyOnMissingRowsNullsAndShortPassword) {
  struct Caso {
    const char* nombre;
    std::optional<Columnas> empresa, folio;
    const char* en_mensaje;
  };
  Columnas sin_rfc = Empresa();
  sin_rfc["rfcempresa"] = std::nullopt;
  Columnas sin_estado = Empresa();
  sin_estado["estado"] = std::nullopt;
  Columnas clave_corta = Empresa();
  clave_corta["clavecsd"] = "AAA=";  // two bytes
  Columnas folio_sin_cbb = Folio();
  folio_sin_cbb["nomarchivocbb"] = std::nullopt;
  Caso casos[] = {
      {"sin empresa", std::nullopt, Folio(), "No hay ninguna empresa"},
      {"sin serie", Empresa(), std::nullopt, "No hay una serie de folios activa"},
      {"rfc nulo", sin_rfc, Folio(), "rfcempresa en vista_empresas_datos_completos"},
      {"estado nulo", sin_estado, Folio(), "estado en vista_empresas_datos_completos"},
      {"cbb nulo", Empresa(), folio_sin_cbb, "nomarchivocbb en vista_empresas_folios"},
      {"clave corta", clave_corta, Folio(), "menos de 4 bytes"},
  };
  for (const auto& k : casos) {
    BdFalsa bd;
    bd.Responder("FROM vista_empresas_datos_completos",
                 k.empresa ? std::optional<db::Row>(FilaDe(*k.empresa)) : std::nullopt);
    bd.Responder("FROM vista_empresas_folios",
                 k.folio ? std::optional<db::Row>(FilaDe(*k.folio)) : std::nullopt);
    RunState s = c_.estado;
    try {
      CargarEmpresa(bd, "0123456789", s);
      // ADD_FAILURE instead of FAIL, so the remaining cases still run.
      ADD_FAILURE() << k.nombre << ": no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(k.en_mensaje), std::string::npos)
          << k.nombre << ": " << e.what();
    }
  }
}

// Loads every catalog in one call: the next invoice number within series A, the IVA rate of the
// given year, the payment, use, export and tax-object entries, and the IVA account.
TEST_F(ConsultasTest, CargarCatalogosCountsWithinTheSeries) {
  c_.estado.empresa.IDEmpresa = 1;
  c_.estado.folio.Serie = "A";
  c_.estado.folio.IDEmpresaFolio = 7;
  // The next-number query is matched by its AS siguiente alias, and its value becomes
  // numero_factura as text.
  bd_.Responder("AS siguiente", Fila({{"siguiente", "42"}}));
  bd_.Responder("vista_porcentajes_anuales", Fila({{"porcentaje", "16"}}));
  bd_.Responder("vista_cat_metodopago", Fila({{"idcatmetodopago", "1"},
                                              {"cvemetodopago", "PUE"},
                                              {"descripcion", "Pago en una sola exhibición"}}));
  // No payment-form row is scripted. The test expects ID 0 and the earlier "viejo" key cleared, so
  // a miss overwrites the fields instead of keeping them.
  bd_.Responder("vista_cat_formapago", std::nullopt);
  bd_.Responder("vista_cat_usocfdi",
                Fila({{"idcatusocfdi", "3"}, {"cveusocfdi", "G03"}, {"descripcion", "Gastos"}}));
  // A row with every column null reads as ID 0, the same as a miss.
  bd_.Responder("vista_cat_exportacion", Fila({{"idcatexportacion", std::nullopt},
                                               {"cveexportacion", std::nullopt},
                                               {"descripcion", std::nullopt}}));
  bd_.Responder("vista_cat_objetoimp", Fila({{"idcatobjetoimp", "2"},
                                             {"numobjetoimp", "2"},
                                             {"cveobjetoimp", "02"},
                                             {"nomobjetoimp", "Sí objeto de impuesto"}}));
  bd_.Responder("vista_cuentas_contables", Fila({{"idcuentacontable", "40"}}));
  c_.estado.catalogos.CveFormaPago = "viejo";
  CargarCatalogos(bd_, c_, 2026);

  const auto& k = c_.estado.catalogos;
  EXPECT_EQ(c_.numero_factura, "42");
  auto f = bd_.Consultas("AS siguiente").at(0);
  EXPECT_EQ(std::get<std::string>(f.Param("serie")), "A");
  EXPECT_EQ(std::get<int64_t>(f.Param("idempresafolio")), 7);
  EXPECT_EQ(std::get<std::string>(f.Param("tipofactura")), "Cliente");
  EXPECT_EQ(k.PorcentajeIVA, Currency::FromInt(16));
  EXPECT_EQ(std::get<int64_t>(bd_.Consultas("porcentajes").at(0).Param("ejercicio")), 2026);
  EXPECT_EQ(k.IDCatMetodoPago, 1);
  EXPECT_EQ(k.DescMetodoPago, "Pago en una sola exhibición");
  EXPECT_EQ(k.IDCatFormaPago, 0);  // not found
  EXPECT_EQ(k.CveFormaPago, "");
  EXPECT_EQ(k.IDCatUsoCFDI, 3);
  EXPECT_EQ(k.CveUsoCFDI, "G03");
  EXPECT_EQ(k.IDCatExportacion, 0);  // null key
  EXPECT_EQ(k.CveObjetoImp, "02");
  // No query was scripted for the voucher type, yet the key comes out as I.
  EXPECT_EQ(k.ClaveTipoDeComprobante, "I");
  EXPECT_EQ(k.IDCuentaIVA, 40);
  auto iva = bd_.Consultas("vista_cuentas_contables").at(0);
  EXPECT_EQ(std::get<std::string>(iva.Param("mayor")), "IVA POR COBRAR");
  EXPECT_EQ(std::get<std::string>(iva.Param("cuenta")), "16");
  // Each catalog key the loader looks up must appear bound as a clave parameter in some recorded
  // event.
  for (const char* clave : {"PUE", "03", "G03", "01", "02"}) {
    bool enviada = false;
    for (const auto& e : bd_.eventos) {
      auto v = e.Param("clave");
      if (auto* t = std::get_if<std::string>(&v); t && *t == clave) enviada = true;
    }
    EXPECT_TRUE(enviada) << clave;
  }
}

// With nothing scripted, the loader falls back: invoice number 1, an IVA rate of -1 for a year
// without a rate, and no IVA account.
TEST_F(ConsultasTest, NoInvoicesNoRateGiveOneAndMinusOne) {
  CargarCatalogos(bd_, c_, 2026);
  EXPECT_EQ(c_.numero_factura, "1");
  EXPECT_EQ(c_.estado.catalogos.PorcentajeIVA, Currency::FromInt(-1));
  EXPECT_EQ(c_.estado.catalogos.IDCuentaIVA, 0);
}

// A null, negative or zero last number reads as 0, and only a positive one is returned. A fresh
// database for each value keeps the scripted rows apart.
TEST_F(ConsultasTest, UltimoNumeroFacturaIgnoresNullAndNonPositive) {
  for (auto [valor, esperado] : {std::pair<std::optional<std::string>, int32_t>{std::nullopt, 0},
                                 {"-3", 0},
                                 {"0", 0},
                                 {"7", 7}}) {
    BdFalsa bd;
    bd.Responder("FROM facturas", Fila({{"numfactura", valor}}));
    EXPECT_EQ(UltimoNumeroFactura(bd, c_.estado, ""), esperado);
  }
}

// The rate keeps its decimals (15.5), and its query orders by ejercicio descending. The currency
// symbol is looked up by the bound name, and a currency with no row gives an empty symbol.
TEST_F(ConsultasTest, PorcentajeAnualAndSimboloMoneda) {
  bd_.Responder("vista_porcentajes_anuales", Fila({{"porcentaje", "15.5"}}));
  bd_.Responder("vista_monedas", Fila({{"simbolo", "M.N."}}));
  EXPECT_EQ(PorcentajeAnual(bd_, "IVA", 2020), Currency::FromDouble(15.5));
  EXPECT_NE(bd_.eventos.back().texto.find("ORDER BY ejercicio DESC"), std::string::npos);
  EXPECT_EQ(SimboloMoneda(bd_, "Pesos"), "M.N.");
  EXPECT_EQ(std::get<std::string>(bd_.eventos.back().Param("tipomoneda")), "Pesos");
  BdFalsa vacia;
  EXPECT_EQ(SimboloMoneda(vacia, "Dólares"), "");
}

// No balance row means false and IDEmpresaTimbre 0, while a row sets both the id and the balance.
// A null saldo throws DbError instead of counting as zero.
TEST_F(ConsultasTest, HaySaldoTimbres) {
  RunState& s = c_.estado;
  EXPECT_FALSE(HaySaldoTimbres(bd_, s));
  EXPECT_EQ(s.timbres.IDEmpresaTimbre, 0);
  BdFalsa con;
  con.Responder("vista_empresas_timbres", Fila({{"idempresatimbre", "4"}, {"saldo", "100"}}));
  EXPECT_TRUE(HaySaldoTimbres(con, s));
  EXPECT_EQ(s.timbres.IDEmpresaTimbre, 4);
  EXPECT_EQ(s.timbres.SaldoTimbres, 100);
  BdFalsa nula;
  nula.Responder("vista_empresas_timbres",
                 Fila({{"idempresatimbre", "4"}, {"saldo", std::nullopt}}));
  EXPECT_THROW(HaySaldoTimbres(nula, s), db::DbError);
}

// The RFC carries a leading blank, a quote, a semicolon and a double dash, characters that would
// change a query if pasted into its text. The four-digit postal code tests the zero padding, and
// the nullable CFDI columns are all null.
Columnas Cliente() {
  return {{"idcliente", "12"},
          {"numcliente", "34"},
          {"rfc", " O'X;--ABC123"},
          {"nomcliente", "Cliente O'Xóchitl"},
          {"codigopostalstr", "1234"},
          {"tipopersona", "Moral"},
          {"idcuentacontable", "30"},
          {"idcuentafluctuacion", "0"},
          {"cveregimen", "601"},
          {"idregimen", "7"},
          {"domicilio", "Calle"},
          {"numexterior", "1"},
          {"numinterior", ""},
          {"colonia", "Centro"},
          {"codigopostal", "1234"},
          {"localidad", "CDMX"},
          {"delegacion", ""},
          {"estado", "CDMX"},
          {"pais", "México"},
          {"usocfdi", std::nullopt},
          {"formapago", std::nullopt},
          {"metodopago", std::nullopt},
          {"residenciafiscal", std::nullopt},
          {"numregidtrib", std::nullopt}};
}

// The search text is trimmed and bound as a parameter, and the SQL text must not contain it. The
// client fields then take the stored row as it is, so RFCCliente keeps its leading blank while the
// rfc-table lookup uses the trimmed search text.
TEST_F(ConsultasTest, BuscarClienteBindsTheRfcLiterallyAndKeepsTheStoredOne) {
  bd_.Responder("vista_clientes_datos_completos", FilaDe(Cliente()));
  bd_.Responder("FROM rfc", Fila({{"idrfc", "3"}}));
  BuscarCliente(bd_, c_, "  O'X;--ABC123 ");
  const auto& k = c_.estado.cliente;
  auto q = bd_.Consultas("vista_clientes_datos_completos").at(0);
  EXPECT_EQ(std::get<std::string>(q.Param("rfc")), "O'X;--ABC123");
  EXPECT_EQ(q.texto.find("O'X"), std::string::npos);
  EXPECT_EQ(k.IDCliente, 12);
  EXPECT_EQ(k.NumCliente, "34");
  EXPECT_EQ(k.RFCCliente, " O'X;--ABC123");  // the stored text with its leading blank
  // CodigoPostalCliente is padded to five digits, while CPCliente keeps the plain number.
  EXPECT_EQ(k.CodigoPostalCliente, "01234");
  EXPECT_EQ(k.CPCliente, 1234);
  EXPECT_EQ(k.IDRegimenCliente, 7);
  // With usocfdi null, the use key comes out as G03.
  EXPECT_EQ(c_.estado.catalogos.CveUsoCFDI, "G03");
  EXPECT_EQ(k.IDRFC, 3);
  EXPECT_EQ(std::get<std::string>(bd_.Consultas("FROM rfc").at(0).Param("rfc")), "O'X;--ABC123");
  EXPECT_EQ(c_.estado.cliente.NomCliente, "Cliente O'Xóchitl");
}

// Without a client row, IDCliente and IDRFC stay 0 and the RFCCliente set earlier, trailing blank
// included, is left untouched. The rfc table is still queried with the search text.
TEST_F(ConsultasTest, BuscarClienteNotFoundKeepsTheFields) {
  c_.estado.cliente.RFCCliente = "XAXX010101000 ";
  BuscarCliente(bd_, c_, "XAXX010101000");
  EXPECT_EQ(c_.estado.cliente.IDCliente, 0);
  EXPECT_EQ(c_.estado.cliente.RFCCliente, "XAXX010101000 ");
  EXPECT_EQ(c_.estado.cliente.IDRFC, 0);
  EXPECT_EQ(std::get<std::string>(bd_.Consultas("FROM rfc").at(0).Param("rfc")), "XAXX010101000");
}

// A null delegacion throws DbError, and the message names both the column and the view and ends
// with a space.
TEST_F(ConsultasTest, BuscarClienteNullInStrictColumnNamesIt) {
  Columnas c = Cliente();
  c["delegacion"] = std::nullopt;
  bd_.Responder("vista_clientes_datos_completos", FilaDe(c));
  try {
    BuscarCliente(bd_, c_, "X");
    FAIL() << "no error";
  } catch (const db::DbError& e) {
    EXPECT_STREQ(e.what(),
                 "Falta el valor de la columna delegacion en vista_clientes_datos_completos. ");
  }
}

// The product key is trimmed and bound as clave. The product's own account is 0, so IDCuentaVentas
// comes from the account lookup bound with mayor VENTAS.
TEST_F(ConsultasTest, BuscarProductoWithOwnAccountAndWithout) {
  bd_.Responder("vista_productos_datos_completos", Fila({{"idproducto", "8"},
                                                         {"numproducto", "8"},
                                                         {"claveproducto", "O'X"},
                                                         {"descripcion", "Producto O'X"},
                                                         {"idcatalogoprodserv", "5"},
                                                         {"claveprodserv", "01010101"},
                                                         {"descprodserv", "x"},
                                                         {"idcatclaveunidad", "6"},
                                                         {"claveunidad", "H87"},
                                                         {"nomunidad", "Pieza"},
                                                         {"idcuentacontable", "0"},
                                                         {"objetoimp", std::nullopt},
                                                         {"tasaiva", std::nullopt},
                                                         {"ivaexento", std::nullopt},
                                                         {"tasaieps", std::nullopt},
                                                         {"tasaretiva", std::nullopt},
                                                         {"tasaretisr", std::nullopt},
                                                         {"colegiatura", std::nullopt},
                                                         {"fraccionarancelaria", std::nullopt},
                                                         {"unidadaduana", std::nullopt},
                                                         {"factoraduana", std::nullopt}}));
  bd_.Responder("vista_cuentas_contables", Fila({{"idcuentacontable", "50"}}));
  EXPECT_TRUE(BuscarProducto(bd_, c_, " O'X "));
  const auto& p = c_.estado.producto;
  EXPECT_EQ(std::get<std::string>(bd_.Consultas("vista_productos").at(0).Param("clave")), "O'X");
  EXPECT_EQ(p.IDProducto, 8);
  EXPECT_EQ(p.ClaveUnidad, "H87");
  EXPECT_EQ(p.IDCuentaVentas, 50);  // the general sales account
  EXPECT_EQ(c_.estado.producto.Descripcion, "Producto O'X");
  EXPECT_EQ(std::get<std::string>(bd_.Consultas("vista_cuentas").at(0).Param("mayor")), "VENTAS");
}

// A missing product still returns true. The product fields are cleared, so the old Descripcion
// becomes empty, and the sales account is still looked up.
TEST_F(ConsultasTest, BuscarProductoNotFoundStillGetsTheSalesAccount) {
  bd_.Responder("vista_cuentas_contables", Fila({{"idcuentacontable", "50"}}));
  c_.estado.producto.Descripcion = "anterior";
  EXPECT_TRUE(BuscarProducto(bd_, c_, "NOEXISTE"));
  EXPECT_EQ(c_.estado.producto.IDProducto, 0);
  EXPECT_EQ(c_.estado.producto.Descripcion, "");
  EXPECT_EQ(c_.estado.producto.IDCuentaVentas, 50);
}

}  // namespace
}  // namespace zorbel::facturacion
