#pragma once
// One object per thread, made on the thread's first call and destroyed when
// the thread ends (`DelHilo<T>()`).
//
// On Windows this is not a `thread_local` object: MinGW-w64's runtime gives
// back a thread's storage for its `thread_local` objects before it runs
// their destructors, which then write into memory already handed out again
// (seen as another thread's XML text with a byte decremented, and as heap
// corruption when a thread ends). There the object lives on the heap and a
// fiber-local slot's callback, which the system runs while the ending thread
// is still whole, destroys it.

#ifdef _WIN32
#include <cstdint>
#endif

namespace zorbel::util {

#ifdef _WIN32
namespace por_hilo_internal {
// A fiber-local slot; a value put in it is destroyed through `destruir` as
// its thread ends. Never freed: it lives as long as the program.
class Ranura {
 public:
  explicit Ranura(void (*destruir)(void*));
  // This thread's value, null before Poner.
  void* Valor() const;
  // Makes `valor` this thread's value. When the system refuses it, destroys
  // `valor` and throws std::system_error.
  void Poner(void* valor) const;

 private:
  uint32_t indice_;
  void (*destruir_)(void*);
};
}  // namespace por_hilo_internal
#endif

template <class T>
T& DelHilo() {
#ifdef _WIN32
  static const por_hilo_internal::Ranura ranura([](void* p) { delete static_cast<T*>(p); });
  void* p = ranura.Valor();
  if (p == nullptr) {
    p = new T();
    ranura.Poner(p);
  }
  return *static_cast<T*>(p);
#else
  thread_local T instancia;
  return instancia;
#endif
}

}  // namespace zorbel::util
