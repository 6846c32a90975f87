#include "util/biblioteca.h"
#include "util/sistema_win32.h"

namespace zorbel::util {

void* AbrirBiblioteca(const std::string& nombre, std::string* error) {
  HMODULE h = ::LoadLibraryW(win32::Ancho(nombre).c_str());
  if (h == nullptr) *error = nombre + ": " + win32::MensajeDeError(::GetLastError());
  return reinterpret_cast<void*>(h);
}

void* SimboloDe(void* biblioteca, const char* simbolo, std::string* error) {
  FARPROC s = ::GetProcAddress(static_cast<HMODULE>(biblioteca), simbolo);
  if (s == nullptr) *error = std::string(simbolo) + ": " + win32::MensajeDeError(::GetLastError());
  return reinterpret_cast<void*>(s);
}

}  // namespace zorbel::util
