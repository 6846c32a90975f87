#pragma once
// A program started as a child process whose standard output is read up to
// the first line that starts with a mark ("puerto=" of the local PAC); the
// child is ended (SIGTERM on POSIX, TerminateProcess on Windows, then waited
// for) when the object goes. For tests
// and tools that start a helper program and need what it prints once ready.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zorbel::util {

class ProcesoHijo {
 public:
  // Starts `args` (args[0] looked up in PATH when it has no "/"; on Windows
  // as CreateProcessW looks it up) and waits up to ten seconds for the
  // marked line.
  ProcesoHijo(std::vector<std::string> args, const std::string& marca);
  ~ProcesoHijo();
  ProcesoHijo(const ProcesoHijo&) = delete;
  ProcesoHijo& operator=(const ProcesoHijo&) = delete;

  // The marked line; empty when the child did not start or never wrote it.
  const std::string& Linea() const { return linea_; }

 private:
  intptr_t proceso_ = -1;  // the pid (POSIX) or process HANDLE (Windows); -1 when none
  std::string linea_;
};

// Runs `args` (args[0] looked up in PATH when it has no "/") to its end;
// true when it exits with 0.
bool EjecutarHastaElFin(std::vector<std::string> args);

// Runs `programa` (a path, not looked up in PATH) with `argumentos` and
// waits up to `limite_ms` for it to end; a program still running then is
// killed (SIGKILL, TerminateProcess). True when it exited with 0; otherwise
// false with why in `*error` (when given): the system's reason it did not
// start, "no terminó en N ms", "terminó con el código N" or "terminó por la
// señal N".
bool EjecutarConLimite(const std::filesystem::path& programa,
                       const std::vector<std::string>& argumentos, int limite_ms,
                       std::string* error);

// Replaces this process by the program `args` (execv on POSIX, where it
// returns only on failure; on Windows, which has no such call, the program
// is run to its end and its exit code returned for this process to exit
// with). -1 with the system's reason in `*error` when it could not start.
int ReemplazarPor(const std::vector<std::string>& args, std::string* error);

// The command line of a Windows process whose arguments are `args`: each
// quoted as the C runtime's parser (and CommandLineToArgvW) splits it back,
// so an argument with spaces, quotes or trailing backslashes arrives whole.
std::string LineaDeOrdenesWindows(const std::vector<std::string>& args);

}  // namespace zorbel::util
