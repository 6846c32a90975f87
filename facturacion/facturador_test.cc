/*
 * Tests the invoice run of Facturador against a scripted double of Etapas that records each step's
 * name, so each test can check the exact order of steps, the outcome, the final text and the
 * failure log left in a temporary folder. FakeEtapas fails or throws at the steps a test names and
 * moves the emission state the way the issuance does. FacturadorTest gives each test its own
 * folder, a fixed clock and one Corrida that a test resets between its cases. Because the clock
 * never moves, all failure logs of a test fall in the same second, so Bitacora reads the later
 * ones by their numbered suffix. The last tests call the log, command and request/response writers
 * directly.
 */
#include "facturacion/facturador.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "facturacion/dobles_prueba.h"
#include "util/file.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;

// Records every step in order; a step named in `falla` fails, one named in
// `lanza` throws. The issuance steps move the state as the real ones do.
class FakeEtapas : public Etapas {
 public:
  // Every step name in call order. Tests compare it whole or by prefix, so a new step call in
  // Facturador changes these expectations.
  std::vector<std::string> llamadas;
  // A name in `falla` makes its step report failure; a name in `lanza` makes it throw. The throw
  // is checked first, so a name in both throws.
  std::set<std::string> falla, lanza;
  // When not empty, the throw is a TrabajoInterrumpido carrying this text, which the run puts
  // ahead of the error; when empty, a plain runtime_error is thrown.
  std::string dicho;  // what a step that throws had said before
  std::string ruta;
  int numeros_ocupados = 0;  // AltaFacturaMaestro answers -128 this many times
  // The PAC's answer that EnviarAlPac reports. It defaults to timbrado, so a run issues unless a
  // test changes it.
  Envio envio = Envio::timbrado;

  // Records the name before deciding, so a step that fails or throws still shows in `llamadas`;
  // returns true unless the name is in `falla`.
  bool Paso(const std::string& nombre) {
    llamadas.push_back(nombre);
    if (lanza.count(nombre)) {
      const std::string error = "falla de " + nombre;
      if (dicho.empty()) throw std::runtime_error(error);
      throw TrabajoInterrumpido(dicho, error, std::make_exception_ptr(std::runtime_error(error)));
    }
    return !falla.count(nombre);
  }

