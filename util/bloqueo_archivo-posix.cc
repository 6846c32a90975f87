#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "util/bloqueo_archivo.h"

namespace zorbel::util {

namespace {

pid_t LeerDueno(int fd) {
  char texto[32] = {};
  const ssize_t n = ::pread(fd, texto, sizeof texto - 1, 0);
  if (n <= 0) return 0;
  return static_cast<pid_t>(std::strtol(texto, nullptr, 10));
}

}  // namespace

BloqueoArchivo::Estado BloqueoArchivo::Tomar(const std::filesystem::path& archivo,
                                             std::unique_ptr<BloqueoArchivo>* bloqueo, pid_t* dueno,
                                             std::string* error) {
  *dueno = 0;
  std::error_code ec;
  std::filesystem::create_directories(archivo.parent_path(), ec);
  if (ec) {
    *error = "No se pudo crear la carpeta " + archivo.parent_path().string() + ": " + ec.message();
    return Estado::error;
  }
  // The holder removes the file when it lets go; a file taken just before it
  // was removed is no longer the one others see, so the lock is taken again
  // on the file that now stands at the path.
  for (int intento = 0; intento < 100; ++intento) {
    const int fd = ::open(archivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      *error = "No se pudo abrir " + archivo.string() + ": " + std::strerror(errno);
      return Estado::error;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int causa = errno;
      if (causa == EWOULDBLOCK) *dueno = LeerDueno(fd);
      ::close(fd);
      if (causa == EWOULDBLOCK) return Estado::ocupado;
      *error = "No se pudo bloquear " + archivo.string() + ": " + std::strerror(causa);
      return Estado::error;
    }
    struct stat abierto {};
    struct stat en_ruta {};
    if (::fstat(fd, &abierto) != 0 || ::stat(archivo.c_str(), &en_ruta) != 0 ||
        abierto.st_ino != en_ruta.st_ino || abierto.st_dev != en_ruta.st_dev) {
      ::close(fd);
      continue;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
      // The lock holds all the same; only the name of its holder is missing.
    }
    bloqueo->reset(new BloqueoArchivo(archivo, fd));
    return Estado::tomado;
  }
  *error = "No se pudo bloquear " + archivo.string() + ": otro proceso lo cambia sin cesar";
  return Estado::error;
}

BloqueoArchivo::~BloqueoArchivo() {
  // Removed while still locked: whoever opened it meanwhile sees that it is
  // no longer the file at the path and takes the new one.
  ::unlink(archivo_.c_str());
  ::close(static_cast<int>(abierto_));
}

}  // namespace zorbel::util
