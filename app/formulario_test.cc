#include "app/formulario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "app/dobles_prueba.h"
#include "util/file.h"

namespace zorbel::app {
namespace {

namespace fs = std::filesystem;

// Records every step in order; a step named in `falla` fails, one named in
// `lanza` throws.
class FakeEtapas : public Etapas {
 public:
  std::vector<std::string> llamadas;
  std::set<std::string> falla, lanza;
  std::string ruta;

  bool Paso(const std::string& nombre) {
    llamadas.push_back(nombre);
    if (lanza.count(nombre)) throw std::runtime_error("falla de " + nombre);
    return !falla.count(nombre);
  }

  void CargarEmpresa(Corrida& c) override {
    Paso("CargarEmpresa");
    c.estado.empresa.CveRegimenEmpresa = "601";
    c.estado.folio.RutaFacturas = ruta;
    c.estado.folio.Serie = "A";
  }
  void CargarCatalogos(Corrida& c) override {
    Paso("CargarCatalogos");
    c.pantalla.edtNumFactura = "7";
  }
  void CargarCertificado(Corrida& c) override {
    c.estado.certificado.EsCSD = Paso("CargarCertificado");
  }
  void BuscarProducto(Corrida& c, const std::string& clave) override {
    Paso("BuscarProducto:" + clave);
    c.estado.producto.IDProducto = 5;
    c.estado.producto.Descripcion = "Producto " + clave;
  }
  void BuscarCliente(Corrida&, const std::string& rfc) override { Paso("BuscarCliente:" + rfc); }
  bool HaySaldoTimbres(Corrida& c) override {
    c.estado.timbres.IDEmpresaTimbre = 1;
    return Paso("HaySaldoTimbres");
  }
  void CalcularTotales(Corrida&) override { Paso("CalcularTotales"); }
  bool ValidarRFC(Corrida& c, const std::string&, const std::string&) override {
    bool ok = Paso("ValidarRFC");
    if (!ok) c.estado.Agregar("RFC mal formado. ");
    return ok;
  }
  bool ValidarEncabezado(Corrida& c) override {
    c.estado.factura.NumFactura = 7;
    bool ok = Paso("ValidarEncabezado");
    if (ok)
      c.estado.factura.Folio = "A7";
    else
      c.estado.Agregar("Encabezado incompleto. ");
    return ok;
  }
  int32_t AltaFacturaMaestro(Corrida&) override { return Paso("AltaFacturaMaestro") ? 41 : -128; }
  int32_t SiguienteMovimiento(Corrida&) override { return Paso("SiguienteMovimiento") ? 9 : 0; }
  int32_t AltaCargoCliente(Corrida&) override { return Paso("AltaCargoCliente") ? 1 : -5; }
  bool GuardarDetalles(Corrida& c) override {
    bool ok = Paso("GuardarDetalles");
    if (!ok) c.estado.Agregar("Línea 2 sin producto. ");
    return ok;
  }
  bool EmitirCFDI(Corrida& c) override {
    bool ok = Paso("EmitirCFDI");
    if (!ok) c.estado.Agregar("El PAC rechazó el documento. ");
    return ok;
  }
  int32_t AltaFacturaTimbrado(Corrida&) override { return Paso("AltaFacturaTimbrado") ? 1 : 0; }
  void EliminarFacturaError(Corrida&) override { Paso("EliminarFacturaError"); }
  void GenerarPDF(Corrida&) override { Paso("GenerarPDF"); }
};

class FormularioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zorbel-form-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    etapas.ruta = dir.string();
  }
  void TearDown() override { fs::remove_all(dir); }

  Desenlace Correr(const std::string& argumento) {
    TfrmZORBEL form(etapas, prompt, clock);
    form.FormCreate(c, "/opt/zorbel");
    return form.FormShow(c, argumento);
  }

  fs::path dir;
  FakeEtapas etapas;
  PromptGrabado prompt;
  util::FixedClock clock{util::DateTime{2026, 12, 12, 10, 30, 0}};
  Corrida c;
};

