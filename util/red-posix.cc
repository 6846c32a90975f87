/*
 * POSIX versions of the socket helpers: a socket shut down both ways, SO_REUSEADDR on a listener,
 * and SinSigpipe. SinSigpipe blocks SIGPIPE for the calling thread while the object lives and
 * removes a SIGPIPE that became pending during that time.
 */
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>

#include "util/red.h"

namespace zorbel::util {

void CortarSocket(intptr_t socket) {
  if (socket >= 0) ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

void OpcionesDeEscucha(intptr_t socket) {
  int si = 1;
  ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
}

struct SinSigpipe::Estado {
  sigset_t pipe, antes;
  bool ya_pendiente = false, bloqueado = false;
};

SinSigpipe::SinSigpipe() : estado_(std::make_unique<Estado>()) {
  Estado& e = *estado_;
  sigemptyset(&e.pipe);
  sigaddset(&e.pipe, SIGPIPE);
  sigset_t pendientes;
  sigpending(&pendientes);
  // A SIGPIPE that was already pending before construction does not belong to this object, so the
  // destructor leaves it alone.
  e.ya_pendiente = sigismember(&pendientes, SIGPIPE) == 1;
  e.bloqueado = pthread_sigmask(SIG_BLOCK, &e.pipe, &e.antes) == 0;
}

SinSigpipe::~SinSigpipe() {
  Estado& e = *estado_;
  if (!e.bloqueado) return;
  if (!e.ya_pendiente) {
    sigset_t pendientes;
    sigpending(&pendientes);
    if (sigismember(&pendientes, SIGPIPE) == 1) {
      timespec cero{0, 0};
      // A zero timeout takes the pending SIGPIPE off the queue without waiting; the call is
      // retried when interrupted.
      while (sigtimedwait(&e.pipe, nullptr, &cero) == -1 && errno == EINTR) {
      }
    }
  }
  // The previous mask is restored only after the pending SIGPIPE has been removed, so unblocking
  // does not deliver it.
  pthread_sigmask(SIG_SETMASK, &e.antes, nullptr);
}

}  // namespace zorbel::util
