#pragma once
// The fixture of the database contract suite: every test runs once per engine
// on a fresh database holding the schema and the demo company. SQLite uses a
// file in a temporary folder; PostgreSQL a schema of its own on the server
// that ZORBEL_TEST_PG names (scripts/pg-test-server starts one); "odbc" the
// same server through the psqlODBC driver, so the ODBC engine's binding,
// procedures, transactions, locks and errors run against a real server.
// Without that variable the server halves are skipped and say so.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/demo.h"
#include "db/esquema.h"
#include "db/motores_cargados.h"
#include "db/procedimientos.h"
#include "util/plataforma.h"
#include "util/ruta.h"

namespace zorbel::db::prueba {

inline const util::DateTime kHoy{2026, 3, 9, 10, 30, 15};

// The ODBC connection string to the PostgreSQL server of the libpq text
// `pg` (ZORBEL_TEST_PG), through the psqlODBC driver as Debian's
// odbc-postgresql package registers it, working in the schema `esquema`.
inline std::string ConexionOdbcDePrueba(const std::string& pg, const std::string& esquema) {
#ifdef ZORBEL_POSTGRESQL_NATIVO
  std::string out = "Driver={PostgreSQL Unicode};";
  char* error = nullptr;
  PQconninfoOption* opciones = PQconninfoParse(pg.c_str(), &error);
  if (error != nullptr) PQfreemem(error);
  for (const PQconninfoOption* o = opciones; o != nullptr && o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    const std::string k = o->keyword;
    if (k == "host") out += std::string("Server=") + o->val + ";";
    if (k == "port") out += std::string("Port=") + o->val + ";";
    if (k == "dbname") out += std::string("Database=") + o->val + ";";
    if (k == "user") out += std::string("Uid=") + o->val + ";";
    if (k == "password") out += std::string("Pwd={") + o->val + "};";
  }
  PQconninfoFree(opciones);
  if (!esquema.empty()) out += "ConnSettings={SET search_path TO " + esquema + "};";
  return out;
#else
  (void)pg;
  (void)esquema;
  return {};
#endif
}

inline DatosDemo Demo() {
  DatosDemo d;
  d.clavecsd = "AAAAAA==";
  d.url_timbrado = "http://127.0.0.1:8089/timbrado";
  d.url_timbrado_resp = "http://127.0.0.1:8089/timbrado2";
  d.usuario_pac = "demo";
  d.clave_pac = "demo-pac";
  d.hoy = kHoy;
  return d;
}

// Debian registers psqlODBC with its communication log on, a file in /tmp
// per process: the tests read a copy of the drivers' registry with it off.
inline void SinRegistroDelControlador() {
  // Removed when the test program ends.
  struct Copia {
    std::filesystem::path carpeta = std::filesystem::temp_directory_path() /
                                    ("zorbel_odbcinst_" + std::to_string(util::IdDeEsteProceso()));
    Copia() {
      std::filesystem::create_directories(carpeta);
      std::ifstream in("/etc/odbcinst.ini");
      std::ofstream out(carpeta / "odbcinst.ini");
      for (std::string linea; std::getline(in, linea);) {
        out << (linea.rfind("CommLog=", 0) == 0 ? std::string("CommLog=0") : linea) << '\n';
      }
      if (std::getenv("ODBCSYSINI") == nullptr) {
        util::FijarVariableDeEntorno("ODBCSYSINI", util::Utf8DeRuta(carpeta));
      }
    }
    ~Copia() {
      std::error_code ec;
      std::filesystem::remove_all(carpeta, ec);
    }
  };
  static const Copia copia;
}

class ContratoBd : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Conectar();
    if (IsSkipped()) return;
    CrearEsquema(*db_);
    CargarDemo(*db_, Demo());
  }

  // A fresh, empty database of the engine in db_ (skips the PostgreSQL half
  // without a server).
  void Conectar() {
    static std::atomic<int> contador{0};
    nombre_ =
        "zorbel_t" + std::to_string(util::IdDeEsteProceso()) + "_" + std::to_string(contador++);
    if (GetParam() != "sqlite") {
#ifndef ZORBEL_POSTGRESQL_NATIVO
      GTEST_SKIP() << "La mitad " << GetParam() << " de la suite necesita el cliente propio de "
                   << "PostgreSQL, que solo tienen las compilaciones POSIX; en Windows, ODBC se "
                      "prueba contra el servidor en la caja negra de scripts/windows.";
#endif
      const char* pg = std::getenv("ZORBEL_TEST_PG");
      if (pg == nullptr || *pg == '\0') {
        GTEST_SKIP() << "ZORBEL_TEST_PG no está definido: se omite la mitad " << GetParam()
                     << " de la suite (la de SQLite sí corre). scripts/pg-test-server start lo "
                        "da.";
      }
      util::Settings admin;
      admin.set_use_environment(false);
      admin.Set(util::setting::kBdMotor, "postgresql");
      admin.Set(util::setting::kBdConexion, pg);
      admin_ = Open(admin, "");
      admin_->Execute("CREATE SCHEMA " + nombre_);
      if (GetParam() == "odbc") SinRegistroDelControlador();
      ajustes_.Set(util::setting::kBdMotor, GetParam());
      ajustes_.Set(util::setting::kBdConexion, Conexion(nombre_));
    } else {
      carpeta_ = std::filesystem::temp_directory_path() / nombre_;
      std::filesystem::create_directories(carpeta_);
      ajustes_.Set(util::setting::kBdMotor, "sqlite");
      ajustes_.Set(util::setting::kBdArchivo, "admin.db");
    }
    ajustes_.set_use_environment(false);
    db_ = Abrir(Apertura::kCrear);
  }

  void TearDown() override {
    db_.reset();
    if (admin_) admin_->Execute("DROP SCHEMA IF EXISTS " + nombre_ + " CASCADE");
    if (!carpeta_.empty()) std::filesystem::remove_all(carpeta_);
  }

  // The connection setting of the engine under test to the schema `esquema`
  // of the server.
  std::string Conexion(const std::string& esquema) const {
    const std::string pg = std::getenv("ZORBEL_TEST_PG");
    if (GetParam() == "odbc") return ConexionOdbcDePrueba(pg, esquema);
    return pg + " options='-csearch_path=" + esquema + "'";
  }

  // A second connection to the same database.
  std::unique_ptr<Database> Abrir(Apertura a = Apertura::kExistente) {
    return Open(ajustes_, carpeta_.string(), a);
  }

  int64_t Contar(const std::string& tabla, const std::string& where = "", const Params& p = {}) {
    return db_
        ->QueryOne("SELECT COUNT(*) AS n FROM " + tabla + (where.empty() ? "" : " WHERE ") + where,
                   p)
        ->StrictInt("n");
  }

  // Every parameter of `proc` with a neutral value of its type, then `cambios`.
  static Params Argumentos(const std::string& proc, const Params& cambios) {
    Params out;
    for (const auto& d : BuscarProcedimiento(proc)->parametros) {
      Value v;
      switch (d.tipo) {
        case Tipo::kEntero:
          v = int64_t{0};
          break;
        case Tipo::kTexto:
          v = std::string();
          break;
        case Tipo::kMoneda:
          v = util::Currency();
          break;
        case Tipo::kDoble:
          v = 0.0;
          break;
        case Tipo::kFechaHora:
          v = kHoy;
          break;
        case Tipo::kLogico:
          v = false;
          break;
      }
      for (const auto& c : cambios) {
        if (c.name == d.nombre) v = c.value;
      }
      out.push_back({d.nombre, v});
    }
    return out;
  }

  int32_t Maestro(Database& db, int64_t numero, const std::string& serie = "A",
                  const std::string& tipo = "Cliente", const Params& mas = {}) {
    Params p = {{"pIDEmpresa", int64_t{1}},
                {"pIDCliente", int64_t{1}},
                {"pRFCCliente", "XOJI740919U48"},
                {"pNomCliente", "INGRID XODAR JIMENEZ"},
                {"pTipoFactura", tipo},
                {"pNumFactura", numero},
                {"pIDMoneda", int64_t{1}},
                {"pSerie", serie},
                {"pFechaFactura", kHoy},
                {"pEsElectronica", true},
                {"pEstadoRegistro", "Pendiente de pago"},
                {"pSubtotal", util::Currency::FromDouble(200)},
                {"pIVA", util::Currency::FromDouble(32)},
                {"pTotalPagar", util::Currency::FromDouble(232)},
                {"pIDCatUsoCFDI", int64_t{2}},
                {"pIDCatFormaPago", int64_t{3}},
                {"pIDCatMetodoPago", int64_t{1}},
                {"pIDCatExportacion", int64_t{1}},
                {"pIDCatRegimen", int64_t{1}},
                {"pVersion", "4.0"},
                {"pTipoComprobante", "Ingreso"},
                {"pDelCliente", "REYNOSA"},
                {"pDiasCondPago", util::Currency::FromInt(30)}};
    for (const auto& m : mas) p.push_back(m);
    return db.CallProcedure("stpAltaFacturaMaestro;1", Argumentos("stpAltaFacturaMaestro;1", p));
  }

  int32_t Detalle(int64_t factura, double subtotal, double porc, double iva, bool tasa_cero = false,
                  bool exenta = false) {
    return db_->CallProcedure(
        "stpAltaFacturaDetalle;1",
        Argumentos("stpAltaFacturaDetalle;1", {{"pIDFactura", factura},
                                               {"pIDProducto", int64_t{1}},
                                               {"pDescripcion", "LINEA"},
                                               {"pSubtotal", util::Currency::FromDouble(subtotal)},
                                               {"pPorcentajeIVA", util::Currency::FromDouble(porc)},
                                               {"pIVA", util::Currency::FromDouble(iva)},
                                               {"pEsTasaCero", tasa_cero},
                                               {"pEsExenta", exenta},
                                               {"pUniMedProducto", Value()},
                                               {"pFechaRegistro", kHoy}}));
  }

  int32_t Asiento(int64_t factura, const std::string& tipo, int64_t cuenta, double importe,
                  int64_t movimiento = 1) {
    return db_->CallProcedure(
        "stpAltaContabilidad;1",
        Argumentos("stpAltaContabilidad;1", {{"pIDEmpresa", int64_t{1}},
                                             {"pNumMovimiento", movimiento},
                                             {"pTipoMovimiento", tipo},
                                             {"pIDCuentaContable", cuenta},
                                             {"pImporte", util::Currency::FromDouble(importe)},
                                             {"pIDDocumento", factura},
                                             {"pDocumento", "Fac"},
                                             {"pTipoPoliza", "CDO"}}));
  }

  util::Settings ajustes_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<Database> admin_;
  std::filesystem::path carpeta_;
  std::string nombre_;
};

}  // namespace zorbel::db::prueba
