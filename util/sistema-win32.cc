/*
 * Win32 helpers for the other *-win32 files. Ancho turns UTF-8 into the wide strings the W calls
 * take. MensajeDeError turns an error code into the system's own text. DescriptorPrivado builds an
 * owner-only security descriptor from the SID that UsuarioDelProceso reads out of the process
 * token.
 */
#include "util/ruta.h"
#include "util/sistema_win32.h"

// After windows.h, which they need.
#include <sddl.h>

namespace zorbel::util::win32 {

std::wstring Ancho(std::string_view utf8) {
  const std::u16string u = Utf16DeUtf8(utf8);
  // wchar_t is 16 bits on Windows, so each UTF-16 unit copies across unchanged.
  return std::wstring(u.begin(), u.end());
}

std::string MensajeDeError(DWORD codigo) {
  wchar_t* texto = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and writes its address through the cast
  // pointer, which is why LocalFree follows. On failure n is 0.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  std::u16string u;
  for (DWORD i = 0; i < n; ++i) u += static_cast<char16_t>(texto[i]);
  if (texto != nullptr) LocalFree(texto);
  // Drops the trailing line break, blanks and final period the system appends, e.g. "Access is
  // denied.\r\n" becomes "Access is denied".
  while (!u.empty() &&
         (u.back() == u'\n' || u.back() == u'\r' || u.back() == u' ' || u.back() == u'.')) {
    u.pop_back();
  }
  if (u.empty()) return "error " + std::to_string(codigo) + " del sistema";
  return Utf8DeUtf16(u);
}

std::string UsuarioDelProceso() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  Manija cierre(token);
  DWORD largo = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &largo);
  std::string datos(largo, '\0');
  if (largo == 0 || !::GetTokenInformation(token, TokenUser, datos.data(), largo, &largo)) {
    return {};
  }
  const PSID sid = reinterpret_cast<TOKEN_USER*>(datos.data())->User.Sid;
  if (!::IsValidSid(sid)) return {};
  // The SID is copied as raw bytes, as many as GetLengthSid reports, so the string's data() can
  // serve as a PSID.
  return std::string(static_cast<const char*>(sid), ::GetLengthSid(sid));
}

DescriptorSeguridad DescriptorPrivado() {
  std::string usuario = UsuarioDelProceso();
  wchar_t* sid = nullptr;
  // usuario.data() is passed where a PSID is expected.
  if (usuario.empty() || !::ConvertSidToStringSidW(usuario.data(), &sid)) {
    return nullptr;
  }
  // P: protected, nothing inherited; FA: full access; SY: the system.
  const std::wstring sddl = L"D:P(A;;FA;;;SY)(A;;FA;;;" + std::wstring(sid) + L")";
  ::LocalFree(sid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    return nullptr;
  }
  return DescriptorSeguridad(descriptor);
}

}  // namespace zorbel::util::win32
