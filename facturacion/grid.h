#pragma once
// The columns of the product grid as the window shows the invoice lines (one fixed header row, a
// check box in column 0, columns 8 to 14 hidden), and the reading of a number as the grid reads it.
// Messages name a line's value by its column title.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zorbel::facturacion {

// Column numbers of the grid.
enum Columna : int {
  kColCheck = 0,
  kColClave = 1,
  kColDescripcion = 2,
  kColCantidad = 3,
  kColPrecio = 4,
  kColSubtotal = 5,
  kColIVA = 6,
  kColTotal = 7,
  kColIDProducto = 8,
  kColIDCuentaContable = 9,
  kColIDClaveProdServ = 10,
  kColIDClaveUnidad = 11,
  kColUnidadMed = 12,
  kColCveUnidadMed = 13,
  kColCveProdServ = 14,
};

inline constexpr int kColumnasGrid = 15;
extern const std::array<const char*, kColumnasGrid> kEncabezadosGrid;
extern const std::array<int, 8> kAnchosGrid;  // widths of columns 0 to 7
inline constexpr int kAltoEncabezadoGrid = 28;

// The title of column `col`; empty outside the grid.
const char* EncabezadoGrid(int col);

// True when every comma of `texto` groups thousands of its whole part.
bool ComasDeMiles(std::string_view texto);

// A number as the grid reads it: grouping commas ignored (a comma elsewhere
// than between groups of three digits of the whole part makes the text not a
// number: "1,5", "1,50.00", "0.1,5"), empty or "-" is 0. Returns nothing when
// the text is not a decimal number or its value is beyond the range of
// double ("1e999", "inf", "0x10").
std::optional<double> LeerNumero(std::string_view texto);

}  // namespace zorbel::facturacion