  // Points the invoice folder at `ruta`, so failure logs and request/response files land in the
  // test's folder.
  void CargarEmpresa(Corrida& c) override {
    Paso("CargarEmpresa");
    c.estado.empresa.CveRegimenEmpresa = "601";
    c.estado.folio.RutaFacturas = ruta;
    c.estado.folio.Serie = "A";
  }
  // Sets the number again on each call, so each retry after a taken number reloads the same "7" in
  // this double.
  void CargarCatalogos(Corrida& c) override {
    Paso("CargarCatalogos");
    c.numero_factura = "7";
  }
  // The certificate counts as valid only when the step succeeds. Naming this step in `falla`
  // leaves EsCSD false, which the run reports as the certificate message after the other checks.
  void CargarCertificado(Corrida& c) override {
    c.estado.certificado.EsCSD = Paso("CargarCertificado");
  }
  // Every product gets IDProducto 5 and a description built from its key, so a test can tell which
  // lookup each line took its data from.
  void BuscarProducto(Corrida& c, const std::string& clave) override {
    Paso("BuscarProducto:" + clave);
    c.estado.producto.IDProducto = 5;
    c.estado.producto.Descripcion = "Producto " + clave;
  }
  void BuscarCliente(Corrida&, const std::string& rfc) override { Paso("BuscarCliente:" + rfc); }
  Resultado AplicarTerminos(Corrida&) override {
    return Si(Paso("AplicarTerminos"), "CFDI40105: forma de pago con PPD. ");
  }
  Resultado PrepararDocumento(Corrida&) override {
    return Si(Paso("PrepararDocumento"), "No se emitió el recibo de pago. ");
  }
  bool HaySaldoTimbres(Corrida& c) override {
    // As the database's: no package with a balance, none at all.
    const bool hay = Paso("HaySaldoTimbres");
    // The package id is 1 when there is a balance and 0 when there is none.
    c.estado.timbres.IDEmpresaTimbre = hay ? 1 : 0;
    return hay;
  }
  // The step's result: success, or `mensaje` with code `codigo`.
  static Resultado Si(bool ok, const char* mensaje, int32_t codigo = 0) {
    // An empty Resultado is success. A failure carries the message that the run copies into
    // texto_final.
    return ok ? Resultado{} : Resultado{codigo, mensaje};
  }
  Resultado CalcularTotales(Corrida&) override {
    Paso("CalcularTotales");
    return {};
  }
  Resultado ValidarRFC(Corrida&, const std::string&, const std::string&) override {
    return Si(Paso("ValidarRFC"), "RFC mal formado. ");
  }
  // NumFactura is set whatever the outcome, but Folio only on success. So a failure here logs
  // under an empty folio, while later failures log under "A7".
  Resultado ValidarEncabezado(Corrida& c) override {
    c.estado.factura.NumFactura = 7;
    bool ok = Paso("ValidarEncabezado");
    if (ok) c.estado.factura.Folio = "A7";
    return Si(ok, "Encabezado incompleto. ");
  }
  // A failure answers -131 with no message. Otherwise -128 (kNumeroFacturaOcupado) comes back
  // `numeros_ocupados` times, then success with the new id 41.
  Resultado AltaFacturaMaestro(Corrida&) override {
    if (!Paso("AltaFacturaMaestro")) return {-131, ""};
    if (numeros_ocupados > 0) {
      --numeros_ocupados;
      return {-128, ""};
    }
    return {41, ""};
  }
  // 9 becomes the posting's NumMovimiento on success; 0 means failure.
  int32_t SiguienteMovimiento(Corrida&) override { return Paso("SiguienteMovimiento") ? 9 : 0; }
  // The failure has an empty message; the run adds its own text about the customer charge, as the
  // failing-step cases expect.
  Resultado AltaCargoCliente(Corrida&) override {
    return Paso("AltaCargoCliente") ? Resultado{} : Resultado{-5, ""};
  }
  Resultado GuardarDetalles(Corrida&) override {
    return Si(Paso("GuardarDetalles"), "Línea 2 sin producto. ");
  }
  Resultado PrepararEmision(Corrida&) override {
    return Si(Paso("PrepararEmision"), "Error al abrir la Llave. ");
  }
  // The state moves guardando → sellada between these two steps, as the real transaction start and
  // commit do.
  void IniciarGuardado(Corrida& c) override {
    Paso("IniciarGuardado");
    c.estado.emision.Estado = EstadoEmision::guardando;
  }
  void ConfirmarGuardado(Corrida& c) override {
    Paso("ConfirmarGuardado");
    c.estado.emision.Estado = EstadoEmision::sellada;
  }
  // Bypasses Paso, so the rollback can never fail or throw and is always recorded. It clears the
  // id and state as a rollback would.
  void DeshacerGuardado(Corrida& c) override {
    llamadas.push_back("DeshacerGuardado");
    c.estado.factura.IDFactura = 0;
    c.estado.emision.Estado = EstadoEmision::ninguna;
  }
  Resultado SellarCFDI(Corrida&) override {
    return Si(Paso("SellarCFDI"), "Hubo un error en el sellado. ");
  }
  // The state becomes enviada before Paso, so a throw from this step still finds the document
  // sent, and the run must keep it pending. no_enviado goes back to sellada: nothing was sent, so
  // the run removes the invoice.
  ResultadoEnvio EnviarAlPac(Corrida& c) override {
    c.estado.emision.Estado = EstadoEmision::enviada;
    Paso("EnviarAlPac");
    ResultadoEnvio r{envio, ""};
    if (envio == Envio::rechazado) r.mensaje = "301 XML mal formado. ";
    if (envio == Envio::sin_respuesta) r.mensaje = "E-003 Sin respuesta. ";
    if (envio == Envio::no_enviado) {
      c.estado.emision.Estado = EstadoEmision::sellada;
      r.mensaje = "E-007 No se pudo conectar. ";
    }
    if (envio == Envio::timbrado) {
      c.estado.emision.Estado = EstadoEmision::timbrada;
      c.estado.emision.UUID = "6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB";
    }
    return r;
  }
  Resultado RegistrarTimbre(Corrida& c) override {
    bool ok = Paso("RegistrarTimbre");
    // On failure the state stays timbrada, which the run keeps pending with the "timbre no se
    // registró" text.
    if (ok) c.estado.emision.Estado = EstadoEmision::registrada;
    return Si(ok, "Error de la base de datos: database is locked. ");
  }
  void TerminarEmision(Corrida& c) override {
    Paso("TerminarEmision");
    c.estado.emision.Estado = EstadoEmision::terminada;
  }
  // Recorded so tests can count removals; the cases after sending expect none.
  Resultado EliminarFacturaError(Corrida&) override {
    Paso("EliminarFacturaError");
    return {};
  }
  Resultado GenerarPDF(Corrida&) override {
    return Si(Paso("GenerarPDF"), "No se pudo escribir el PDF. ");
  }
  Resultado CompletarPendiente(Corrida&, bool* sin_pdf) override {
    *sin_pdf = false;
    return Si(Paso("CompletarPendiente"), "El PAC no respondió. ");
  }
};

class FacturadorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the random seed and the test name so separate test runs don't share a
    // folder. Removing it first clears what an interrupted earlier run left.
    dir = fs::temp_directory_path() /
          ("zorbel-form-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // CargarEmpresa copies this into the invoice folder, which is where the failure logs go.
    etapas.ruta = dir.string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // The failure log of this run (the clock is fixed; `vez` counts the runs
  // of the test that left one for `folio`), or nothing.
  std::optional<std::string> Bitacora(const std::string& folio, int vez = 1) {
    // Builds the name with the header's NombreBitacoraFallo. ReadFile gives nothing when the file
    // is missing, and "" when the file exists but is empty.
    return util::ReadFile(dir / NombreBitacoraFallo(folio, clock.Now(), vez));
  }

  // Builds a new Facturador on each call over the same doubles and Corrida, so what an earlier run
  // left in `c` carries over unless the test resets it. Preparar comes before Correr.
  Desenlace Correr(const std::string& argumento) {
    Facturador form(etapas, prompt, clock);
    form.Preparar(c, "/opt/zorbel");
    return form.Correr(c, argumento);
  }

  fs::path dir;
  FakeEtapas etapas;
  PromptGrabado prompt;
  util::FixedClock clock{util::DateTime{2026, 12, 12, 10, 30, 0}};
  Corrida c;
};

// The steps every run with an argument takes before the save sequence: the three loads, the
// lookups, the terms, the totals, then the pre-checks. "R/A1;..." means customer R and product A1.
const std::vector<std::string> kHastaGuardar = {
    "CargarEmpresa",     "CargarCatalogos", "CargarCertificado",
    "BuscarProducto:A1", "BuscarCliente:R", "AplicarTerminos",
    "CalcularTotales",   "HaySaldoTimbres", "ValidarRFC"};

