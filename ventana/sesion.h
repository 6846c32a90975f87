#pragma once
// What one start of the window holds for its whole life: the settings of the
// program folder, the database, the clock of the configured time zone, the
// steps over them, the run's form and its state. The same wiring as a
// command-line run, with the window's prompt.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "db/database.h"
#include "facturacion/criptografia_openssl.h"
#include "facturacion/etapas_bd.h"
#include "facturacion/facturador.h"
#include "facturacion/prompt.h"
#include "util/settings.h"
#include "util/zona_horaria.h"

namespace zorbel::ventana {

class Sesion {
 public:
  // Opens the settings and the database of `carpeta`; on failure returns
  // nothing and says why in `error`.
  static std::unique_ptr<Sesion> Abrir(const std::filesystem::path& carpeta,
                                       facturacion::Prompt& prompt, std::string* error);

  facturacion::Corrida& corrida() { return corrida_; }
  facturacion::Etapas& etapas() { return *etapas_; }
  facturacion::Facturador& form() { return *form_; }
  const std::filesystem::path& carpeta() const { return carpeta_; }
  db::Database& bd() { return *bd_; }
  const util::Clock& reloj() const { return *reloj_; }

 private:
  Sesion() = default;
  std::filesystem::path carpeta_;
  util::Settings ajustes_;
  std::unique_ptr<db::Database> bd_;
  std::optional<util::RelojZona> reloj_;
  facturacion::CriptografiaOpenSSL cripto_;
  std::unique_ptr<facturacion::EtapasBD> etapas_;
  std::unique_ptr<facturacion::Facturador> form_;
  facturacion::Corrida corrida_;
};

}  // namespace zorbel::ventana
