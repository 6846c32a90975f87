/*
 * Backs the Windows per-thread object with a fiber-local slot. Poner wraps each value with its
 * destroyer in a heap Entrada, and the slot's callback, run as the thread ends, destroys the
 * object and frees the wrapper.
 */
#include <system_error>

#include "util/por_hilo.h"
#include "util/sistema_win32.h"

namespace zorbel::util::por_hilo_internal {
namespace {

// What a slot holds: the object and how to destroy it, as every slot shares
// the one callback.
struct Entrada {
  void* objeto;
  void (*destruir)(void*);
};

void WINAPI AlTerminarElHilo(void* valor) {
  auto* entrada = static_cast<Entrada*>(valor);
  // A null slot value has nothing to destroy.
  if (entrada == nullptr) return;
  entrada->destruir(entrada->objeto);
  delete entrada;
}

[[noreturn]] void Fallo(const char* que) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), que);
}

}  // namespace

Ranura::Ranura(void (*destruir)(void*)) : indice_(FlsAlloc(AlTerminarElHilo)), destruir_(destruir) {
  if (indice_ == FLS_OUT_OF_INDEXES) Fallo("FlsAlloc");
}

void* Ranura::Valor() const {
  const auto* entrada = static_cast<const Entrada*>(FlsGetValue(indice_));
  return entrada == nullptr ? nullptr : entrada->objeto;
}

void Ranura::Poner(void* valor) const {
  auto* entrada = new Entrada{valor, destruir_};
  // On failure, both the wrapper and the value are freed here, since no callback would ever see
  // them.
  if (!FlsSetValue(indice_, entrada)) {
    delete entrada;
    destruir_(valor);
    Fallo("FlsSetValue");
  }
}

}  // namespace zorbel::util::por_hilo_internal
