#pragma once
// The SAT's CFDI 4.0 catalogues (c_Moneda, c_UsoCFDI, c_TasaOCuota, ...),
// read once per process from the copies carried in the program, with their
// validity dates.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorbel::sat {

// Lets the tables be searched with a std::string_view, without a copy.
struct HashTexto {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <typename V>
using MapaTexto = std::unordered_map<std::string, V, HashTexto, std::equal_to<>>;

// One row of a catalogue: its values by column, texts as the SAT writes them.
class Fila {
 public:
  Fila(std::shared_ptr<const std::vector<std::string>> columnas, std::vector<std::string> valores)
      : columnas_(std::move(columnas)), valores_(std::move(valores)) {}
  // The value of the column; empty when the column does not exist.
  const std::string& operator[](std::string_view columna) const;
  // The column read as a flag ("1" true; "" or "0" false).
  bool Marca(std::string_view columna) const { return (*this)[columna] == "1"; }
  // True when the row is in force on `fecha` ("yyyy-mm-dd" or a CFDI Fecha):
  // vigencia_desde <= fecha and, when vigencia_hasta is set, fecha <= it.
  bool VigenteEn(std::string_view fecha) const;

 private:
  std::shared_ptr<const std::vector<std::string>> columnas_;
  std::vector<std::string> valores_;
};

class Tabla {
 public:
  const std::vector<Fila>& Filas() const { return filas_; }
  // The row whose first column is `clave`; null when there is none.
  const Fila* Buscar(std::string_view clave) const;
  // The same, null too when the row is not in force on `fecha`.
  const Fila* Vigente(std::string_view clave, std::string_view fecha) const;

 private:
  friend class Catalogos;
  std::vector<Fila> filas_;
  MapaTexto<size_t> por_clave_;
};

class Catalogos {
 public:
  // The catalogues carried in the program; each table is read on its first
  // use (a document rarely needs the large ones).
  static const Catalogos& Sat();

  // The table named like its file ("cfdi_40_monedas"); an empty table when
  // there is none.
  const Tabla& operator[](std::string_view nombre) const;

  // Reads a catalogue from its CREATE TABLE text and its INSERT rows (the
  // SQL of data/sat/catalogos). Exposed for tests.
  static Tabla Leer(std::string_view esquema, std::string_view filas);

 private:
  struct Entrada {
    std::string_view esquema, filas;
    std::once_flag leida;
    Tabla tabla;
  };
  MapaTexto<std::unique_ptr<Entrada>> tablas_;
};

}  // namespace zorbel::sat
