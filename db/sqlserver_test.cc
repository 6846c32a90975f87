// The T-SQL script of the SQL Server schema defines every view and
// procedure the program calls by name, with every parameter the program
// binds: no SQL Server runs here, so this is read from the texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "db/esquema.h"
#include "db/migracion.h"
#include "db/procedimientos.h"
#include "rutas_compilacion.h"

namespace zorbel::db {
namespace {

// The names of the views that the program's own sources (tests aside) use.
std::set<std::string> VistasQueUsaElPrograma() {
  const std::regex vista(R"(\bvista_[a-z_]+\b)");
  std::set<std::string> out;
  for (const char* carpeta : {"db", "facturacion", "admin", "app", "ventana", "printing"}) {
    const auto raiz = std::filesystem::path(ZORBEL_SOURCE_DIR) / carpeta;
    for (const auto& e : std::filesystem::recursive_directory_iterator(raiz)) {
      const std::string nombre = e.path().filename().string();
      const std::string ext = e.path().extension().string();
      if ((ext != ".h" && ext != ".cc") || nombre.find("_test") != std::string::npos) continue;
      std::ifstream in(e.path());
      std::stringstream texto;
      texto << in.rdbuf();
      const std::string s = texto.str();
      for (std::sregex_iterator m(s.begin(), s.end(), vista), fin; m != fin; ++m) {
        out.insert(m->str());
      }
    }
  }
  return out;
}

TEST(SqlServerTest, ElScriptDefineCadaVistaYProcedimientoQueSeLlama) {
  const std::string script = TextoEsquema("sqlserver");
  const std::set<std::string> vistas = VistasQueUsaElPrograma();
  ASSERT_GE(vistas.size(), 10u) << "the sources were not found under " << ZORBEL_SOURCE_DIR;
  for (const auto& v : vistas) {
    EXPECT_NE(script.find("CREATE VIEW " + v + " AS"), std::string::npos) << v;
  }
  for (const auto& p : Procedimientos()) {
    const std::string nombre(p.nombre, std::string_view(p.nombre).find(';'));
    const size_t inicio = script.find("CREATE PROCEDURE dbo." + nombre + "\n");
    ASSERT_NE(inicio, std::string::npos) << nombre;
    const std::string cuerpo = script.substr(inicio, script.find("\nGO\n", inicio) - inicio);
    for (const auto& d : p.parametros) {
      EXPECT_NE(cuerpo.find(std::string("\n  @") + d.nombre + " "), std::string::npos)
          << nombre << " " << d.nombre;
    }
  }
}

TEST(SqlServerTest, CadaPasoDeMigracionTieneSuTsql) {
  for (const auto& paso : PasosMigracion()) {
    ASSERT_NE(paso.sqlserver, nullptr) << paso.version;
    EXPECT_NE(std::string(paso.sqlserver).find("\nGO\n"), std::string::npos) << paso.version;
  }
}

}  // namespace
}  // namespace zorbel::db
