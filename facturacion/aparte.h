#pragma once
// The bridge between the steps' work, which speaks through the run's
// message accumulator, and the steps' results (Resultado).

#include <string>
#include <type_traits>
#include <utility>

#include "facturacion/resultado.h"
#include "facturacion/run_state.h"

namespace zorbel::facturacion {

// Runs the work of a step with the run's messages set aside: what the work
// says (its messages, HayError, its own code) is the step's result, and the
// run's `Mensajes` and `HayError` are left as they were. When the work
// throws, what it said is added to the run's messages and the exception
// goes on.
template <class Trabajo>
Resultado Aparte(RunState& s, Trabajo&& trabajo) {
  std::string antes = std::exchange(s.control.Mensajes, std::string());
  const bool error_antes = std::exchange(s.control.HayError, false);
  Resultado r;
  try {
    using Devuelve = decltype(trabajo());
    if constexpr (std::is_void_v<Devuelve>) {
      trabajo();
    } else if constexpr (std::is_same_v<Devuelve, bool>) {
      r.codigo = trabajo() ? 1 : 0;
    } else {
      r.codigo = trabajo();
    }
  } catch (...) {
    // The run ends through its top-level handler: what the work said before
    // it threw stays in the run's messages for the failure log.
    s.control.Mensajes = std::move(antes) + s.control.Mensajes;
    s.control.HayError = error_antes || s.control.HayError;
    throw;
  }
  if (s.control.HayError && r.codigo > 0) r.codigo = 0;
  r.mensaje = std::exchange(s.control.Mensajes, std::move(antes));
  s.control.HayError = error_antes;
  return r;
}

}  // namespace zorbel::facturacion
