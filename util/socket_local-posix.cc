#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/socket_local.h"

namespace zorbel::util {

Conexion::~Conexion() {
  if (socket_ >= 0) ::close(static_cast<int>(socket_));
}

bool Conexion::Enviar(std::string_view datos) {
  while (!datos.empty()) {
    // send may write only part of the buffer, hence the loop. MSG_NOSIGNAL makes a closed peer
    // produce an EPIPE error instead of a SIGPIPE.
    const ssize_t n = ::send(static_cast<int>(socket_), datos.data(), datos.size(), MSG_NOSIGNAL);
    // On an error, or when nothing was written, the rest of the data is not sent and the caller
    // gets false.
    if (n <= 0) return false;
    datos.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

long Conexion::Recibir(char* destino, size_t n) {
  // recv's result is returned as is: a byte count, 0 after an orderly close, or -1 with errno set
  // on an error or when the FijarEspera wait ran out.
  return static_cast<long>(::recv(static_cast<int>(socket_), destino, n, 0));
}

bool Conexion::Legible(int ms) {
  pollfd p{static_cast<int>(socket_), POLLIN, 0};
  // poll gives 0 on a timeout and -1 on an error; both read as not readable.
  return ::poll(&p, 1, ms) > 0;
}

void Conexion::FijarEspera(int segundos) {
  // The same limit applies to both directions. When it runs out, recv and send fail with -1.
  timeval tv{segundos, 0};
  ::setsockopt(static_cast<int>(socket_), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(static_cast<int>(socket_), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

Escucha::~Escucha() {
  ::close(static_cast<int>(socket_));
}

std::unique_ptr<Conexion> Conectar(int puerto, std::string* error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(puerto));
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::make_unique<Conexion>(fd);
}

std::unique_ptr<Escucha> Escucha::Abrir(int puerto, std::string* error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int si = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(puerto));
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, 16) != 0) {
    *error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // When port 0 was asked for, getsockname returns the port the system chose, converted back to
  // host order.
  socklen_t largo = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &largo);
  return std::unique_ptr<Escucha>(new Escucha(fd, ntohs(addr.sin_port)));
}

std::unique_ptr<Conexion> Escucha::Aceptar(int espera_ms, bool* terminar) {
  *terminar = false;
  pollfd p{static_cast<int>(socket_), POLLIN, 0};
  const int listo = ::poll(&p, 1, espera_ms);
  // A signal interrupted the wait; terminar stays clear so the caller can try again.
  if (listo < 0 && errno == EINTR) return nullptr;
  // A timeout (0) or any other poll error ends the caller's accept loop.
  if (listo <= 0) {
    *terminar = true;
    return nullptr;
  }
  const int fd = ::accept4(static_cast<int>(socket_), nullptr, nullptr, SOCK_CLOEXEC);
  // The client left before accept, or the accept failed; terminar stays clear.
  if (fd < 0) return nullptr;
  return std::make_unique<Conexion>(fd);
}

}  // namespace zorbel::util
