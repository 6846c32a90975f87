#include "util/proceso_hijo.h"
#include "util/ruta.h"
#include "util/sistema_win32.h"

namespace zorbel::util {

namespace {

using win32::Manija;

// Starts `args` with `salida` (when given) as its standard output; the
// process handle, or an invalid one. With `programa`, that file is started
// as it is named, not looked up.
Manija Iniciar(const std::vector<std::string>& args, HANDLE salida,
               const std::filesystem::path& programa = {}) {
  if (args.empty()) return Manija();
  std::wstring linea = win32::Ancho(LineaDeOrdenesWindows(args));
  STARTUPINFOW inicio{};
  inicio.cb = sizeof inicio;
  if (salida != nullptr) {
    inicio.dwFlags = STARTF_USESTDHANDLES;
    inicio.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    inicio.hStdOutput = salida;
    inicio.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION info{};
  // No application name: the first word of the line is looked up as the
  // system does (the program's folder, the current one, PATH; ".exe" added).
  if (!::CreateProcessW(programa.empty() ? nullptr : programa.c_str(), linea.data(), nullptr,
                        nullptr, salida != nullptr, 0, nullptr, nullptr, &inicio, &info)) {
    return Manija();
  }
  ::CloseHandle(info.hThread);
  return Manija(info.hProcess);
}

}  // namespace

ProcesoHijo::ProcesoHijo(std::vector<std::string> args, const std::string& marca) {
  SECURITY_ATTRIBUTES heredable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE leer = nullptr;
  HANDLE escribir = nullptr;
  if (!::CreatePipe(&leer, &escribir, &heredable, 0)) return;
  Manija lectura(leer);
  Manija escritura(escribir);
  // Only the child's end is inherited.
  ::SetHandleInformation(leer, HANDLE_FLAG_INHERIT, 0);
  Manija proceso = Iniciar(args, escribir);
  escritura.Cerrar();
  if (!proceso.valida()) return;
  proceso_ = reinterpret_cast<intptr_t>(proceso.Soltar());
  // An anonymous pipe has no wait with a timeout: it is looked at until
  // the line comes, the child ends or ten seconds pass.
  const ULONGLONG limite = ::GetTickCount64() + 10000;
  std::string linea;
  while (::GetTickCount64() < limite) {
    DWORD disponibles = 0;
    if (!::PeekNamedPipe(leer, nullptr, 0, nullptr, &disponibles, nullptr)) break;
    if (disponibles == 0) {
      ::Sleep(5);
      continue;
    }
    char c;
    DWORD n = 0;
    if (!::ReadFile(leer, &c, 1, &n, nullptr) || n != 1) break;
    if (c == '\r') continue;
    if (c != '\n') {
      linea += c;
    } else if (linea.rfind(marca, 0) == 0) {
      linea_ = linea;
      break;
    } else {
      linea.clear();
    }
  }
}

ProcesoHijo::~ProcesoHijo() {
  if (proceso_ != -1) {
    const HANDLE h = reinterpret_cast<HANDLE>(proceso_);
    ::TerminateProcess(h, 1);
    ::WaitForSingleObject(h, INFINITE);
    ::CloseHandle(h);
  }
}

bool EjecutarHastaElFin(std::vector<std::string> args) {
  Manija proceso = Iniciar(args, nullptr);
  if (!proceso.valida()) return false;
  DWORD codigo = 1;
  return ::WaitForSingleObject(proceso.get(), INFINITE) == WAIT_OBJECT_0 &&
         ::GetExitCodeProcess(proceso.get(), &codigo) && codigo == 0;
}

bool EjecutarConLimite(const std::filesystem::path& programa,
                       const std::vector<std::string>& argumentos, int limite_ms,
                       std::string* error) {
  std::vector<std::string> args = {Utf8DeRuta(programa)};
  args.insert(args.end(), argumentos.begin(), argumentos.end());
  Manija proceso = Iniciar(args, nullptr, programa);
  if (!proceso.valida()) {
    if (error != nullptr) *error = win32::MensajeDeError(::GetLastError());
    return false;
  }
  const DWORD espera = ::WaitForSingleObject(proceso.get(), static_cast<DWORD>(limite_ms));
  if (espera != WAIT_OBJECT_0) {
    ::TerminateProcess(proceso.get(), 1);
    ::WaitForSingleObject(proceso.get(), INFINITE);
    if (error != nullptr) *error = "no terminó en " + std::to_string(limite_ms) + " ms";
    return false;
  }
  DWORD codigo = 1;
  ::GetExitCodeProcess(proceso.get(), &codigo);
  if (codigo == 0) return true;
  if (error != nullptr) *error = "terminó con el código " + std::to_string(codigo);
  return false;
}

int ReemplazarPor(const std::vector<std::string>& args, std::string* error) {
  Manija proceso = Iniciar(args, nullptr);
  if (!proceso.valida()) {
    *error = args.empty() ? "sin programa" : win32::MensajeDeError(::GetLastError());
    return -1;
  }
  DWORD codigo = 1;
  ::WaitForSingleObject(proceso.get(), INFINITE);
  ::GetExitCodeProcess(proceso.get(), &codigo);
  return static_cast<int>(codigo);
}

}  // namespace zorbel::util
