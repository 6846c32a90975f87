#pragma once
// The signals a long-lived program obeys: stop (SIGTERM, Ctrl+C) and read
// its settings again (SIGHUP). They are taken by one thread that waits for
// them, never by a handler that interrupts whatever runs: sigwait on POSIX,
// the console's control handler on Windows.

namespace zorbel::util {

enum class Senal {
  terminar,  // SIGTERM, SIGINT; on Windows Ctrl+C, Ctrl+Break, the console closed
  recargar,  // SIGHUP (Windows has none: only EnviarSenal gives it)
};

// Once in main, before any thread starts: SIGTERM, SIGINT and SIGHUP are
// blocked in this thread and in every thread it starts, so that they wait
// for EsperarSenal; SIGPIPE is ignored (a client gone while it is answered
// is an error of that write, not the end of the program). On Windows the
// console's control handler is installed.
void PrepararSenales();

// Waits for the next signal.
Senal EsperarSenal();

// Sends `s` to this process as the system would (kill to this process's
// id; on Windows what the console handler does): for tests, and for a stop
// asked from inside.
void EnviarSenal(Senal s);

}  // namespace zorbel::util
