/*
 * Provides the same loopback TCP interface as the POSIX build, written against Winsock. The SOCKET
 * handle is kept in an intptr_t and converted back by S. Winsock is started lazily by the first
 * Conectar or Escucha::Abrir. Sockets are created non-inheritable so started programs do not get
 * them. Lengths are capped so they fit the int parameters Winsock takes.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "util/sistema_win32.h"
#include "util/socket_local.h"

namespace zorbel::util {

namespace {

SOCKET S(intptr_t s) {
  // SOCKET is an unsigned pointer-sized handle, so it survives the round trip through intptr_t.
  return static_cast<SOCKET>(s);
}

// Winsock is started once, for the life of the process.
bool IniciarWinsock() {
  // A function-local static is initialised once, and thread-safely. A failed WSAStartup is
  // remembered and never retried.
  static const bool iniciado = [] {
    WSADATA datos;
    return ::WSAStartup(MAKEWORD(2, 2), &datos) == 0;
  }();
  return iniciado;
}

}  // namespace

Conexion::~Conexion() {
  ::closesocket(S(socket_));
}

bool Conexion::Enviar(std::string_view datos) {
  while (!datos.empty()) {
    // send takes an int length, so each call asks for at most 1 << 30 bytes. A 3 GiB buffer, for
    // example, takes at least three calls.
    const int pedir = static_cast<int>(std::min<size_t>(datos.size(), 1u << 30));
    const int n = ::send(S(socket_), datos.data(), pedir, 0);
    if (n <= 0) return false;
    datos.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

long Conexion::Recibir(char* destino, size_t n) {
  // The same cap applies here: a larger n reads at most 1 GiB per call.
  const int pedir = static_cast<int>(std::min<size_t>(n, 1u << 30));
  // SOCKET_ERROR is -1, which matches the header's error value.
  return ::recv(S(socket_), destino, pedir, 0);
}

bool Conexion::Legible(int ms) {
  WSAPOLLFD p{S(socket_), POLLRDNORM, 0};
  return ::WSAPoll(&p, 1, ms) > 0;
}

void Conexion::FijarEspera(int segundos) {
  // Winsock takes these timeouts as a DWORD of milliseconds rather than a timeval, so 5 seconds
  // becomes 5000.
  const DWORD ms = static_cast<DWORD>(segundos) * 1000;
  ::setsockopt(S(socket_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  ::setsockopt(S(socket_), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

Escucha::~Escucha() {
  ::closesocket(S(socket_));
}

std::unique_ptr<Conexion> Conectar(int puerto, std::string* error) {
  if (!IniciarWinsock()) {
    *error = win32::MensajeDeError(static_cast<DWORD>(::WSAGetLastError()));
    return nullptr;
  }
  const SOCKET s =
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<u_short>(puerto));
  // The error text is read before closesocket, which could otherwise replace the last error.
  if (s == INVALID_SOCKET || ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = win32::MensajeDeError(static_cast<DWORD>(::WSAGetLastError()));
    if (s != INVALID_SOCKET) ::closesocket(s);
    return nullptr;
  }
  return std::make_unique<Conexion>(static_cast<intptr_t>(s));
}

std::unique_ptr<Escucha> Escucha::Abrir(int puerto, std::string* error) {
  if (!IniciarWinsock()) {
    *error = win32::MensajeDeError(static_cast<DWORD>(::WSAGetLastError()));
    return nullptr;
  }
  // Not inherited by the programs this one starts (WSA_FLAG_NO_HANDLE_INHERIT).
  const SOCKET s =
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  // SO_EXCLUSIVEADDRUSE: no other program may take the port meanwhile
  // (Windows' SO_REUSEADDR would let it).
  BOOL si = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&si), sizeof si);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<u_short>(puerto));
  if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(s, 16) != 0) {
    *error = win32::MensajeDeError(static_cast<DWORD>(::WSAGetLastError()));
    if (s != INVALID_SOCKET) ::closesocket(s);
    return nullptr;
  }
  // Here getsockname takes an int length. It returns the system-chosen port when 0 was asked for.
  int largo = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &largo);
  return std::unique_ptr<Escucha>(new Escucha(static_cast<intptr_t>(s), ntohs(addr.sin_port)));
}

std::unique_ptr<Conexion> Escucha::Aceptar(int espera_ms, bool* terminar) {
  *terminar = false;
  WSAPOLLFD p{S(socket_), POLLRDNORM, 0};
  // A timeout and SOCKET_ERROR both set terminar; this build has no interrupted-wait case.
  if (::WSAPoll(&p, 1, espera_ms) <= 0) {
    *terminar = true;
    return nullptr;
  }
  const SOCKET s = ::accept(S(socket_), nullptr, nullptr);
  // A failed accept leaves terminar clear, so the caller may accept again.
  if (s == INVALID_SOCKET) return nullptr;
  return std::make_unique<Conexion>(static_cast<intptr_t>(s));
}

}  // namespace zorbel::util
