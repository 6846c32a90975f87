#include <dlfcn.h>

#include "util/biblioteca.h"

namespace zorbel::util {

namespace {

std::string Razon() {
  const char* r = ::dlerror();
  return r != nullptr ? r : "causa desconocida";
}

}  // namespace

void* AbrirBiblioteca(const std::string& nombre, std::string* error) {
  // Global, so that the library's symbols and the type information it shares
  // with the program are one.
  void* h = ::dlopen(nombre.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (h == nullptr) *error = Razon();
  ::dlerror();
  return h;
}

void* SimboloDe(void* biblioteca, const char* simbolo, std::string* error) {
  ::dlerror();
  void* s = ::dlsym(biblioteca, simbolo);
  if (s == nullptr) *error = Razon();
  return s;
}

}  // namespace zorbel::util
