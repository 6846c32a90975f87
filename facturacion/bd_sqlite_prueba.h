#pragma once
// The SQLite database of the tests that run the whole issuance: a new
// "admin.db" in a folder, with our schema, opened through settings that
// ignore the environment.

#include <filesystem>
#include <memory>

#include "db/database.h"
#include "db/esquema.h"
#include "util/settings.h"

namespace zorbel::facturacion {

inline std::unique_ptr<db::Database> CrearBdSqlite(util::Settings& ajustes,
                                                   const std::filesystem::path& carpeta,
                                                   const char* clave_cifrado) {
  ajustes.set_use_environment(false);
  ajustes.Set(util::setting::kBdMotor, "sqlite");
  ajustes.Set(util::setting::kBdArchivo, "admin.db");
  ajustes.Set(util::setting::kClaveCifrado, clave_cifrado);
  std::unique_ptr<db::Database> bd = db::Open(ajustes, carpeta.string(), db::Apertura::kCrear);
  db::CrearEsquema(*bd);
  return bd;
}

}  // namespace zorbel::facturacion
