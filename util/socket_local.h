#pragma once
// A TCP server on the loopback address alone (127.0.0.1), for the local
// PAC: one connection at a time, read and written in plain bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zorbel::util {

// One accepted connection; closed when it goes.
class Conexion {
 public:
  explicit Conexion(intptr_t socket) : socket_(socket) {}
  ~Conexion();
  Conexion(const Conexion&) = delete;
  Conexion& operator=(const Conexion&) = delete;

  // Sends all of `datos`; false when the peer is gone (never a SIGPIPE).
  bool Enviar(std::string_view datos);
  // Up to `n` bytes into `destino`: how many, 0 when the peer closed, -1 on
  // an error or when the wait set by FijarEspera ran out.
  long Recibir(char* destino, size_t n);
  // True when something (data, or the peer's close) can be read within
  // `ms` milliseconds.
  bool Legible(int ms);
  // Each later send or receive waits at most `segundos`.
  void FijarEspera(int segundos);

 private:
  intptr_t socket_;
};

// A connection to 127.0.0.1:`puerto` (for tests of the loopback servers
// that need the bytes of a request exactly as they write them). Nothing,
// with the system's reason in `*error`, when it cannot be made.
std::unique_ptr<Conexion> Conectar(int puerto, std::string* error);

class Escucha {
 public:
  ~Escucha();
  Escucha(const Escucha&) = delete;
  Escucha& operator=(const Escucha&) = delete;

  // Listens on 127.0.0.1:`puerto` (0: a free port the system picks).
  // Nothing, with the system's reason in `*error`, when it cannot.
  static std::unique_ptr<Escucha> Abrir(int puerto, std::string* error);

  // The port it listens on.
  int Puerto() const { return puerto_; }

  // The next connection, waiting up to `espera_ms` (-1: for ever). Nothing
  // with `*terminar` set when the wait ran out or listening failed; nothing
  // with it clear when this one attempt failed (an interrupted wait, a
  // client gone before it was accepted) and another may follow.
  std::unique_ptr<Conexion> Aceptar(int espera_ms, bool* terminar);

 private:
  Escucha(intptr_t socket, int puerto) : socket_(socket), puerto_(puerto) {}

  intptr_t socket_;
  int puerto_;
};

}  // namespace zorbel::util
