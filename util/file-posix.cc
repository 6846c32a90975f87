#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "util/file.h"

namespace zorbel::util {

namespace {

// Writes `content` to a temporary file beside `path`; its name, or empty
// when it could not be written whole (nothing is left behind then).
std::filesystem::path WriteTemporary(const std::filesystem::path& path,
                                     const std::string& content) {
  auto tmp = path;
  tmp += ".tmp" + std::to_string(::getpid());
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  if (!out) return {};
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.flush();
  if (!out) {
    out.close();
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return {};
  }
  return tmp;
}

// Creates `path` with `content` when the file system links no files: the
// exclusive create still refuses an existing file.
bool WriteNewFileDirect(const std::filesystem::path& path, const std::string& content,
                        bool* exists) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *exists = errno == EEXIST;
    return false;
  }
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = ::close(fd) == 0 && written == content.size();
  if (!ok) ::unlink(path.c_str());
  return ok;
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, const std::string& content) {
  const auto tmp = WriteTemporary(path, content);
  if (tmp.empty()) return false;
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

bool WriteNewFileAtomic(const std::filesystem::path& path, const std::string& content,
                        bool* exists) {
  *exists = false;
  const auto tmp = WriteTemporary(path, content);
  if (tmp.empty()) return false;
  // A link, unlike a rename, never replaces its target.
  const int linked = ::link(tmp.c_str(), path.c_str());
  const int link_errno = errno;
  ::unlink(tmp.c_str());
  if (linked == 0) return true;
  if (link_errno == EEXIST) {
    *exists = true;
    return false;
  }
  if (link_errno == EPERM || link_errno == EOPNOTSUPP || link_errno == ENOSYS) {
    return WriteNewFileDirect(path, content, exists);
  }
  return false;
}

bool WriteFilePrivate(const std::filesystem::path& path, const std::string& content) {
  const mode_t previa = ::umask(077);
  const bool escrito = WriteFileAtomic(path, content);
  ::umask(previa);
  return escrito && MakePrivate(path);
}

bool CreatePrivateFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool MakePrivate(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  return !ec;
}

bool IsPrivate(const std::filesystem::path& path) {
  std::error_code ec;
  const auto perms = std::filesystem::status(path, ec).permissions();
  return !ec && (perms & std::filesystem::perms::all) ==
                    (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

namespace {

// Flushes an open file, or a folder by its path, to disk.
bool Sincronizar(int fd) {
  return ::fsync(fd) == 0;
}

bool SincronizarCarpeta(const std::filesystem::path& carpeta) {
  const int fd =
      ::open(carpeta.empty() ? "." : carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = Sincronizar(fd);
  ::close(fd);
  return ok;
}

}  // namespace

bool WriteFileDurable(const std::filesystem::path& path, const std::string& content) {
  auto tmp = path;
  tmp += ".tmp" + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t hecho = 0;
  bool ok = true;
  while (ok && hecho < content.size()) {
    const ssize_t n = ::write(fd, content.data() + hecho, content.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) hecho += static_cast<size_t>(n);
  }
  ok = ok && Sincronizar(fd);
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return SincronizarCarpeta(path.parent_path());
}

namespace {

// What a path that is not a regular file is, for the refusal.
const char* Clase(mode_t modo) {
  if (S_ISDIR(modo)) return "una carpeta";
  if (S_ISFIFO(modo)) return "una tubería (FIFO)";
  if (S_ISCHR(modo) || S_ISBLK(modo)) return "un dispositivo";
  if (S_ISSOCK(modo)) return "un socket";
  return "algo que no es un archivo";
}

std::string Tamano(size_t bytes) {
  if (bytes % (1024u * 1024u) == 0) return std::to_string(bytes / (1024u * 1024u)) + " MB";
  return std::to_string(bytes) + " bytes";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> ReadInputFile(const std::filesystem::path& path, std::string* error,
                                         size_t max_bytes) {
  const std::string nombre = path.string();
  auto falla = [&](const std::string& motivo) -> std::optional<std::string> {
    if (error != nullptr) *error = motivo;
    return std::nullopt;
  };
  auto revisar = [&](const struct stat& st) -> std::string {
    if (!S_ISREG(st.st_mode)) {
      return nombre + " no es un archivo regular: es " + Clase(st.st_mode);
    }
    if (static_cast<uintmax_t>(st.st_size) > max_bytes) {
      return nombre + " pesa " + std::to_string(st.st_size) + " bytes, más que el máximo de " +
             Tamano(max_bytes);
    }
    return "";
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    if (e == ENOENT) return falla("no existe el archivo " + nombre);
    return falla("no se pudo leer " + nombre + ": " + std::strerror(e));
  }
  if (std::string motivo = revisar(st); !motivo.empty()) return falla(motivo);
  // O_NONBLOCK: should the path become a FIFO after the stat, the open
  // returns at once instead of waiting for a writer.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    return falla("no se pudo leer " + nombre + ": " + std::strerror(errno));
  }
  if (::fstat(fd.get(), &st) != 0) {
    return falla("no se pudo leer " + nombre + ": " + std::strerror(errno));
  }
  if (std::string motivo = revisar(st); !motivo.empty()) return falla(motivo);
  std::string contenido;
  contenido.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const size_t quedan = max_bytes + 1 - contenido.size();
    const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, quedan));
    if (n < 0) {
      if (errno == EINTR) continue;
      return falla("no se pudo leer " + nombre + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    contenido.append(buffer, static_cast<size_t>(n));
    if (contenido.size() > max_bytes) {
      return falla(nombre + " pesa más que el máximo de " + Tamano(max_bytes));
    }
  }
  return contenido;
}

}  // namespace zorbel::util