const std::vector<std::string> kHastaGuardar = {
    "CargarEmpresa",   "CargarCatalogos", "CargarCertificado", "BuscarProducto:A1",
    "BuscarCliente:R", "CalcularTotales", "HaySaldoTimbres",   "ValidarRFC"};

std::vector<std::string> Mas(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(FormularioTest, SuccessfulRunWalksEveryStepInOrder) {
  EXPECT_EQ(Correr("R/A1;2;150.5"), Desenlace::emitida);
  EXPECT_EQ(etapas.llamadas,
            Mas(kHastaGuardar,
                {"ValidarEncabezado", "AltaFacturaMaestro", "SiguienteMovimiento",
                 "AltaCargoCliente", "GuardarDetalles", "EmitirCFDI", "AltaFacturaTimbrado",
                 "GenerarPDF", "CargarCatalogos", "CalcularTotales"}));
  EXPECT_EQ(c.pantalla.mmoError, "La factura: A7 se guardó correctamente. ");
  EXPECT_EQ(c.estado.contabilidad.NumMovimiento, 9);
  EXPECT_EQ(c.estado.contabilidad.NumPoliza, 7);
  EXPECT_EQ(c.estado.contabilidad.DescripcionPoliza, "Factura: 7");
  EXPECT_EQ(c.estado.contabilidad.Ejercicio, 2026);
  EXPECT_EQ(c.estado.contabilidad.Mes, 12);
  EXPECT_EQ(c.pantalla.grdProductos.RowCount(), 2);  // screen cleared
  EXPECT_FALSE(fs::exists(dir / "Fac_A7.txt"));
}

TEST_F(FormularioTest, EmptyArgumentLoadsAndSavesNothing) {
  EXPECT_EQ(Correr("  "), Desenlace::manual);
  EXPECT_EQ(etapas.llamadas,
            (std::vector<std::string>{"CargarEmpresa", "CargarCatalogos", "CargarCertificado"}));
  EXPECT_EQ(c.pantalla.dtpFecha, clock.Now());
}

TEST_F(FormularioTest, EachFailingSaveStepStopsThereAndIsUndone) {
  struct Caso {
    std::string paso;
    std::vector<std::string> despues;  // steps after the common prefix
    std::string mensaje;
  };
  const std::vector<std::string> alta = {"ValidarEncabezado", "AltaFacturaMaestro"};
  const Caso casos[] = {
      {"ValidarEncabezado",
       {"ValidarEncabezado", "EliminarFacturaError"},
       "Encabezado incompleto. "},
      {"AltaFacturaMaestro", Mas(alta, {"EliminarFacturaError"}), ""},
      {"AltaCargoCliente",
       Mas(alta, {"SiguienteMovimiento", "AltaCargoCliente", "EliminarFacturaError"}),
       "No se guardó el movimiento de cargo al cliente. "},
      {"GuardarDetalles",
       Mas(alta,
           {"SiguienteMovimiento", "AltaCargoCliente", "GuardarDetalles", "EliminarFacturaError"}),
       "Línea 2 sin producto.  Errores en el detalle de la factura. "},
      {"EmitirCFDI",
       Mas(alta, {"SiguienteMovimiento", "AltaCargoCliente", "GuardarDetalles", "EmitirCFDI",
                  "EliminarFacturaError"}),
       "El PAC rechazó el documento. "},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.paso);
    etapas.llamadas.clear();
    etapas.falla = {caso.paso};
    c = Corrida{};
    EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
    EXPECT_EQ(etapas.llamadas, Mas(kHastaGuardar, caso.despues));
    EXPECT_EQ(c.pantalla.mmoError, caso.mensaje);
    // The log is named after the folio composed so far ("Fac_.txt" when the
    // header check failed before composing it).
    fs::path log = dir / (caso.paso == "ValidarEncabezado" ? "Fac_.txt" : "Fac_A7.txt");
    auto text = util::ReadFile(log);
    ASSERT_TRUE(text.has_value()) << log;
    EXPECT_EQ(*text, caso.mensaje.empty() ? "" : caso.mensaje + "\r\n");
    fs::remove(log);
  }
}

