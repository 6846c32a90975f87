#pragma once
// What a network exchange needs from the system beyond its library: the
// socket cut short, and no SIGPIPE ending the program meanwhile.

#include <cstdint>
#include <memory>

namespace zorbel::util {

// Shuts the connected `socket` down both ways (shutdown with SHUT_RDWR, or
// SD_BOTH on Windows): any wait on it, in any thread, ends at once. The
// socket stays open for its owner to close.
void CortarSocket(intptr_t socket);

// The options of a listening `socket` before it is bound: a restarted
// server binds its port at once (SO_REUSEADDR past TIME_WAIT on POSIX), but
// a second server on a port already listened on is refused (never
// SO_REUSEPORT, which would share it; SO_EXCLUSIVEADDRUSE on Windows).
void OpcionesDeEscucha(intptr_t socket);

// Keeps SIGPIPE from ending the program when a peer closes while this
// thread writes (OpenSSL writes without MSG_NOSIGNAL): blocked for this
// thread while it lives, and a SIGPIPE raised meanwhile is taken off the
// queue. Windows has no SIGPIPE: nothing to do there.
class SinSigpipe {
 public:
  SinSigpipe();
  ~SinSigpipe();
  SinSigpipe(const SinSigpipe&) = delete;
  SinSigpipe& operator=(const SinSigpipe&) = delete;

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

}  // namespace zorbel::util