// Takes `a` by value and returns it with `b` appended, so the lists can be built up in
// expressions.
std::vector<std::string> Mas(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// After TerminarEmision, CargarCatalogos and CalcularTotales are the reset for the next invoice.
// The posting number and description come from invoice number 7, and the year and month come from
// the fixed clock.
TEST_F(FacturadorTest, SuccessfulRunWalksEveryStepInOrder) {
  EXPECT_EQ(Correr("R/A1;2;150.5"), Desenlace::emitida);
  EXPECT_EQ(etapas.llamadas,
            Mas(kHastaGuardar,
                {"ValidarEncabezado", "PrepararEmision", "IniciarGuardado", "AltaFacturaMaestro",
                 "SiguienteMovimiento", "AltaCargoCliente", "GuardarDetalles", "SellarCFDI",
                 "ConfirmarGuardado", "EnviarAlPac", "RegistrarTimbre", "GenerarPDF",
                 "TerminarEmision", "CargarCatalogos", "CalcularTotales"}));
  EXPECT_EQ(c.texto_final, "La factura: A7 se guardó correctamente. ");
  EXPECT_EQ(c.estado.contabilidad.NumMovimiento, 9);
  EXPECT_EQ(c.estado.contabilidad.NumPoliza, 7);
  EXPECT_EQ(c.estado.contabilidad.DescripcionPoliza, "Factura: 7");
  EXPECT_EQ(c.estado.contabilidad.Ejercicio, 2026);
  EXPECT_EQ(c.estado.contabilidad.Mes, 12);
  EXPECT_TRUE(c.estado.lineas.empty());  // screen cleared
  // A successful run writes no log file.
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(FacturadorTest, EmptyArgumentLoadsAndSavesNothing) {
  // An argument of blanks counts as empty: only the three loads run, and the run's date is the
  // clock's.
  EXPECT_EQ(Correr("  "), Desenlace::manual);
  EXPECT_EQ(etapas.llamadas,
            (std::vector<std::string>{"CargarEmpresa", "CargarCatalogos", "CargarCertificado"}));
  EXPECT_EQ(c.fecha, clock.Now());
}

// Before the stamp every failure leaves nothing: inside the transaction it
// is rolled back, after it (the PAC refused the document) the invoice is
// removed.
TEST_F(FacturadorTest, EachFailingSaveStepStopsThereAndIsUndone) {
  struct Caso {
    std::string paso;
    std::vector<std::string> despues;  // steps after the common prefix
    std::string mensaje;
  };
  // The steps shared by every case through the header insert. PrepararEmision runs before
  // IniciarGuardado, so the first two cases fail before any transaction exists.
  const std::vector<std::string> alta = {"ValidarEncabezado", "PrepararEmision", "IniciarGuardado",
                                         "AltaFacturaMaestro"};
  const std::vector<std::string> hasta_sello =
      Mas(alta, {"SiguienteMovimiento", "AltaCargoCliente", "GuardarDetalles", "SellarCFDI"});
  // A step failing before IniciarGuardado is followed only by EliminarFacturaError. Inside the
  // transaction, DeshacerGuardado comes first. After SellarCFDI, ConfirmarGuardado has committed,
  // so a refused or unsent document is removed rather than rolled back. In the GuardarDetalles
  // case the step's message is followed by the run's own, leaving two spaces between them.
  const Caso casos[] = {
      {"ValidarEncabezado",
       {"ValidarEncabezado", "EliminarFacturaError"},
       "Encabezado incompleto. "},
      {"PrepararEmision",
       {"ValidarEncabezado", "PrepararEmision", "EliminarFacturaError"},
       "Error al abrir la Llave. "},
      {"AltaFacturaMaestro", Mas(alta, {"DeshacerGuardado", "EliminarFacturaError"}), ""},
      {"AltaCargoCliente",
       Mas(alta,
           {"SiguienteMovimiento", "AltaCargoCliente", "DeshacerGuardado", "EliminarFacturaError"}),
       "No se guardó el movimiento de cargo al cliente. "},
      {"GuardarDetalles",
       Mas(alta, {"SiguienteMovimiento", "AltaCargoCliente", "GuardarDetalles", "DeshacerGuardado",
                  "EliminarFacturaError"}),
       "Línea 2 sin producto.  Errores en el detalle de la factura. "},
      {"SellarCFDI", Mas(hasta_sello, {"DeshacerGuardado", "EliminarFacturaError"}),
       "Hubo un error en el sellado. "},
      {"rechazo", Mas(hasta_sello, {"ConfirmarGuardado", "EnviarAlPac", "EliminarFacturaError"}),
       "301 XML mal formado. "},
      // No address of the PAC reached: nothing was sent, nothing is kept.
      {"no enviado", Mas(hasta_sello, {"ConfirmarGuardado", "EnviarAlPac", "EliminarFacturaError"}),
       "E-007 No se pudo conectar. "},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.paso);
    etapas.llamadas.clear();
    etapas.falla = {caso.paso};
    // Only the two sending cases change the PAC's answer. The others keep timbrado but stop before
    // sending.
    etapas.envio = caso.paso == "rechazo"      ? Envio::rechazado
                   : caso.paso == "no enviado" ? Envio::no_enviado
                                               : Envio::timbrado;
    // A fresh Corrida per case, so no texto_final or folio from the case before leaks in.
    c = Corrida{};
    EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
    EXPECT_EQ(etapas.llamadas, Mas(kHastaGuardar, caso.despues));
    EXPECT_EQ(c.texto_final, caso.mensaje);
    // The log is named after the folio composed so far and the time.
    const std::string folio = caso.paso == "ValidarEncabezado" ? "" : "A7";
    // A failure with an empty message (the -131 case) still writes a log, but an empty one. Any
    // other message is logged with CR LF at its end.
    EXPECT_EQ(Bitacora(folio), caso.mensaje.empty() ? "" : caso.mensaje + "\r\n");
    // Emptying the folder lets each case read its log as the first of the second.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
}

// A failure log says, after the reasons, which program and version ran,
// the command as called (cut) and the customer, so that support can read
// the run back.
TEST_F(FacturadorTest, FailureLogNamesProgramCommandAndCustomer) {
  // The argument's first 19 characters plus 181 nines make the 200 that are kept, then the
  // ellipsis. The trailing escape character falls in the part that is cut.
  const std::string argumento = "XOJI740919U48/A1;1;" + std::string(100000, '9') + "\x1B";
  etapas.falla = {"ValidarRFC"};
  c.programa = "zorbel 9.9.9";
  c.orden = OrdenParaBitacora("zorbel", {"--uso", "G03", argumento});
  // The double's BuscarCliente sets nothing, so the customer set here is what the log reports.
  c.estado.cliente.IDCliente = 3;  // as the look-up finds it
  c.estado.cliente.NumCliente = "12";
  c.estado.cliente.RFCCliente = "XOJI740919U48";
  c.estado.cliente.NomCliente = "INGRID XODAR JIMENEZ";
  EXPECT_EQ(Correr(argumento), Desenlace::fallo);
  EXPECT_EQ(Bitacora(""),
            "RFC mal formado. \r\n\r\nPrograma: zorbel 9.9.9\r\nOrden: zorbel --uso G03 "
            "XOJI740919U48/A1;1;" +
                std::string(181, '9') + "…\r\nCliente: 12 XOJI740919U48 INGRID XODAR JIMENEZ\r\n");

  // No customer found: the RFC asked for; the quoting of arguments.
  c = Corrida{};
  c.programa = "zorbel 9.9.9";
  // The embedded quotes come out backslash-escaped inside a quoted argument, and the empty
  // argument shows as "".
  c.orden = OrdenParaBitacora("zorbel-admin nota-credito",
                              {"A1", "--descripcion", "Descuento \"pronto\" pago", ""});
  // The second failure of the same second, so its log is read with suffix 2.
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_EQ(
      Bitacora("", 2),
      "RFC mal formado. \r\n\r\nPrograma: zorbel 9.9.9\r\nOrden: zorbel-admin nota-credito "
      "A1 --descripcion \"Descuento \\\"pronto\\\" pago\" \"\"\r\nCliente: R (no encontrado)\r\n");
}

// A number taken by a concurrent run is retried with the next one.
TEST_F(FacturadorTest, ANumberTakenMeanwhileIsRetriedWithTheNext) {
  // AltaFacturaMaestro answers "taken" twice before it succeeds.
  etapas.numeros_ocupados = 2;
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::emitida);
  const std::vector<std::string> intento = {"ValidarEncabezado", "IniciarGuardado",
                                            "AltaFacturaMaestro", "DeshacerGuardado",
                                            "CargarCatalogos"};
  // The first attempt includes PrepararEmision. Each retry rolls back, reloads the catalogues to
  // draw a number, and repeats only ValidarEncabezado, IniciarGuardado and AltaFacturaMaestro.
  std::vector<std::string> esperado =
      Mas(kHastaGuardar, {"ValidarEncabezado", "PrepararEmision", "IniciarGuardado",
                          "AltaFacturaMaestro", "DeshacerGuardado", "CargarCatalogos"});
  esperado = Mas(esperado, intento);
  esperado = Mas(esperado, {"ValidarEncabezado", "IniciarGuardado", "AltaFacturaMaestro"});
  // Only the prefix is compared; the steps after the third insert are the same as in a plain
  // successful run.
  EXPECT_EQ(
      std::vector<std::string>(etapas.llamadas.begin(), etapas.llamadas.begin() + esperado.size()),
      esperado);
  EXPECT_EQ(c.texto_final, "La factura: A7 se guardó correctamente. ");
}

// A payment receipt and a credit note are named by their kind wherever the
// run's final text names the document; an invoice keeps its sentence.
TEST_F(FacturadorTest, DocumentsAreNamedByTheirKind) {
  struct Caso {
    const char* nombre;
    std::set<std::string> falla;
    Envio envio;
    std::string recibo, nota;
  };
  const Caso casos[] = {
      {"issued",
       {},
       Envio::timbrado,
       "El recibo de pago: A7 se guardó correctamente. ",
       "La nota de crédito: A7 se guardó correctamente. "},
      {"without its PDF",
       {"GenerarPDF"},
       Envio::timbrado,
       "El recibo de pago: A7 se guardó y timbró (UUID 6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB), "
       "pero sin PDF. No se pudo escribir el PDF. ",
       "La nota de crédito: A7 se guardó y timbró (UUID 6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB), "
       "pero sin PDF. No se pudo escribir el PDF. "},
      {"no answer",
       {},
       Envio::sin_respuesta,
       "El recibo de pago: A7 quedó sellado y enviado al PAC sin una respuesta válida; puede "
       "estar timbrado. E-003 Sin respuesta. Para terminarlo: zorbel-admin pendientes "
       "--completar A7 ",
       "La nota de crédito: A7 quedó sellada y enviada al PAC sin una respuesta válida; puede "
       "estar timbrada. E-003 Sin respuesta. Para terminarla: zorbel-admin pendientes "
       "--completar A7 "},
      {"stamp not recorded",
       {"RegistrarTimbre"},
       Envio::timbrado,
       "El recibo de pago: A7 quedó timbrado (UUID 6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB) pero el "
       "timbre no se registró en la base de datos. Error de la base de datos: database is "
       "locked. Para terminarlo: zorbel-admin pendientes --completar A7 ",
       "La nota de crédito: A7 quedó timbrada (UUID 6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB) pero "
       "el timbre no se registró en la base de datos. Error de la base de datos: database is "
       "locked. Para terminarla: zorbel-admin pendientes --completar A7 "},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Each case runs once as a payment receipt and once as a credit note. The texts differ in
    // their article and in the agreeing endings, such as "sellado"/"sellada" and
    // "terminarlo"/"terminarla".
    for (const bool recibo : {true, false}) {
      etapas.falla = caso.falla;
      etapas.envio = caso.envio;
      c = Corrida{};
      if (recibo) {
        c.pago = PedidoPago{};
      } else {
        c.nota = PedidoNota{};
      }
      Facturador form(etapas, prompt, clock);
      form.Preparar(c, "/opt/zorbel");
      // Only the text is checked here; the outcome of each case is covered by the invoice tests.
      form.CorrerDocumento(c);
      EXPECT_EQ(c.texto_final, recibo ? caso.recibo : caso.nota);
    }
  }
}

// From the moment the document is sent nothing removes the invoice: each
// failure after it ends the run with exit "pendiente" and says how to
// finish it.
TEST_F(FacturadorTest, AfterSendingNothingIsUndone) {
  struct Caso {
    const char* nombre;
    Envio envio;
    std::set<std::string> falla, lanza;
    std::string inicio;
    std::string dicho = "";
  };
  const Caso casos[] = {
      {"no answer",
       Envio::sin_respuesta,
       {},
       {},
       "La factura: A7 quedó sellada y enviada al PAC sin una respuesta válida; puede estar "
       "timbrada. E-003 Sin respuesta. "},
      {"stamp not recorded",
       Envio::timbrado,
       {"RegistrarTimbre"},
       {},
       "La factura: A7 quedó timbrada (UUID 6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB) pero el timbre "
       "no se registró en la base de datos. Error de la base de datos: database is locked. "},
      {"exception while sending",
       Envio::timbrado,
       {},
       {"EnviarAlPac"},
       "La factura: A7 quedó sellada y enviada al PAC sin una respuesta válida; puede estar "
       "timbrada. Error: falla de EnviarAlPac. "},
      // What the step had said before it threw goes ahead of the error.
      {"exception after a warning while recording",
       Envio::timbrado,
       {},
       {"RegistrarTimbre"},
       "La factura: A7 quedó timbrada (UUID 6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB) pero el timbre "
       "no se registró en la base de datos. No se pudo escribir el archivo: /f/A7.xml. Error: "
       "falla de RegistrarTimbre. ",
       "No se pudo escribir el archivo: /f/A7.xml. "},
  };
  // Every case logs under "A7" in the same fixed second, so the n-th case reads the n-th log.
  int vez = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    ++vez;
    etapas.llamadas.clear();
    etapas.envio = caso.envio;
    etapas.falla = caso.falla;
    etapas.lanza = caso.lanza;
    etapas.dicho = caso.dicho;
    c = Corrida{};
    EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::pendiente);
    // No removal in any case: once sent, the invoice is kept whole.
    EXPECT_EQ(std::count(etapas.llamadas.begin(), etapas.llamadas.end(), "EliminarFacturaError"),
              0);
    EXPECT_EQ(c.texto_final,
              caso.inicio + "Para terminarla: zorbel-admin pendientes --completar A7 ");
    // The log holds exactly the final text, ended by CR LF.
    EXPECT_EQ(Bitacora("A7", vez), c.texto_final + "\r\n");
  }
}

