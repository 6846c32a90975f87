#include "facturacion/procesos.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace zorbel::facturacion {

void EsperaReal::Esperar(int milisegundos) {
  if (milisegundos > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milisegundos));
}

bool ArranqueReal::Ejecutar(const std::filesystem::path& programa,
                            const std::vector<std::string>& argumentos, int limite_ms,
                            std::string* error) {
  std::string ruta = programa.string();
  std::vector<std::string> args = argumentos;
  std::vector<char*> argv = {ruta.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int r = posix_spawn(&pid, ruta.c_str(), nullptr, nullptr, argv.data(), environ);
  if (r != 0) {
    if (error != nullptr) *error = std::strerror(r);
    return false;
  }
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(limite_ms);
  int estado = 0;
  while (true) {
    const pid_t w = waitpid(pid, &estado, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) {
      if (error != nullptr) *error = std::strerror(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= fin) {
      kill(pid, SIGKILL);
      waitpid(pid, &estado, 0);
      if (error != nullptr) {
        *error = "no terminó en " + std::to_string(limite_ms) + " ms";
      }
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(estado) && WEXITSTATUS(estado) == 0) return true;
  if (error != nullptr) {
    *error = WIFEXITED(estado) ? "terminó con el código " + std::to_string(WEXITSTATUS(estado))
                               : "terminó por la señal " + std::to_string(WTERMSIG(estado));
  }
  return false;
}

}  // namespace zorbel::facturacion
