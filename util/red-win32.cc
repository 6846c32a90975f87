#include <winsock2.h>

#include "util/red.h"

namespace zorbel::util {

void CortarSocket(intptr_t socket) {
  if (socket != -1) ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

struct SinSigpipe::Estado {};

SinSigpipe::SinSigpipe() = default;
SinSigpipe::~SinSigpipe() = default;

}  // namespace zorbel::util