// "Completar" on an invoice a save left pending stores nothing of its lines
// again: it only finishes that invoice; the screen is reset only once it is.
TEST_F(FacturadorTest, CompletingAPendingInvoiceNeverSavesItsLinesAgain) {
  etapas.envio = Envio::sin_respuesta;
  // Leaves the invoice pending in `c`, which the completions below use.
  ASSERT_EQ(Correr("R/A1;1;10"), Desenlace::pendiente);
  // A new Facturador over the same `c`; Completar needs no Preparar after the first run.
  Facturador form(etapas, prompt, clock);

  etapas.llamadas.clear();
  etapas.falla = {"CompletarPendiente"};
  // Only the completion step runs. The run stays pending, writes its second log of the second, and
  // keeps the one line so the window still shows it.
  EXPECT_EQ(form.Completar(c), Desenlace::pendiente);
  EXPECT_EQ(etapas.llamadas, std::vector<std::string>{"CompletarPendiente"});
  EXPECT_EQ(c.texto_final, "La factura: A7 sigue pendiente. El PAC no respondió. ");
  EXPECT_EQ(Bitacora("A7", 2), c.texto_final + "\r\n");
  EXPECT_EQ(c.estado.lineas.size(), 1u);

  etapas.llamadas.clear();
  etapas.falla.clear();
  // On success the run resets for the next invoice, with the catalogues reloaded, the totals
  // recalculated and the lines cleared.
  EXPECT_EQ(form.Completar(c), Desenlace::emitida);
  EXPECT_EQ(etapas.llamadas,
            (std::vector<std::string>{"CompletarPendiente", "CargarCatalogos", "CalcularTotales"}));
  EXPECT_EQ(c.texto_final, "La factura: A7 se completó correctamente. ");
  EXPECT_TRUE(c.estado.lineas.empty());
}

