/*
 * Starts child programs with posix_spawn. ProcesoHijo runs one with its stdout on a pipe, keeps
 * the first line that starts with a mark, and ends the child when destroyed; the functions below
 * wait for a child's end, with or without a deadline, or replace this process.
 */
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "util/proceso_hijo.h"

extern char** environ;

namespace zorbel::util {

ProcesoHijo::ProcesoHijo(std::vector<std::string> args, const std::string& marca) {
  int out[2];
  if (args.empty() || pipe(out) != 0) return;
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&acciones, out[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp looks argv[0] up in PATH and passes this process's environment; a failure sets
  // pid to -1, so the loop below never runs.
  if (posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), environ) != 0) pid = -1;
  proceso_ = pid;
  posix_spawn_file_actions_destroy(&acciones);
  // Closing the parent's write end lets read return 0 once the child's stdout closes, which ends
  // the loop.
  close(out[1]);
  std::string linea;
  pollfd p{out[0], POLLIN, 0};
  char c;
  // Each byte is waited for at most ten seconds; that much silence, end of file or a read error
  // ends the search. Example: with marca "PUERTO", the lines "hola" and "PUERTO 8080" leave linea_
  // as "PUERTO 8080", without its newline.
  while (proceso_ > 0 && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1) {
    if (c != '\n') {
      linea += c;
    } else if (linea.rfind(marca, 0) == 0) {
      linea_ = linea;
      break;
    } else {
      linea.clear();
    }
  }
  close(out[0]);
}

ProcesoHijo::~ProcesoHijo() {
  if (proceso_ > 0) {
    const auto pid = static_cast<pid_t>(proceso_);
    // The blocking waitpid reaps the child so no zombie is left; a child that ignores SIGTERM
    // keeps the destructor waiting.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

bool EjecutarHastaElFin(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (args.empty() || posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool EjecutarConLimite(const std::filesystem::path& programa,
                       const std::vector<std::string>& argumentos, int limite_ms,
                       std::string* error) {
  std::string ruta = programa.string();
  std::vector<std::string> args = argumentos;
  std::vector<char*> argv = {ruta.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int r = posix_spawn(&pid, ruta.c_str(), nullptr, nullptr, argv.data(), environ);
  if (r != 0) {
    if (error != nullptr) *error = std::strerror(r);
    return false;
  }
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(limite_ms);
  int estado = 0;
  while (true) {
    const pid_t w = waitpid(pid, &estado, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) {
      if (error != nullptr) *error = std::strerror(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= fin) {
      // Past the limit, the child is killed and reaped before returning; with limite_ms 500 the
      // error reads "no terminó en 500 ms".
      kill(pid, SIGKILL);
      waitpid(pid, &estado, 0);
      if (error != nullptr) {
        *error = "no terminó en " + std::to_string(limite_ms) + " ms";
      }
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(estado) && WEXITSTATUS(estado) == 0) return true;
  if (error != nullptr) {
    *error = WIFEXITED(estado) ? "terminó con el código " + std::to_string(WEXITSTATUS(estado))
                               : "terminó por la señal " + std::to_string(WTERMSIG(estado));
  }
  return false;
}

int ReemplazarPor(const std::vector<std::string>& args, std::string* error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // execv does not search PATH and returns only on failure, so reaching the next line means this
  // program was not replaced.
  if (!args.empty()) execv(argv[0], argv.data());
  *error = args.empty() ? "sin programa" : std::strerror(errno);
  return -1;
}

}  // namespace zorbel::util
