#pragma once
// The result of a step of the run or of a stored-procedure call.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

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

// The work of a step stopped by an exception after it had said something.
// It goes on in place of that exception: what() is that exception's text,
// `dicho()` what the work had said before (the driver puts it into the
// failure log ahead of the error).
class TrabajoInterrumpido : public std::runtime_error {
 public:
  TrabajoInterrumpido(std::string dicho, const std::string& error, std::exception_ptr causa)
      : std::runtime_error(error), dicho_(std::move(dicho)), causa_(std::move(causa)) {}
  const std::string& dicho() const { return dicho_; }
  // The exception that stopped the work.
  const std::exception_ptr& causa() const { return causa_; }
  // True when the exception that stopped the work is an `E`.
  template <class E>
  bool Es() const {
    if (!causa_) return false;
    try {
      std::rethrow_exception(causa_);
    } catch (const E&) {
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  std::string dicho_;
  std::exception_ptr causa_;
};

// Runs `trabajo` for a work that has said `dicho` so far (read when it
// throws): an exception it throws goes on as is when nothing was said, and
// as TrabajoInterrumpido carrying `dicho` (ahead of what an inner one
// carried) otherwise.
template <class Trabajo>
decltype(auto) SinPerderDicho(const std::string& dicho, Trabajo&& trabajo) {
  try {
    return trabajo();
  } catch (const TrabajoInterrumpido& e) {
    if (dicho.empty()) throw;
    throw TrabajoInterrumpido(dicho + e.dicho(), e.what(), e.causa());
  } catch (const std::exception& e) {
    if (dicho.empty()) throw;
    throw TrabajoInterrumpido(dicho, e.what(), std::current_exception());
  }
}

}  // namespace zorbel::facturacion
