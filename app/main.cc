// zorbel: issues one invoice per start. See README.md for the argument.
#include <iostream>
#include <string_view>

#include "app/programa.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::string_view a = argv[1];
    if (a == "--help") {
      std::cout << "uso: zorbel \"RFC/CLAVE;CANTIDAD;PRECIO[/CLAVE;CANTIDAD;PRECIO...]\"\n";
      return 0;
    }
    if (a == "--version") {
      std::cout << "zorbel " << ZORBEL_VERSION << '\n';
      return 0;
    }
  }
  std::cerr << "zorbel: la corrida aún no está disponible\n";
  return 1;
}