TEST_F(FormularioTest, PreChecksAreAllEvaluatedAndWriteNoLog) {
  etapas.falla = {"HaySaldoTimbres"};
  etapas.ruta = (dir / "no-existe").string();
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_EQ(c.pantalla.mmoError,
            "Hay errores en los datos: No existe el directorio: " + etapas.ruta +
                ". El saldo de timbres que tenía para facturar ya se agotó. ");
  EXPECT_EQ(etapas.llamadas.back(), "HaySaldoTimbres");
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(FormularioTest, RfcAndCertificateChecksEndTheRunWithoutSaving) {
  etapas.falla = {"ValidarRFC"};
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_EQ(c.pantalla.mmoError, "RFC mal formado. ");
  EXPECT_EQ(etapas.llamadas.back(), "ValidarRFC");

  etapas.falla = {"CargarCertificado"};
  etapas.llamadas.clear();
  c = Corrida{};
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_EQ(c.pantalla.mmoError, " El certificado seleccionado no es válido, verifique. ");
  EXPECT_EQ(etapas.llamadas.back(), "ValidarRFC");
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(FormularioTest, ExceptionAfterTheHeaderUndoesItAndLogs) {
  etapas.lanza = {"GuardarDetalles"};
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_EQ(etapas.llamadas.back(), "EliminarFacturaError");
  EXPECT_EQ(c.pantalla.mmoError, "Error: falla de GuardarDetalles. ");
  EXPECT_TRUE(fs::exists(dir / "Fac_A7.txt"));
}

TEST_F(FormularioTest, StampingFailureKeepsRequestAndResponseBesideTheLog) {
  etapas.falla = {"EmitirCFDI"};
  c.estado.folio.UserPass = "secreta";
  c.pantalla.mmoPeticion = "<userPass>secreta</userPass>";
  c.pantalla.mmoRespuesta = "<fault/>";
  c.pantalla.btnGuardarErrorVisible = true;
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_TRUE(fs::exists(dir / "Fac_A7.txt"));
  EXPECT_EQ(util::ReadFile(dir / "A7 Peticion.txt"), "<userPass>********</userPass>\r\n");
  EXPECT_EQ(util::ReadFile(dir / "A7 Response.txt"), "<fault/>\r\n");
}

TEST_F(FormularioTest, ExceptionBeforeTheHeaderRemovesNothing) {
  etapas.lanza = {"CargarCatalogos"};
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_EQ(etapas.llamadas.back(), "CargarCatalogos");
}

TEST_F(FormularioTest, ProductsAreLookedUpWithTrailingBlanksRemoved) {
  Correr("R/ A1  ;1;1/B7;1;1");
  EXPECT_EQ(etapas.llamadas[3], "BuscarProducto: A1");
  EXPECT_EQ(etapas.llamadas[4], "BuscarProducto:B7");
}

TEST(GuardarErrorTest, MasksThePacPassword) {
  Corrida c;
  c.estado.folio.Serie = "A";
  c.estado.factura.NumFactura = 12;
  c.estado.folio.UserPass = "s3<cr&t";
  c.pantalla.mmoPeticion = "<UserPass>s3&lt;cr&amp;t</UserPass>\n<x>s3<cr&t</x>";
  c.pantalla.mmoRespuesta = "respuesta";
  auto dir = fs::temp_directory_path() / "zorbel-guardar-error";
  fs::create_directories(dir);
  ASSERT_TRUE(GuardarError(c, dir));
  auto peticion = util::ReadFile(dir / "A12 Peticion.txt");
  ASSERT_TRUE(peticion);
  EXPECT_EQ(peticion->find("s3"), std::string::npos) << *peticion;
  EXPECT_EQ(util::ReadFile(dir / "A12 Response.txt"), "respuesta\r\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::app
