#pragma once
// The result of a step of the run or of a stored-procedure call.

#include <cstdint>
#include <string>

namespace zorbel::facturacion {

// What a step says: its code (above 0 when it succeeded; a step that makes
// a record gives its id here, a refused call its non-positive code) and its
// message, ready to be shown ("" when there is nothing to say; a step that
// succeeded may still carry a warning).
struct Resultado {
  int32_t codigo = 1;
  std::string mensaje;
  bool ok() const { return codigo > 0; }
};

}  // namespace zorbel::facturacion