// A PDF that cannot be made, by a failure or an exception, never leaves a
// stamped invoice unfinished: it is finished, the run says so (its own
// outcome) and logs it.
TEST_F(FacturadorTest, APdfThatCannotBeMadeStillFinishesTheInvoice) {
  struct Caso {
    std::set<std::string> falla, lanza;
    std::string motivo;
    std::string dicho = "";
  };
  // A failed PDF step gives its own message. A plain throw gives the run's text naming folio A7
  // and the error. A throw after a message gives the message first, then the run's text.
  const Caso casos[] = {
      {{"GenerarPDF"}, {}, "No se pudo escribir el PDF. "},
      {{}, {"GenerarPDF"}, "No se generó el PDF de la factura A7: falla de GenerarPDF. "},
      {{},
       {"GenerarPDF"},
       "No se pudo escribir el PDF. No se generó el PDF de la factura A7: falla de GenerarPDF. ",
       "No se pudo escribir el PDF. "},
  };
  int vez = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.motivo);
    ++vez;  // each case leaves its own log of the same second
    etapas.llamadas.clear();
    etapas.falla = caso.falla;
    etapas.lanza = caso.lanza;
    etapas.dicho = caso.dicho;
    c = Corrida{};
    EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::emitida_sin_pdf);
    // TerminarEmision still runs after the PDF fails, so the invoice ends terminada, followed by
    // the usual reset.
    EXPECT_EQ(std::vector<std::string>(etapas.llamadas.end() - 5, etapas.llamadas.end()),
              (std::vector<std::string>{"RegistrarTimbre", "GenerarPDF", "TerminarEmision",
                                        "CargarCatalogos", "CalcularTotales"}));
    EXPECT_EQ(c.estado.emision.Estado, EstadoEmision::terminada);
    EXPECT_EQ(c.texto_final,
              "La factura: A7 se guardó y timbró (UUID 6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB), "
              "pero sin PDF. " +
                  caso.motivo);
    EXPECT_EQ(Bitacora("A7", vez), c.texto_final + "\r\n");
  }
}

