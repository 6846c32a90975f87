#pragma once
// The grammar of the run's single argument:
//   argument     = customer-RFC *("/" line-segment), or one line-segment when
//                  the argument holds no "/"
//   line-segment = product-key ";" quantity ";" price
// Nothing is trimmed; a last segment that is blank (a closing "/") is no
// line unless it is the only one; a part that a segment lacks is empty; further ";" stay
// in the price.

#include <string>
#include <string_view>
#include <vector>

#include "app/grid.h"

namespace zorbel::app {

struct Segmento {
  std::string clave, cantidad, precio;
  friend bool operator==(const Segmento&, const Segmento&) = default;
};

struct Argumento {
  bool manual = false;  // trimmed of blanks and control characters, empty
  bool tiene_rfc = false;
  std::string rfc;  // untrimmed
  std::vector<Segmento> segmentos;
};

// Splits the argument; linear in its length.
Argumento LeerArgumento(std::string_view argumento);
Segmento LeerSegmento(std::string_view segmento);

// Puts each segment into the grid by the new-row rule: key, quantity and
// price into columns 1, 3 and 4 of the row, column 2 cleared.
void LlenarGrid(const std::vector<Segmento>& segmentos, GridProductos& grid);

}  // namespace zorbel::app
