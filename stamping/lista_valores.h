#pragma once
// A name=value text list: how the stamping settings go into the client and
// how its results come back. Lines keep their order; a name is looked up
// without regard to ASCII case, and the first line with that name wins.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zorbel::stamping {

class ListaValores {
 public:
  ListaValores() = default;
  ListaValores(std::initializer_list<std::string> lineas) : lineas_(lineas) {}

  // Appends the line `nombre` "=" `valor` (a name is not checked for "=").
  void Agregar(std::string_view nombre, std::string_view valor);
  // Appends a whole line as given.
  void AgregarLinea(std::string line) { lineas_.push_back(std::move(line)); }

  // The value after the first "=" of the first line named `nombre`; empty
  // text when there is no such line.
  std::string Valor(std::string_view nombre) const;
  // True when some line is named `nombre`.
  bool Tiene(std::string_view nombre) const;

  const std::vector<std::string>& Lineas() const { return lineas_; }
  size_t Cuenta() const { return lineas_.size(); }
  // The lines joined, each followed by CR LF.
  std::string Texto() const;

 private:
  // The line named `nombre`, or null.
  const std::string* Buscar(std::string_view nombre) const;

  std::vector<std::string> lineas_;
};

}  // namespace zorbel::stamping