// A failure after the invoice was finished (the screen reset) is only
// reported: the run stays a success and nothing is removed.
TEST_F(FacturadorTest, AnExceptionAfterTheFinishKeepsTheSuccess) {
  // Throws only once the state is terminada, so the load at the start passes and only the reset
  // after the finish throws.
  struct ResetQueFalla : FakeEtapas {
    void CargarCatalogos(Corrida& c) override {
      FakeEtapas::CargarCatalogos(c);
      if (c.estado.emision.Estado == EstadoEmision::terminada) {
        throw std::runtime_error("database is locked");
      }
    }
  } reset;
  reset.ruta = dir.string();
  Facturador form(reset, prompt, clock);
  form.Preparar(c, "/opt/zorbel");
  // The outcome and the text stay a success, and no removal is called.
  EXPECT_EQ(form.Correr(c, "R/A1;1;10"), Desenlace::emitida);
  EXPECT_EQ(c.texto_final, "La factura: A7 se guardó correctamente. ");
  EXPECT_EQ(std::count(reset.llamadas.begin(), reset.llamadas.end(), "EliminarFacturaError"), 0);
}

// The missing folder and the empty balance are reported together after "Hay errores en los
// datos:". HaySaldoTimbres is the last call, so ValidarRFC is not reached when these checks fail.
TEST_F(FacturadorTest, PreChecksAreAllEvaluatedAndLogged) {
  etapas.falla = {"HaySaldoTimbres"};
  etapas.ruta = (dir / "no-existe").string();
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_EQ(c.texto_final,
            "Hay errores en los datos: No existe el directorio: " + etapas.ruta +
                ". El saldo de timbres que tenía para facturar ya se agotó; registre los timbres "
                "comprados al PAC con: zorbel-admin timbres agregar N. ");
  EXPECT_EQ(etapas.llamadas.back(), "HaySaldoTimbres");
  // With the folder missing, no log can be written and the test folder stays empty.
  EXPECT_TRUE(fs::is_empty(dir));  // no folder to write the log into

  // With a valid folder, the same failure is logged under an empty folio.
  etapas.ruta = dir.string();
  c = Corrida{};
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_EQ(Bitacora(""), c.texto_final + "\r\n");
}

// A refused term (a use the regime does not admit, PPD with a form, an
// unknown series...) is one more pre-check: with the others in one text,
// logged, nothing stored.
TEST_F(FacturadorTest, RefusedTermsEndTheRunWithThePreChecks) {
  etapas.falla = {"AplicarTerminos", "HaySaldoTimbres"};
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  // A refused term is joined to the other pre-check texts; kMensajeTimbresAgotados is the same
  // balance text as the literal above.
  EXPECT_EQ(c.texto_final, "Hay errores en los datos: CFDI40105: forma de pago con PPD. " +
                               std::string(kMensajeTimbresAgotados));
  EXPECT_EQ(etapas.llamadas.back(), "HaySaldoTimbres");
  EXPECT_EQ(Bitacora(""), c.texto_final + "\r\n");
}

