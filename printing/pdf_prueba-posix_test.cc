#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "printing/pdf_prueba.h"

namespace zorbel::printing::prueba {

Salida Ejecuta(const std::string& comando) {
  Salida s;
  FILE* p = popen((comando + " 2>/dev/null").c_str(), "r");
  if (!p) return s;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) s.texto.append(buf.data(), n);
  int st = pclose(p);
  s.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

}  // namespace zorbel::printing::prueba
