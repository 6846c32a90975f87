#pragma once
// The local PAC as a child process on a free loopback port, for the tests
// that issue through it; ended with the object.

#include <string>

#include "rutas_compilacion.h"
#include "util/proceso_hijo.h"

namespace zorbel::facturacion {

class SimuladorPac {
 public:
  SimuladorPac(const std::string& usuario, const std::string& clave, int segundos)
      : hijo_({ZORBEL_PAC_SIMULADOR, "--puerto", "0", "--usuario", usuario, "--clave", clave,
               "--segundos", std::to_string(segundos)},
              "puerto=") {}
  // 0 when it did not start.
  int puerto() const { return hijo_.Linea().empty() ? 0 : std::stoi(hijo_.Linea().substr(7)); }

 private:
  util::ProcesoHijo hijo_;
};

}  // namespace zorbel::facturacion
