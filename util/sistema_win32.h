#pragma once
// What the *-win32.cc files of util share: names in UTF-16 for the W calls
// and the system's own words for an error. Included only by those files.

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zorbel::util::win32 {

// `utf8` as the UTF-16 text the W calls take.
std::wstring Ancho(std::string_view utf8);

// The system's description of `codigo` (GetLastError), in UTF-8 and without
// the trailing line break.
std::string MensajeDeError(DWORD codigo);

// A security descriptor whose ACL, not inherited from the folder, grants
// full control to the user this process runs as and to SYSTEM alone;
// nothing when it could not be made. Freed with LocalFree.
struct LiberarLocal {
  void operator()(void* p) const { ::LocalFree(p); }
};
using DescriptorSeguridad = std::unique_ptr<void, LiberarLocal>;
DescriptorSeguridad DescriptorPrivado();

// The SID of the user this process runs as, its bytes in a string (a PSID
// is its data()); empty when the system does not say.
std::string UsuarioDelProceso();

// Closes a handle when it goes.
class Manija {
 public:
  explicit Manija(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Manija(const Manija&) = delete;
  Manija& operator=(const Manija&) = delete;
  Manija& operator=(Manija&& otra) noexcept {
    if (this != &otra) {
      Cerrar();
      h_ = otra.Soltar();
    }
    return *this;
  }
  ~Manija() { Cerrar(); }
  HANDLE get() const { return h_; }
  bool valida() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Closes now; false when CloseHandle failed.
  bool Cerrar() {
    const bool ok = !valida() || CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }
  HANDLE Soltar() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

}  // namespace zorbel::util::win32
