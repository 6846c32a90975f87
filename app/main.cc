// zorbel: issues one invoice per start.
//
//   zorbel "RFC/CLAVE;CANTIDAD;PRECIO[/CLAVE;CANTIDAD;PRECIO...]"
//
// Messages and questions go to standard error; the run's final text (the
// success text or the reasons of the failure) goes to standard output. Exit
// code 0 only when the invoice was stored and issued (or, with an empty
// argument, when the master data were loaded).
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "app/consola.h"
#include "app/corrida_programa.h"
#include "app/formulario.h"
#include "app/programa.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFallo = 1;
constexpr int kExitUso = 2;

void Uso(std::ostream& out) {
  out << "uso: zorbel \"RFC/CLAVE;CANTIDAD;PRECIO[/CLAVE;CANTIDAD;PRECIO...]\"\n"
         "     zorbel \"\"          pantalla manual: carga y muestra la empresa, el siguiente\n"
         "                        número de factura y el certificado\n"
         "     zorbel --help | --version\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "zorbel: se espera un solo argumento (entre comillas)\n";
    Uso(std::cerr);
    return kExitUso;
  }
  std::string argumento = argc == 2 ? argv[1] : "";
  if (argumento == "--help") {
    Uso(std::cout);
    return kExitOk;
  }
  if (argumento == "--version") {
    std::cout << "zorbel " << ZORBEL_VERSION << '\n';
    return kExitOk;
  }
  return zorbel::app::CorrerPrograma(argv[0], argumento, std::cout, std::cerr) ? kExitOk
                                                                               : kExitFallo;
}
