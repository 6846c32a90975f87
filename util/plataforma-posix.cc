/*
 * Implements the platform calls for POSIX as thin wrappers over the C library and system calls:
 * environment, time conversion, executable path, arguments, process id and zeroing.
 */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <system_error>

#include "util/plataforma.h"

namespace zorbel::util {

void PrepararProceso() {}

std::optional<std::string> VariableDeEntorno(const std::string& nombre) {
  if (const char* valor = std::getenv(nombre.c_str())) return std::string(valor);
  return std::nullopt;
}

bool FijarVariableDeEntorno(const std::string& nombre, const std::string& valor) {
  // The final 1 overwrites a variable that is already set.
  return ::setenv(nombre.c_str(), valor.c_str(), 1) == 0;
}

void BorrarVariableDeEntorno(const std::string& nombre) {
  ::unsetenv(nombre.c_str());
}

std::tm HoraLocal(std::time_t t) {
  std::tm r{};
  ::localtime_r(&t, &r);
  return r;
}

std::tm HoraUtc(std::time_t t) {
  std::tm r{};
  ::gmtime_r(&t, &r);
  return r;
}

std::time_t InstanteDeUtc(std::tm utc) {
  return ::timegm(&utc);
}

std::filesystem::path RutaDelEjecutable() {
  std::error_code ec;
  // With ec, a missing /proc or an unreadable link gives an empty path instead of throwing.
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

std::vector<std::string> ArgumentosDelPrograma(int argc, char** argv) {
  // argv[0], the program's name, is left out; with argc 1 or 0 the list is empty.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

long IdDeEsteProceso() {
  return static_cast<long>(::getpid());
}

void BorrarSecreto(void* p, size_t n) {
  ::explicit_bzero(p, n);
}

}  // namespace zorbel::util
