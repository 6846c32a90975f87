#include "app/procesos.h"

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace zorbel::app {

void EsperaReal::Esperar(int milisegundos) {
  if (milisegundos > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milisegundos));
}

bool ArranqueReal::Abrir(const std::filesystem::path& programa, const std::string& parametros,
                         std::string* error) {
  std::string ruta = programa.string();
  std::string argumento = parametros;
  char* argv[] = {ruta.data(), argumento.data(), nullptr};
  pid_t pid = 0;
  // The child is not waited for; when the run ends it passes to init.
  const int r = posix_spawn(&pid, ruta.c_str(), nullptr, nullptr, argv, environ);
  if (r != 0) {
    if (error != nullptr) *error = std::strerror(r);
    return false;
  }
  return true;
}

}  // namespace zorbel::app
