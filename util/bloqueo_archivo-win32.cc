#include <cstdlib>
#include <system_error>

#include "util/bloqueo_archivo.h"
#include "util/ruta.h"
#include "util/sistema_win32.h"

namespace zorbel::util {

namespace {

using win32::Manija;

// A lock of Windows is mandatory on the bytes it covers: the byte locked
// lies far past the holder's process id, which others read.
constexpr DWORD kByteBloqueado = 0x7FFFFFFF;

bool Bloquear(HANDLE h) {
  OVERLAPPED donde{};
  donde.Offset = kByteBloqueado;
  return ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &donde) != 0;
}

// True while a process with `pid` runs.
bool Vive(pid_t pid) {
  Manija proceso(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (!proceso.valida()) return ::GetLastError() == ERROR_ACCESS_DENIED;
  return ::WaitForSingleObject(proceso.get(), 0) == WAIT_TIMEOUT;
}

// The holder written in the file; 0 when none is yet, or when the one
// written has ended.
pid_t LeerDueno(HANDLE h) {
  char texto[32] = {};
  OVERLAPPED desde{};
  DWORD n = 0;
  if (!::ReadFile(h, texto, sizeof texto - 1, &n, &desde) || n == 0) return 0;
  const auto pid = static_cast<pid_t>(std::strtol(texto, nullptr, 10));
  return pid > 0 && Vive(pid) ? pid : 0;
}

void EscribirDueno(HANDLE h, const std::string& texto) {
  LARGE_INTEGER cero{};
  DWORD n = 0;
  // As on POSIX, the lock holds all the same when its holder's name is missing.
  if (::SetFilePointerEx(h, cero, nullptr, FILE_BEGIN) && ::SetEndOfFile(h)) {
    ::WriteFile(h, texto.data(), static_cast<DWORD>(texto.size()), &n, nullptr);
  }
}

}  // namespace

BloqueoArchivo::Estado BloqueoArchivo::Tomar(const std::filesystem::path& archivo,
                                             std::unique_ptr<BloqueoArchivo>* bloqueo, pid_t* dueno,
                                             std::string* error) {
  *dueno = 0;
  std::error_code ec;
  std::filesystem::create_directories(archivo.parent_path(), ec);
  if (ec) {
    *error = "No se pudo crear la carpeta " + Utf8DeRuta(archivo.parent_path()) + ": " +
             win32::MensajeDeError(static_cast<DWORD>(ec.value()));
    return Estado::error;
  }
  // FILE_FLAG_DELETE_ON_CLOSE: the file goes with the last handle on it,
  // however its holder ends, as the POSIX holder removes it. While it is
  // going, opening it is refused with ERROR_ACCESS_DENIED: then it is tried
  // again, on the file that will stand at the path. The handle is not
  // inheritable: a child process never holds the lock.
  Manija h;
  DWORD causa = ERROR_ACCESS_DENIED;
  for (int intento = 0; intento < 100 && !h.valida() && causa == ERROR_ACCESS_DENIED; ++intento) {
    if (intento > 0) ::Sleep(1);
    h = Manija(::CreateFileW(archivo.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                             nullptr));
    if (!h.valida()) causa = ::GetLastError();
  }
  if (!h.valida()) {
    *error = "No se pudo abrir " + Utf8DeRuta(archivo) + ": " + win32::MensajeDeError(causa);
    return Estado::error;
  }
  if (!Bloquear(h.get())) {
    const DWORD negado = ::GetLastError();
    if (negado == ERROR_LOCK_VIOLATION || negado == ERROR_IO_PENDING) {
      *dueno = LeerDueno(h.get());
      return Estado::ocupado;
    }
    *error = "No se pudo bloquear " + Utf8DeRuta(archivo) + ": " + win32::MensajeDeError(negado);
    return Estado::error;
  }
  EscribirDueno(h.get(), std::to_string(::GetCurrentProcessId()) + "\n");
  bloqueo->reset(new BloqueoArchivo(archivo, reinterpret_cast<intptr_t>(h.Soltar())));
  return Estado::tomado;
}

BloqueoArchivo::~BloqueoArchivo() {
  ::CloseHandle(reinterpret_cast<HANDLE>(abierto_));
}

}  // namespace zorbel::util
