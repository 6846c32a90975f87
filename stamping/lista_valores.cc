#include "stamping/lista_valores.h"

#include "util/strings.h"

namespace zorbel::stamping {

void ListaValores::Agregar(std::string_view nombre, std::string_view valor) {
  std::string line(nombre);
  line += '=';
  line += valor;
  lineas_.push_back(std::move(line));
}

const std::string* ListaValores::Buscar(std::string_view nombre) const {
  const std::string wanted = util::ToLowerAscii(nombre);
  for (const std::string& line : lineas_) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (util::ToLowerAscii(std::string_view(line).substr(0, eq)) == wanted) return &line;
  }
  return nullptr;
}

std::string ListaValores::Valor(std::string_view nombre) const {
  const std::string* line = Buscar(nombre);
  return line == nullptr ? std::string() : line->substr(line->find('=') + 1);
}

bool ListaValores::Tiene(std::string_view nombre) const {
  return Buscar(nombre) != nullptr;
}

std::string ListaValores::Texto() const {
  std::string out;
  for (const std::string& line : lineas_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace zorbel::stamping
