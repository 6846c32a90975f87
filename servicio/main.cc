// zorbel-servicio: placeholder until the server lands.
#include <iostream>

int main() {
  std::cerr << "zorbel-servicio: todavía no atiende peticiones\n";
  return 1;
}
