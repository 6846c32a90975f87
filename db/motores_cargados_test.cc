#include "db/motores_cargados.h"

#include <gtest/gtest.h>

#include <string>

#include "db/database.h"

namespace zorbel::db {
namespace {

// An engine whose library or entry point is missing says which Debian
// package to install, and why the loader refused it.
TEST(MotoresCargadosTest, AMissingEngineNamesThePackageToInstall) {
  struct Caso {
    const char* biblioteca;
    const char* simbolo;
    const char* causa;  // part of the loader's reason
  } casos[] = {
      {"libsoci_inexistente.so.4.0", "factory_postgresql", "libsoci_inexistente.so.4.0"},
      {"libsoci_postgresql.so.4.0", "factory_inexistente", "factory_inexistente"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.biblioteca);
    try {
      SimboloDeMotor(caso.biblioteca, caso.simbolo, "PostgreSQL", "libsoci-postgresql4.0");
      ADD_FAILURE() << "cargó";
    } catch (const DbError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind("No se pudo cargar el motor de base de datos PostgreSQL: pida al "
                        "administrador del equipo que instale el paquete libsoci-postgresql4.0 "
                        "de Debian (",
                        0),
                0u)
          << m;
      EXPECT_NE(m.find(caso.causa), std::string::npos) << m;
    }
  }
}

}  // namespace
}  // namespace zorbel::db
