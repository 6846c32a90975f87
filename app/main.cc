// zorbel: issues one invoice per start.
//
//   zorbel "RFC/CLAVE;CANTIDAD;PRECIO[/CLAVE;CANTIDAD;PRECIO...]"
//
// Messages and questions go to standard error; the run's final text (the
// success text or the reasons of the failure) goes to standard output. Exit
// codes: 0 issued (or, with an empty argument, the master data loaded), 1
// failed with nothing left stored, 2 bad call, 3 sent or stamped but
// unfinished (kept; "zorbel-admin pendientes --completar FOLIO" finishes it).
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "app/consola.h"
#include "app/corrida_programa.h"
#include "app/formulario.h"
#include "app/programa.h"

namespace {

using zorbel::app::kSalidaEmitida;
using zorbel::app::kSalidaUso;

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
    return kSalidaUso;
  }
  std::string argumento = argc == 2 ? argv[1] : "";
  if (argumento == "--help") {
    Uso(std::cout);
    return kSalidaEmitida;
  }
  if (argumento == "--version") {
    std::cout << "zorbel " << ZORBEL_VERSION << '\n';
    return kSalidaEmitida;
  }
  return zorbel::app::CorrerPrograma(argv[0], argumento, std::cout, std::cerr);
}
