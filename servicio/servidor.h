#pragma once
// The HTTP side of zorbel-servicio: its command line, the bearer token, the
// bound on failed authentications, the log line of each request and the
// server (cpp-httplib) that checks a request and hands it to Operaciones.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "servicio/metricas.h"
#include "servicio/operaciones.h"

namespace zorbel::servicio {

inline constexpr const char* kEscucharPorOmision = "127.0.0.1:8095";
inline constexpr const char* kArchivoToken = "servicio.token";
inline constexpr size_t kMaximoCuerpo = 1048576;   // bytes of a request's body
inline constexpr int kMaximoFallos = 10;           // failed authentications...
inline constexpr int kVentanaFallosSegundos = 60;  // ...from one address in this time

// What the command line asked.
struct Opciones {
  bool ayuda = false;
  bool version = false;
  std::filesystem::path carpeta;  // empty: the program folder as zorbel finds it
  std::string host = "127.0.0.1";
  int puerto = 8095;
  std::filesystem::path token_archivo;  // empty: servicio.token in the program folder
  int trabajadores = 0;                 // 0: the machine's cores
  std::filesystem::path bandeja;        // empty: no request folder
  std::filesystem::path tls_certificado, tls_llave;
};

// The usage text of --help.
std::string Uso();

// Reads the command line (after the program's name). False with the Spanish
// reason in `*error` on a bad call (exit 2): an unknown option, an option
// without its value, a bad address, port or number of workers, one of the
// TLS files without the other, or an address beyond loopback without TLS.
bool LeerOpciones(const std::vector<std::string>& args, Opciones* o, std::string* error);

// Whether `host` is this machine alone (127.0.0.0/8, ::1, localhost).
bool EsLoopback(std::string_view host);

// The token in `archivo` (its text without the surrounding blanks). When the
// file is missing and `crear` holds, it is created private with 32 random
// bytes as 64 hex digits and `*creado` is set. Nothing, with the Spanish
// reason in `*error`, when it cannot be read or made, is empty, or is not
// private to its owner (mode 0600).
std::optional<std::string> LeerToken(const std::filesystem::path& archivo, bool crear, bool* creado,
                                     std::string* error);

// The failed authentications of each address: more than kMaximoFallos
// within kVentanaFallosSegundos and the address is refused until the oldest
// of them is that old.
class LimiteDeFallos {
 public:
  using Reloj = std::chrono::steady_clock;
  // Seconds until `direccion` may try again; 0 when it may now.
  int Espera(const std::string& direccion, Reloj::time_point ahora);
  void Fallo(const std::string& direccion, Reloj::time_point ahora);

 private:
  void Olvidar(std::deque<Reloj::time_point>& fallos, Reloj::time_point ahora);
  std::mutex mutex_;
  std::map<std::string, std::deque<Reloj::time_point>> fallos_;
};

// At most `n` requests inside Operaciones at once: the HTTP server's
// connections and the request folder each take a turn for every call.
class Cupo {
 public:
  explicit Cupo(int n) : libres_(n) {}
  class Turno {
   public:
    explicit Turno(Cupo& cupo);
    ~Turno();
    Turno(const Turno&) = delete;
    Turno& operator=(const Turno&) = delete;

   private:
    Cupo& cupo_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable libre_;
  int libres_;
};

// The line of each answered request on the log (never a token or a body)
// and its count in the metrics:
// "2026-12-14T10:00:00Z POST /v1/facturas folio=A12 resultado=emitida 201 85ms".
class Registro {
 public:
  Registro(std::ostream& log, Metricas& metricas) : log_(log), metricas_(metricas) {}
  void Peticion(const std::string& metodo, const std::string& ruta, const Respuesta& r,
                std::chrono::steady_clock::duration duracion);
  // A line of the service's own (started, stopped, reloaded).
  void Aviso(const std::string& texto);

 private:
  std::mutex mutex_;
  std::ostream& log_;
  Metricas& metricas_;
};

struct AjustesServidor {
  std::string host = "127.0.0.1";
  int puerto = 8095;  // 0: a free port the system picks
  int trabajadores = 1;
  std::string token;
  std::string nombre_token = kArchivoToken;          // named in the 401's sentence
  std::filesystem::path tls_certificado, tls_llave;  // both or neither
};

// The HTTP server. Every request but GET /v1/salud carries the token;
// the issuing POSTs carry an Idempotency-Key; bodies are at most
// kMaximoCuerpo bytes. /v1/metricas and /v1/recargar are answered here,
// everything else by Operaciones.
class Servidor {
 public:
  Servidor(AjustesServidor ajustes, Operaciones& operaciones, Cupo& cupo, Registro& registro,
           Metricas& metricas);
  ~Servidor();
  Servidor(const Servidor&) = delete;
  Servidor& operator=(const Servidor&) = delete;

  // Opens the TLS files and the port; false with the Spanish reason when it
  // cannot (files unreadable, address unknown, port taken).
  bool Escuchar(std::string* error);
  // The port it listens on (the system's pick when asked for 0).
  int Puerto() const { return puerto_; }
  // Serves on a thread of its own until Detener.
  void Iniciar();
  // Stops taking connections, lets the requests in flight finish and be
  // answered, and returns when they have.
  void Detener();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int puerto_ = 0;
};

class Bandeja;

// The service's life once it listens: prints "zorbel-servicio: atendiendo
// en http://HOST:PUERTO con N trabajadores" on `registro`, serves (and
// looks at `bandeja`, when there is one) until SIGTERM or SIGINT, reloads
// `operaciones` on SIGHUP; at the stop the server and the folder take no
// more requests and what is in flight is answered. Returns the exit code, 0.
int Servir(Servidor& servidor, Bandeja* bandeja, Operaciones& operaciones, Registro& registro,
           const std::string& url, int trabajadores);

// "http://127.0.0.1:8095", "https://[::1]:8443".
std::string Url(const std::string& host, int puerto, bool tls);

}  // namespace zorbel::servicio