TEST_F(FacturadorTest, RfcAndCertificateChecksEndTheRunWithoutSaving) {
  etapas.falla = {"ValidarRFC"};
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  // A failed RFC check gives the step's text alone, without the "Hay errores" prefix, and nothing
  // after ValidarRFC runs.
  EXPECT_EQ(c.texto_final, "RFC mal formado. ");
  EXPECT_EQ(etapas.llamadas.back(), "ValidarRFC");

  etapas.falla = {"CargarCertificado"};
  etapas.llamadas.clear();
  c = Corrida{};
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  // An invalid certificate is reported after ValidarRFC still ran, with a leading blank, and
  // logged as the second failure of the second.
  EXPECT_EQ(c.texto_final, " El certificado seleccionado no es válido, verifique. ");
  EXPECT_EQ(etapas.llamadas.back(), "ValidarRFC");
  EXPECT_EQ(Bitacora("", 2), c.texto_final + "\r\n");
}

// A connection text quoted in a failure keeps its password out of the log.
TEST(BitacoraFalloTest, NoGuardaLaClaveDeUnaConexion) {
  const fs::path dir = fs::temp_directory_path() / "zorbel bitacora sin clave";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const util::DateTime hora{2026, 12, 12, 10, 30, 0};
  ASSERT_TRUE(EscribirBitacoraFallo(
      dir, "A1", hora, "Error (postgresql://zorbel:SECRETO@h/db): x\nDriver=y;PWD={OTRO};Uid=z"));
  EXPECT_EQ(util::ReadFile(dir / NombreBitacoraFallo("A1", hora)),
            "Error (postgresql://zorbel:********@h/db): x\r\nDriver=y;PWD=********;Uid=z\r\n");
  fs::remove_all(dir);
}

