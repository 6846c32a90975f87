// The hold of a process on an invoice and the busy database, on both engines.
#include <gtest/gtest.h>

#include <vector>

#include "db/contrato_bd_test.h"
#include "util/plataforma.h"

namespace zorbel::db::prueba {
namespace {

TEST_P(ContratoBd, UnaFacturaTieneUnSoloDuenoMientrasVive) {
  std::unique_ptr<Database> otra = Abrir();
  TomaFactura mia = db_->TomarFactura(7);
  ASSERT_TRUE(mia.bloqueo);

  TomaFactura ajena = otra->TomarFactura(7);
  EXPECT_FALSE(ajena.bloqueo);
  EXPECT_EQ(ajena.pid_dueno, util::IdDeEsteProceso());
  EXPECT_TRUE(otra->TomarFactura(8).bloqueo) << "another invoice is free";

  // Released inside a transaction that is rolled back and after it alike.
  db_->Begin();
  mia.bloqueo.reset();
  db_->Rollback();
  EXPECT_TRUE(otra->TomarFactura(7).bloqueo);
}

TEST_P(ContratoBd, LaConexionQueSeCierraSueltaSusFacturas) {
  if (GetParam() == "sqlite") {
    GTEST_SKIP() << "SQLite locks by file, not by connection (util/bloqueo_archivo_test)";
  }
  std::unique_ptr<Database> otra = Abrir();
  TomaFactura toma = otra->TomarFactura(3);
  ASSERT_TRUE(toma.bloqueo);
  // A process that dies leaves no destructor to run: only its connection
  // (and its files) close.
  // Kept where no destructor ever runs, and still reachable, so that the
  // leak checker does not take the dead process's hold for a fault.
  // One per engine (a single pointer would keep only the first engine's),
  // in a list that is never destroyed either.
  static auto* const de_procesos_muertos = new std::vector<BloqueoFactura*>();
  de_procesos_muertos->push_back(toma.bloqueo.release());
  otra.reset();
  bool libre = false;
  for (int i = 0; i < 50 && !libre; ++i) {
    libre = db_->TomarFactura(3).bloqueo != nullptr;
    if (!libre) usleep(20000);
  }
  EXPECT_TRUE(libre);
}

TEST_P(ContratoBd, UnaBaseOcupadaLoDiceSinElTextoDelMotor) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "PostgreSQL waits for its row locks";
  ajustes_.Set(util::setting::kBdTiempoEspera, "1");
  std::unique_ptr<Database> otra = Abrir();
  db_->Begin();
  try {
    otra->Execute("UPDATE facturas SET estadoemision = 'x'");
    ADD_FAILURE() << "the write went through a locked database";
  } catch (const DbOcupada& e) {
    EXPECT_STREQ(e.what(),
                 "La base de datos está ocupada por otra corrida u otro programa; inténtelo de "
                 "nuevo en unos momentos.");
  }
  db_->Rollback();
}

}  // namespace
}  // namespace zorbel::db::prueba
