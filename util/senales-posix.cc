/*
 * POSIX signal handling: the stop and reload signals are blocked, so one thread takes them with
 * sigwait instead of a handler running in the middle of other code.
 */
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "util/senales.h"

namespace zorbel::util {

namespace {

sigset_t Conjunto() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGHUP);
  return s;
}

}  // namespace

void PrepararSenales() {
  const sigset_t s = Conjunto();
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

Senal EsperarSenal() {
  const sigset_t s = Conjunto();
  for (;;) {
    int senal = 0;
    // A failed sigwait is retried rather than turned into a signal.
    if (sigwait(&s, &senal) != 0) continue;
    // SIGHUP asks for a reload; SIGTERM and SIGINT both ask to stop.
    if (senal == SIGHUP) return Senal::recargar;
    return Senal::terminar;
  }
}

void EnviarSenal(Senal s) {
  kill(getpid(), s == Senal::recargar ? SIGHUP : SIGTERM);
}

}  // namespace zorbel::util
