#include <windows.h>

#include <algorithm>

// After windows.h, which it needs.
#include <aclapi.h>

#include "util/file.h"
#include "util/ruta.h"
#include "util/sistema_win32.h"

namespace zorbel::util {

namespace {

using win32::Manija;

bool EscribirTodo(HANDLE h, const std::string& content) {
  size_t hecho = 0;
  while (hecho < content.size()) {
    const DWORD pedir = static_cast<DWORD>(std::min<size_t>(content.size() - hecho, 1u << 30));
    DWORD n = 0;
    if (!::WriteFile(h, content.data() + hecho, pedir, &n, nullptr) || n == 0) return false;
    hecho += n;
  }
  return true;
}

std::filesystem::path Temporal(const std::filesystem::path& path) {
  auto tmp = path;
  tmp += ".tmp" + std::to_string(::GetCurrentProcessId());
  return tmp;
}

// Writes `content` to a temporary file beside `path` (flushed to disk when
// `durable`); its name, or empty when it could not be written whole
// (nothing is left behind then).
std::filesystem::path WriteTemporary(const std::filesystem::path& path, const std::string& content,
                                     bool durable, SECURITY_ATTRIBUTES* seguridad = nullptr) {
  const auto tmp = Temporal(path);
  Manija h(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, seguridad, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valida()) return {};
  bool ok = EscribirTodo(h.get(), content);
  if (ok && durable) ok = ::FlushFileBuffers(h.get()) != 0;
  ok = h.Cerrar() && ok;
  if (!ok) {
    ::DeleteFileW(tmp.c_str());
    return {};
  }
  return tmp;
}

// Puts `tmp` at `path` with MoveFileExW `flags`; the temporary is removed
// when it could not be moved.
bool Mover(const std::filesystem::path& tmp, const std::filesystem::path& path, DWORD flags,
           DWORD* error = nullptr) {
  if (::MoveFileExW(tmp.c_str(), path.c_str(), flags)) return true;
  if (error != nullptr) *error = ::GetLastError();
  ::DeleteFileW(tmp.c_str());
  return false;
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, const std::string& content) {
  const auto tmp = WriteTemporary(path, content, false);
  return !tmp.empty() && Mover(tmp, path, MOVEFILE_REPLACE_EXISTING);
}

bool WriteNewFileAtomic(const std::filesystem::path& path, const std::string& content,
                        bool* exists) {
  *exists = false;
  const auto tmp = WriteTemporary(path, content, false);
  if (tmp.empty()) return false;
  // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing target.
  DWORD error = 0;
  if (Mover(tmp, path, 0, &error)) return true;
  *exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
  return false;
}

bool WriteFileDurable(const std::filesystem::path& path, const std::string& content) {
  // MOVEFILE_WRITE_THROUGH returns once the move is on disk: the folder's
  // entry, which POSIX flushes with an fsync of the folder.
  const auto tmp = WriteTemporary(path, content, true);
  return !tmp.empty() && Mover(tmp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool WriteFilePrivate(const std::filesystem::path& path, const std::string& content) {
  const win32::DescriptorSeguridad descriptor = win32::DescriptorPrivado();
  if (!descriptor) return false;
  SECURITY_ATTRIBUTES seguridad{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
  const auto tmp = WriteTemporary(path, content, false, &seguridad);
  // A move keeps the temporary's own ACL.
  return !tmp.empty() && Mover(tmp, path, MOVEFILE_REPLACE_EXISTING);
}

bool CreatePrivateFile(const std::filesystem::path& path) {
  const win32::DescriptorSeguridad descriptor = win32::DescriptorPrivado();
  if (!descriptor) return false;
  SECURITY_ATTRIBUTES seguridad{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
  Manija h(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, &seguridad, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  return h.valida();
}

bool MakePrivate(const std::filesystem::path& path) {
  const win32::DescriptorSeguridad descriptor = win32::DescriptorPrivado();
  return descriptor &&
         ::SetFileSecurityW(path.c_str(),
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            descriptor.get());
}

bool IsPrivate(const std::filesystem::path& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
    return false;
  }
  const win32::DescriptorSeguridad libera(sd);
  // No DACL at all lets everyone in.
  if (dacl == nullptr || dacl->AceCount == 0) return false;
  const std::string usuario = win32::UsuarioDelProceso();
  if (usuario.empty()) return false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) return false;
    const auto* cabeza = static_cast<const ACE_HEADER*>(ace);
    if (cabeza->AceType == ACCESS_DENIED_ACE_TYPE) continue;  // takes, never grants
    if (cabeza->AceType != ACCESS_ALLOWED_ACE_TYPE || (cabeza->AceFlags & INHERITED_ACE)) {
      return false;
    }
    PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    if (!::IsWellKnownSid(sid, WinLocalSystemSid) &&
        !::EqualSid(sid, const_cast<char*>(usuario.data()))) {
      return false;
    }
  }
  return true;
}

namespace {

std::string Tamano(size_t bytes) {
  if (bytes % (1024u * 1024u) == 0) return std::to_string(bytes / (1024u * 1024u)) + " MB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::optional<std::string> ReadInputFile(const std::filesystem::path& path, std::string* error,
                                         size_t max_bytes) {
  const std::string nombre = Utf8DeRuta(path);
  auto falla = [&](const std::string& motivo) -> std::optional<std::string> {
    if (error != nullptr) *error = motivo;
    return std::nullopt;
  };
  auto sistema = [&](DWORD codigo) {
    if (codigo == ERROR_FILE_NOT_FOUND || codigo == ERROR_PATH_NOT_FOUND) {
      return falla("no existe el archivo " + nombre);
    }
    return falla("no se pudo leer " + nombre + ": " + win32::MensajeDeError(codigo));
  };
  const DWORD atributos = ::GetFileAttributesW(path.c_str());
  if (atributos == INVALID_FILE_ATTRIBUTES) {
    // A device name ("CON", "\\.\pipe\x") has no attributes of a file.
    const DWORD codigo = ::GetLastError();
    if (codigo != ERROR_FILE_NOT_FOUND && codigo != ERROR_PATH_NOT_FOUND) return sistema(codigo);
  } else if (atributos & FILE_ATTRIBUTE_DIRECTORY) {
    return falla(nombre + " no es un archivo regular: es una carpeta");
  }
  Manija h(::CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valida()) return sistema(::GetLastError());
  switch (::GetFileType(h.get())) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      return falla(nombre + " no es un archivo regular: es una tubería (FIFO)");
    case FILE_TYPE_CHAR:
      return falla(nombre + " no es un archivo regular: es un dispositivo");
    default:
      return falla(nombre + " no es un archivo regular: es algo que no es un archivo");
  }
  LARGE_INTEGER tamano{};
  if (!::GetFileSizeEx(h.get(), &tamano)) return sistema(::GetLastError());
  if (static_cast<uintmax_t>(tamano.QuadPart) > max_bytes) {
    return falla(nombre + " pesa " + std::to_string(tamano.QuadPart) +
                 " bytes, más que el máximo de " + Tamano(max_bytes));
  }
  std::string contenido;
  contenido.reserve(static_cast<size_t>(tamano.QuadPart));
  char buffer[1 << 16];
  for (;;) {
    const size_t quedan = max_bytes + 1 - contenido.size();
    DWORD n = 0;
    if (!::ReadFile(h.get(), buffer, static_cast<DWORD>(std::min(sizeof buffer, quedan)), &n,
                    nullptr)) {
      return sistema(::GetLastError());
    }
    if (n == 0) break;
    contenido.append(buffer, n);
    if (contenido.size() > max_bytes) {
      return falla(nombre + " pesa más que el máximo de " + Tamano(max_bytes));
    }
  }
  return contenido;
}

}  // namespace zorbel::util