// Runs that fail in the same second (the clock is fixed) each keep their
// log: a later one never replaces an earlier one.
TEST_F(FacturadorTest, FailureLogsOfTheSameSecondAreNeverReplaced) {
  // Three failures in the same second give files with the suffixes none, -2 and -3. The empty
  // folio leaves the two underscores side by side, and nothing else is written.
  const char* fallas[] = {"ValidarRFC", "CargarCertificado", "ValidarRFC"};
  for (const char* falla : fallas) {
    etapas.falla = {falla};
    c = Corrida{};
    EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  }
  EXPECT_EQ(util::ReadFile(dir / "Fallo__20261212-103000.txt"), "RFC mal formado. \r\n");
  EXPECT_EQ(util::ReadFile(dir / "Fallo__20261212-103000-2.txt"),
            " El certificado seleccionado no es válido, verifique. \r\n");
  EXPECT_EQ(util::ReadFile(dir / "Fallo__20261212-103000-3.txt"), "RFC mal formado. \r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

TEST_F(FacturadorTest, ExceptionInsideTheTransactionRollsItBackAndLogs) {
  // An exception inside the transaction ends in the rollback, with "Error: " before the message,
  // logged under A7.
  etapas.lanza = {"GuardarDetalles"};
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_EQ(etapas.llamadas.back(), "DeshacerGuardado");
  EXPECT_EQ(c.texto_final, "Error: falla de GuardarDetalles. ");
  EXPECT_EQ(Bitacora("A7"), c.texto_final + "\r\n");
}

// The window calls the save and the completion directly, without Correr
// around them: an exception still ends as a failure, rolled back and
// logged, never out of the window's event loop.
TEST_F(FacturadorTest, ASaveOrCompletionCalledDirectlyNeverThrows) {
  // The empty run loads the master data. The lines below then fill `c` the way the window does
  // before calling Guardar directly.
  ASSERT_EQ(Correr(""), Desenlace::manual);
  Facturador form(etapas, prompt, clock);
  c.rfc_cliente = "R";
  LineaFactura linea;
  linea.Clave = "A1";
  linea.Cantidad = "1";
  linea.Precio = "10";
  // Set as a product lookup would, since Guardar is given the lines without looking up their
  // products.
  linea.IDProducto = 5;
  c.estado.lineas = {linea};
  etapas.lanza = {"GuardarDetalles"};
  EXPECT_EQ(form.Guardar(c), Desenlace::fallo);
  EXPECT_EQ(etapas.llamadas.back(), "DeshacerGuardado");
  EXPECT_EQ(c.texto_final, "Error: falla de GuardarDetalles. ");
  EXPECT_EQ(Bitacora("A7"), c.texto_final + "\r\n");

  // Completed, then the reset for the next invoice fails: it stays done.
  etapas.lanza = {"CargarCatalogos"};
  c.estado.factura.Folio = "A7";
  c.estado.emision.Estado = EstadoEmision::registrada;
  // The exception in the reset doesn't undo the completion: the outcome and the text stay a
  // success.
  EXPECT_EQ(form.Completar(c), Desenlace::emitida);
  EXPECT_EQ(c.texto_final, "La factura: A7 se completó correctamente. ");
}

TEST_F(FacturadorTest, StampingFailureKeepsRequestAndResponseBesideTheLog) {
  etapas.envio = Envio::rechazado;
  c.estado.folio.UserPass = "secreta";
  c.estado.emision.Peticion = "<userPass>secreta</userPass>";
  c.estado.emision.Respuesta = "<fault/>";
  // Asks for the request and response to be kept. Their names come from Serie and NumFactura ("A"
  // and 7), and a CR LF is added at the end of each file.
  c.estado.emision.GuardarPeticion = true;
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_TRUE(Bitacora("A7"));
  EXPECT_EQ(util::ReadFile(dir / "A7 Peticion.txt"), "<userPass>********</userPass>\r\n");
  EXPECT_EQ(util::ReadFile(dir / "A7 Response.txt"), "<fault/>\r\n");
}

TEST_F(FacturadorTest, ExceptionBeforeTheHeaderRemovesNothing) {
  // An exception while loading, before any header exists, stops there without a rollback or a
  // removal.
  etapas.lanza = {"CargarCatalogos"};
  EXPECT_EQ(Correr("R/A1;1;10"), Desenlace::fallo);
  EXPECT_EQ(etapas.llamadas.back(), "CargarCatalogos");
}

TEST_F(FacturadorTest, LowerCaseRfcIsLookedUpInUpperCase) {
  // Customer key in lower case, with a non-ASCII letter.
  Correr("año010101ab1/A1;1;1");
  // Call index 4 is the customer lookup, after the three loads and one product lookup; the
  // non-ASCII letter is upper-cased too.
  EXPECT_EQ(etapas.llamadas[4], "BuscarCliente:AÑO010101AB1");
}

TEST_F(FacturadorTest, ProductsAreLookedUpWithTrailingBlanksRemoved) {
  // Only trailing blanks are removed: the leading blank of " A1" stays in the key that is looked
  // up.
  Correr("R/ A1  ;1;1/B7;1;1");
  EXPECT_EQ(etapas.llamadas[3], "BuscarProducto: A1");
  EXPECT_EQ(etapas.llamadas[4], "BuscarProducto:B7");
}

TEST_F(FacturadorTest, EachProductIsLookedUpOnceAndEveryLineTakesIt) {
  // A failed term stops the run before any save or reset, so `c` keeps its lines.
  etapas.falla = {"AplicarTerminos"};  // the lines stay for the check below
  // "A1 " trims to A1, so the five lines need only two lookups, and each line takes its product's
  // description.
  Correr("R/A1;1;1/B7;1;1/A1 ;2;3/B7;1;1/A1;1;1");
  EXPECT_EQ(std::count_if(etapas.llamadas.begin(), etapas.llamadas.end(),
                          [](const std::string& l) { return l.rfind("BuscarProducto", 0) == 0; }),
            2);
  std::vector<std::string> descripciones;
  for (const LineaFactura& l : c.estado.lineas) descripciones.push_back(l.Descripcion);
  EXPECT_EQ(descripciones, (std::vector<std::string>{"Producto A1", "Producto B7", "Producto A1",
                                                     "Producto B7", "Producto A1"}));
}

TEST(GuardarErrorTest, MasksThePacPassword) {
  Corrida c;
  c.estado.folio.Serie = "A";
  c.estado.factura.NumFactura = 12;
  c.estado.folio.UserPass = "s3<cr&t";
  // The password appears once XML-escaped and once raw. Both forms are masked, so no "s3" remains
  // in the request file.
  c.estado.emision.Peticion = "<UserPass>s3&lt;cr&amp;t</UserPass>\n<x>s3<cr&t</x>";
  c.estado.emision.Respuesta = "respuesta";
  auto dir = fs::temp_directory_path() / "zorbel-guardar-error";
  fs::create_directories(dir);
  ASSERT_TRUE(GuardarError(c, dir));
  auto peticion = util::ReadFile(dir / "A12 Peticion.txt");
  ASSERT_TRUE(peticion);
  EXPECT_EQ(peticion->find("s3"), std::string::npos) << *peticion;
  EXPECT_EQ(util::ReadFile(dir / "A12 Response.txt"), "respuesta\r\n");
  fs::remove_all(dir);
}

// Each failed sending keeps its own pair: a later one never replaces an
// earlier one, nor leaves half a pair where a name is taken.
TEST(GuardarErrorTest, AnEarlierPairIsNeverReplaced) {
  Corrida c;
  c.estado.folio.Serie = "A";
  c.estado.factura.NumFactura = 12;
  auto dir = fs::temp_directory_path() / "zorbel-guardar-error-pares";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A file taken by another writer at suffix 3. The third pair skips it and goes to -4, since both
  // names must be free, and no Peticion-3 is left behind.
  ASSERT_TRUE(util::WriteFileAtomic(dir / "A12 Response-3.txt", "ajena"));
  for (const char* respuesta : {"uno", "dos", "tres"}) {
    c.estado.emision.Peticion = std::string("peticion ") + respuesta;
    c.estado.emision.Respuesta = respuesta;
    ASSERT_TRUE(GuardarError(c, dir));
  }
  EXPECT_EQ(util::ReadFile(dir / "A12 Response.txt"), "uno\r\n");
  EXPECT_EQ(util::ReadFile(dir / "A12 Peticion-2.txt"), "peticion dos\r\n");
  EXPECT_EQ(util::ReadFile(dir / "A12 Response-2.txt"), "dos\r\n");
  EXPECT_FALSE(fs::exists(dir / "A12 Peticion-3.txt"));
  EXPECT_EQ(util::ReadFile(dir / "A12 Response-3.txt"), "ajena");
  EXPECT_EQ(util::ReadFile(dir / "A12 Peticion-4.txt"), "peticion tres\r\n");
  EXPECT_EQ(util::ReadFile(dir / "A12 Response-4.txt"), "tres\r\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::facturacion
