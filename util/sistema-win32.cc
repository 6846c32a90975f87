#include "util/sistema_win32.h"

#include "util/ruta.h"

namespace zorbel::util::win32 {

std::wstring Ancho(std::string_view utf8) {
  const std::u16string u = Utf16DeUtf8(utf8);
  return std::wstring(u.begin(), u.end());
}

std::string MensajeDeError(DWORD codigo) {
  wchar_t* texto = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  std::u16string u;
  for (DWORD i = 0; i < n; ++i) u += static_cast<char16_t>(texto[i]);
  if (texto != nullptr) LocalFree(texto);
  while (!u.empty() && (u.back() == u'\n' || u.back() == u'\r' || u.back() == u' ' ||
                        u.back() == u'.')) {
    u.pop_back();
  }
  if (u.empty()) return "error " + std::to_string(codigo) + " del sistema";
  return Utf8DeUtf16(u);
}

}  // namespace zorbel::util::win32
