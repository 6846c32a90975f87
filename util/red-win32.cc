/*
 * Windows versions of the socket helpers; SinSigpipe has an empty state and does nothing, because
 * Windows has no SIGPIPE.
 */
#include <winsock2.h>

#include "util/red.h"

namespace zorbel::util {

void CortarSocket(intptr_t socket) {
  if (socket != -1) ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

void OpcionesDeEscucha(intptr_t socket) {
  // With SO_EXCLUSIVEADDRUSE, binding to a port another socket already uses fails.
  BOOL si = TRUE;
  ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&si), sizeof si);
}

struct SinSigpipe::Estado {};

SinSigpipe::SinSigpipe() = default;
SinSigpipe::~SinSigpipe() = default;

}  // namespace zorbel::util
