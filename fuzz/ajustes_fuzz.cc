// The settings file zorbel.ini: reading it, the values in force and the
// masked listing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/archivo_temporal.h"
#include "util/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::util;
  static zorbel::fuzz::ArchivoTemporal archivo(".ini");
  Settings s;
  s.set_use_environment(false);
  std::string err;
  if (!s.LoadFile(archivo.Escribir(data, size), &err)) {
    if (err.empty()) std::abort();
    return 0;
  }
  const std::string listado = "\n" + s.Dump();
  // A secret's value never shows in the listing (unless it is the mask).
  for (const char* nombre : {setting::kBdClave, setting::kClaveCifrado}) {
    const std::string valor = s.Get(nombre);
    if (valor.size() >= 4 && valor != "********" &&
        listado.find("\n" + std::string(nombre) + "=" + valor + "\n") != std::string::npos) {
      std::abort();
    }
  }
  (void)s.GetBool(setting::kRespuestaFacturaEnCeros, false);
  (void)s.GetInt(setting::kBdTiempoEspera, 40);
  (void)s.GetInt(setting::kTimbradoTiempoEspera, 60);
  return 0;
}
