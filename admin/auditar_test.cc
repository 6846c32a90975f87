// zorbel-admin auditar: the lines it prints and its exit code, on a SQLite
// program folder (the checks themselves are tested in db/ on both engines).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "admin/comandos.h"
#include "db/auditoria.h"
#include "db/database.h"
#include "db/esquema.h"
#include "util/plataforma.h"

namespace zorbel::admin {
namespace {

namespace fs = std::filesystem;

TEST(AuditarTest, PrintsEachViolationWithItsFolioAndFailsUntilClean) {
  const fs::path carpeta =
      fs::temp_directory_path() / ("zorbel-auditar-" + std::to_string(util::IdDeEsteProceso()));
  fs::create_directories(carpeta);
  util::Settings ajustes;
  ajustes.set_use_environment(false);
  ajustes.Set(util::setting::kBdMotor, "sqlite");
  ajustes.Set(util::setting::kBdArchivo, "zorbel.db");
  auto bd = db::Open(ajustes, carpeta.string(), db::Apertura::kCrear);
  db::CrearEsquema(*bd);

  auto correr = [&](Args args, std::string* out) {
    std::istringstream in;
    std::ostringstream o, e;
    Contexto ctx{ajustes, carpeta, in, o, e};
    const int codigo = CmdAuditar(args, ctx);
    *out = o.str();
    return codigo;
  };
  std::string out;
  EXPECT_EQ(correr({}, &out), 0);
  EXPECT_EQ(out.rfind("auditoria: sin violaciones (", 0), 0u) << out;

  // A header left without its lines, as a run killed mid-save would leave it.
  bd->Execute(
      "INSERT INTO facturas (idempresa, serie, numfactura, tipofactura, totalpagar)"
      " VALUES (1, 'A', 7, 'Cliente', 0)");
  EXPECT_EQ(correr({}, &out), 1);
  EXPECT_EQ(out,
            "factura_sin_lineas: A7 (idfactura 1): la factura no tiene líneas\n"
            "auditoria: 1 violación (" +
                std::to_string(db::Revisiones().size()) + " revisiones)\n");

  EXPECT_EQ(correr({"--todo"}, &out), 2);
  bd.reset();
  fs::remove_all(carpeta);
}

}  // namespace
}  // namespace zorbel::admin
