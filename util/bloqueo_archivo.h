#pragma once
// An exclusive lock on a file (flock) that names its holder: the file holds
// the holder's process id. The kernel drops the lock when the holder closes
// it or ends, however it ends (kill -9 included), so a lock is never left
// behind by a dead process.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zorbel::util {

class BloqueoArchivo {
 public:
  ~BloqueoArchivo();
  BloqueoArchivo(const BloqueoArchivo&) = delete;
  BloqueoArchivo& operator=(const BloqueoArchivo&) = delete;

  // What Tomar found.
  enum class Estado {
    tomado,   // the lock is ours
    ocupado,  // a live process holds it (`*dueno` its pid, 0 when it had not written it yet)
    error,    // the file could not be made or locked (`*error` says why)
  };

  // Tries once, without waiting, to lock `archivo` (created when missing,
  // with its folder, readable by the owner alone). The lock is never
  // inherited by a program this process starts.
  static Estado Tomar(const std::filesystem::path& archivo,
                      std::unique_ptr<BloqueoArchivo>* bloqueo, pid_t* dueno, std::string* error);

 private:
  BloqueoArchivo(std::filesystem::path archivo, int fd) : archivo_(std::move(archivo)), fd_(fd) {}

  std::filesystem::path archivo_;
  int fd_;
};

}  // namespace zorbel::util
