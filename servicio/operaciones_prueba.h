/*
 * Each test gets a folder of its own under the system temp directory, named by the process id and
 * a counter. It holds a SQLite database created with kClaveCifrado and loaded with the demo
 * company, whose stamping URLs, user and password point at the simulator. It also holds a demo
 * certificate and key, the two print designs and a zorbel.ini. Ops opens Operaciones on first use
 * and keeps it for the rest of the test, and Post and Get pass a Peticion to its Atender. AbrirBd
 * opens the same admin.db directly, so a test can check what was stored.
 */
#pragma once
// A program folder for the service's tests: the demo company on a new
// SQLite database, its generated certificate and key, and the local PAC on
// a free loopback port.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "crypto/demo_certificado.h"
#include "db/cancelacion.h"
#include "db/database.h"
#include "db/demo.h"
#include "facturacion/bd_sqlite_prueba.h"
#include "facturacion/clave_guardada.h"
#include "facturacion/simulador_pac_prueba.h"
#include "rutas_compilacion.h"
#include "servicio/operaciones_bd.h"
#include "util/clock.h"
#include "util/file.h"
#include "util/plataforma.h"

namespace zorbel::servicio {

class CarpetaServicio : public ::testing::Test {
 protected:
  // Serves as the database's encryption key, as the clave.cifrado line of zorbel.ini and as the
  // key that encrypts the certificate's password, so these three must agree.
  static constexpr const char* kClaveCifrado = "Zk3pQ9xW2m";
  // The demo key is generated with this password, and demo.clavecsd stores it encrypted, so the
  // stored password opens the generated key.
  static constexpr const char* kClaveLlave = "12345678a";

  void SetUp() override {
    util::FijarVariableDeEntorno("no_proxy", "127.0.0.1,localhost");
    util::FijarVariableDeEntorno("NO_PROXY", "127.0.0.1,localhost");
    simulador_ = std::make_unique<facturacion::SimuladorPac>("usuario-demo", "clave-demo", 120);
    ASSERT_GT(simulador_->puerto(), 0);
    // Function-local static, so successive tests in one process get distinct folders, while the
    // process id keeps parallel test processes apart.
    static int n = 0;
    carpeta_ =
        std::filesystem::temp_directory_path() /
        ("zorbel_servicio_" + std::to_string(util::IdDeEsteProceso()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(carpeta_ / "Cert");
    {
      util::Settings ajustes;
      std::unique_ptr<db::Database> bd =
          facturacion::CrearBdSqlite(ajustes, carpeta_, kClaveCifrado);
      db::DatosDemo demo;
      demo.clavecsd = facturacion::CifrarClave(kClaveLlave, kClaveCifrado);
      demo.url_timbrado = demo.url_timbrado_resp = UrlPac();
      demo.usuario_pac = "usuario-demo";
      demo.clave_pac = "clave-demo";
      demo.ruta_facturas = (carpeta_ / "Facturas").string();
      demo.hoy = util::RealClock().Now();
      db::CargarDemo(*bd, demo);
      db::FijarUrlConsultaEstado(*bd, UrlPac());
    }
    const auto cert = crypto::GenerarCertificadoDemo(db::kRfcDemo, db::kRazonSocialDemo,
                                                     "30001000000500003999", kClaveLlave, 30);
    ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "Cert" / "demo.cer", cert.cer));
    ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "Cert" / "demo.key", cert.key));
    for (const char* diseno : {"FacturaV40.zrl", "PagosV40.zrl"}) {
      std::filesystem::copy_file(
          std::filesystem::path(ZORBEL_SOURCE_DIR) / "printing" / "disenos" / diseno,
          carpeta_ / diseno);
    }
    // Writes the base settings only; a test that needs more calls EscribirAjustes again with its
    // lines before Ops first opens Operaciones.
    EscribirAjustes("");
  }
  void TearDown() override {
    // Operaciones is destroyed before its folder is removed.
    operaciones_.reset();
    // Setting ZORBEL_GUARDAR_CARPETA leaves the folder on disk for inspection.
    if (std::getenv("ZORBEL_GUARDAR_CARPETA")) return;
    std::error_code ec;
    std::filesystem::remove_all(carpeta_, ec);
  }

  std::string UrlPac() const {
    return "http://127.0.0.1:" + std::to_string(simulador_->puerto()) + "/timbrado/soap";
  }

  // The ofstream truncates, so each call rewrites the whole file: the base lines followed by
  // `mas`.
  void EscribirAjustes(const std::string& mas) {
    std::ofstream(carpeta_ / "zorbel.ini")
        << "clave.cifrado=" << kClaveCifrado << "\nbd.motor=sqlite\nbd.archivo=admin.db\n"
        << "bd.tiempo_espera=1\ntimbrado.tiempo_espera=5\n"
        << mas;
    std::filesystem::permissions(carpeta_ / "zorbel.ini", std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
  }

  // `trabajadores` only counts on the call that first opens Operaciones; later calls return the
  // same object.
  Operaciones& Ops(int trabajadores = 2) {
    if (!operaciones_) {
      std::string error;
      operaciones_ = AbrirOperaciones(carpeta_, trabajadores, &error);
      EXPECT_NE(operaciones_, nullptr) << error;
    }
    return *operaciones_;
  }

  Respuesta Post(const std::string& ruta, const std::string& cuerpo, const std::string& clave) {
    Peticion p;
    p.metodo = "POST";
    p.ruta = ruta;
    p.cuerpo = cuerpo;
    p.clave_idempotencia = clave;
    p.origen = "http";
    return Ops().Atender(p);
  }
  Respuesta Get(const std::string& ruta, std::map<std::string, std::string> parametros = {}) {
    Peticion p;
    p.metodo = "GET";
    p.ruta = ruta;
    p.parametros = std::move(parametros);
    return Ops().Atender(p);
  }
  static nlohmann::json Json(const Respuesta& r) { return nlohmann::json::parse(r.cuerpo); }

  // Settings from the environment are switched off so only the engine and the file name set here
  // decide which database opens.
  std::unique_ptr<db::Database> AbrirBd() {
    util::Settings ajustes;
    ajustes.set_use_environment(false);
    ajustes.Set(util::setting::kBdMotor, "sqlite");
    ajustes.Set(util::setting::kBdArchivo, "admin.db");
    return db::Open(ajustes, carpeta_.string());
  }

  std::filesystem::path carpeta_;
  std::unique_ptr<facturacion::SimuladorPac> simulador_;
  std::unique_ptr<Operaciones> operaciones_;
};

}  // namespace zorbel::servicio
