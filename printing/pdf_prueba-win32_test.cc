// Windows has neither poppler's tools nor a POSIX shell: the PDF a Windows
// program writes is read on Linux, by the black box of scripts/windows.
#include "printing/pdf_prueba.h"

namespace zorbel::printing::prueba {

Salida Ejecuta(const std::string&) {
  return {};
}

}  // namespace zorbel::printing::prueba
