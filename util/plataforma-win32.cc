/*
 * Implements the platform calls for Windows. Text going to or from the system passes through
 * UTF-16, converted with win32::Ancho and Utf8DeUtf16, and the time calls use the C runtime's _s
 * variants.
 */
#include <stdlib.h>

#include "util/plataforma.h"
#include "util/ruta.h"
#include "util/sistema_win32.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace zorbel::util {

void PrepararProceso() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
}

std::optional<std::string> VariableDeEntorno(const std::string& nombre) {
  const wchar_t* valor = ::_wgetenv(win32::Ancho(nombre).c_str());
  if (valor == nullptr) return std::nullopt;
  std::u16string u;
  // wchar_t is 16 bits on Windows, so each unit is copied as one char16_t for the conversion.
  for (; *valor != L'\0'; ++valor) u += static_cast<char16_t>(*valor);
  return Utf8DeUtf16(u);
}

bool FijarVariableDeEntorno(const std::string& nombre, const std::string& valor) {
  // _wputenv_s changes the C runtime's copy, which _wgetenv reads and which
  // CreateProcessW children inherit through the process environment it
  // keeps in step.
  return ::_wputenv_s(win32::Ancho(nombre).c_str(), win32::Ancho(valor).c_str()) == 0;
}

void BorrarVariableDeEntorno(const std::string& nombre) {
  // An empty value removes the variable.
  ::_wputenv_s(win32::Ancho(nombre).c_str(), L"");
}

std::tm HoraLocal(std::time_t t) {
  std::tm r{};
  ::localtime_s(&r, &t);
  return r;
}

std::tm HoraUtc(std::time_t t) {
  std::tm r{};
  ::gmtime_s(&r, &t);
  return r;
}

std::time_t InstanteDeUtc(std::tm utc) {
  return ::_mkgmtime(&utc);
}

std::filesystem::path RutaDelEjecutable() {
  std::wstring ruta(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
    if (n == 0) return {};
    // GetModuleFileNameW returns the full buffer size when it truncates, so n equal to the size
    // means doubling the buffer and trying again, starting from MAX_PATH (260).
    if (n < ruta.size()) {
      ruta.resize(n);
      return std::filesystem::path(ruta);
    }
    ruta.resize(ruta.size() * 2);  // cut: a longer path (\\?\ prefix)
  }
}

std::vector<std::string> ArgumentosDelPrograma(int, char**) {
  int n = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  std::vector<std::string> r;
  // Index 0 is the program's name and is skipped; a null result from CommandLineToArgvW yields an
  // empty list.
  for (int i = 1; args != nullptr && i < n; ++i) {
    std::u16string u;
    for (const wchar_t* c = args[i]; *c != L'\0'; ++c) u += static_cast<char16_t>(*c);
    r.push_back(Utf8DeUtf16(u));
  }
  // The whole array comes back as one block, freed with a single LocalFree.
  if (args != nullptr) ::LocalFree(args);
  return r;
}

long IdDeEsteProceso() {
  return static_cast<long>(::GetCurrentProcessId());
}

void BorrarSecreto(void* p, size_t n) {
  ::SecureZeroMemory(p, n);
}

}  // namespace zorbel::util
