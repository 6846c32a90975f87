#pragma once
// An exclusive lock on a file (flock on POSIX, LockFileEx on Windows) that
// names its holder: the file holds the holder's process id. The system drops
// the lock when the holder closes it or ends, however it ends (kill -9 or
// TerminateProcess included), so a lock is never left behind by a dead
// process.

#include <sys/types.h>

#include <cstdint>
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
  BloqueoArchivo(std::filesystem::path archivo, intptr_t abierto)
      : archivo_(std::move(archivo)), abierto_(abierto) {}

  std::filesystem::path archivo_;
  intptr_t abierto_;  // the descriptor (POSIX) or HANDLE (Windows) that holds the lock
};

}  // namespace zorbel::util
