/*
 * Serves the service over HTTP or HTTPS with cpp-httplib. For each request, Revisar runs before
 * routing: it refuses methods, forms, oversized lengths and GET bodies, then applies the
 * per-address limit on failed tokens, checks the token and checks the Idempotency-Key of issuing
 * POSTs. The GET or POST handler then reads a bounded body and passes it to Operaciones under a
 * Cupo turn. The logger writes the line and the metrics. These steps share the thread's EnCurso. A
 * Servidor is built, bound by Escuchar, started by Iniciar and stopped by Detener, while Servir
 * waits for signals in between.
 */
#include "servicio/servidor.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "crypto/token.h"
#include "servicio/bandeja.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/por_hilo.h"
#include "util/red.h"
#include "util/ruta.h"
#include "util/senales.h"
#include "util/strings.h"

namespace zorbel::servicio {

namespace {

using Reloj = std::chrono::steady_clock;

// A body past kMaximoCuerpo is still read, up to this, and thrown away, so
// that the client reads its 413; a longer one is refused unread.
constexpr size_t kMaximoDrenaje = 16 * kMaximoCuerpo;

// Sent when the outcome is unknown, with exit code 1, so the client checks pendientes before
// retrying.
constexpr const char* kErrorInterno =
    "Error inesperado del servicio: no se sabe si el documento quedó guardado; consulte "
    "zorbel-admin pendientes y el registro del servicio antes de reintentar con la misma "
    "Idempotency-Key.";

constexpr const char* kCuerpoGrande =
    "El cuerpo de la petición pasa de 1 MB (1048576 bytes): envíe un documento por petición.";

// A number of the command line: digits alone, within [minimo, maximo].
bool LeerEntero(std::string_view texto, int minimo, int maximo, int* valor) {
  // At most 9 digits, so from_chars can never overflow an int. A leading '-' would parse, but
  // every caller's minimum is 0 or more, so the range check refuses it.
  if (texto.empty() || texto.size() > 9) return false;
  int n = 0;
  const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
  if (ec != std::errc() || fin != texto.data() + texto.size()) return false;
  if (n < minimo || n > maximo) return false;
  *valor = n;
  return true;
}

// "HOST:PORT", "[::1]:PORT".
bool LeerDireccion(const std::string& texto, std::string* host, int* puerto) {
  // The last ':' separates the port, so an IPv6 host must be bracketed. "[::1]:8095" gives host
  // "::1" and port 8095, while "::1:8095" is refused. A ':' in the first position leaves an empty
  // host.
  const size_t dos_puntos = texto.rfind(':');
  if (dos_puntos == std::string::npos || dos_puntos == 0) return false;
  std::string h = texto.substr(0, dos_puntos);
  if (h.front() == '[') {
    // "[]" has fewer than 3 characters and is refused.
    if (h.size() < 3 || h.back() != ']') return false;
    h = h.substr(1, h.size() - 2);
  } else if (h.find(':') != std::string::npos) {
    return false;
  }
  if (!LeerEntero(std::string_view(texto).substr(dos_puntos + 1), 0, 65535, puerto)) {
    return false;
  }
  *host = h;
  return true;
}

bool EsEmision(const std::string& metodo, const std::string& ruta) {
  return metodo == "POST" && !DocumentoDeEmision(ruta).empty();
}

std::string HoraUtcIso() {
  // Builds an ISO 8601 UTC time, such as "2026-12-14T10:00:00Z", for the start of each log line.
  const std::tm t = util::HoraUtc(std::time(nullptr));
  char texto[64];
  std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return texto;
}

// What the steps of one request share: the check before its body, the
// handler and the log line, which cpp-httplib runs on the connection's
// thread, one request after another.
using Encabezados = std::vector<std::pair<std::string, std::string>>;
// `inicio` left at its zero value means Revisar never ran for this request, and the logger then
// reports a duration of zero.
struct EnCurso {
  Reloj::time_point inicio{};
  Respuesta respuesta;  // folio, documento, resultado, repetida of the answer
  // A POST refused before its body was read: answered once it is.
  std::optional<std::pair<Respuesta, Encabezados>> rechazo;
};
// This connection thread's request.
EnCurso& EnCursoDelHilo() {
  return util::DelHilo<EnCurso>();
}

// Every answer goes through here, so the log line and the metrics can take its folio, document and
// result from the thread's EnCurso.
void Escribir(httplib::Response& res, const Respuesta& r) {
  res.status = r.estado_http;
  res.set_content(r.cuerpo, r.tipo.c_str());
  if (r.repetida) res.set_header("Idempotent-Replayed", "true");
  Respuesta& registro = EnCursoDelHilo().respuesta;  // all but the body, which may be a PDF
  registro.estado_http = r.estado_http;
  registro.folio = r.folio;
  registro.documento = r.documento;
  registro.resultado = r.resultado;
  registro.repetida = r.repetida;
}

// Whether a body follows the headers: one of a given length or in chunks.
// Without either there is none (HTTP/1.1 reads no body to the close of a
// request's connection).
bool TraeCuerpo(const httplib::Request& req) {
  // A GET without either header has no body, and Revisar allows it.
  return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

// An answer before the body is read, and the connection closed after it.
httplib::Server::HandlerResponse Cerrar(httplib::Response& res, const Respuesta& r) {
  Escribir(res, r);
  res.set_header("Connection", "close");
  return httplib::Server::HandlerResponse::Handled;
}

// A refusal of a request the server can read. A POST's waits for its body
// to be read and thrown away: answered before, the body left on the
// connection would be read as the next request, and a socket closed with
// bytes unread is reset, which can take the answer with it.
httplib::Server::HandlerResponse Rechazar(const httplib::Request& req, httplib::Response& res,
                                          const Respuesta& r, Encabezados encabezados = {}) {
  // Unhandled lets routing go on to the POST handler, which reads the body, throws it away and
  // then answers with the stored refusal.
  if (req.method == "POST") {
    EnCursoDelHilo().rechazo.emplace(r, std::move(encabezados));
    return httplib::Server::HandlerResponse::Unhandled;
  }
  // A GET with a body was already closed by Revisar, so a GET answered here leaves nothing unread
  // on the connection.
  Escribir(res, r);
  for (const auto& [nombre, valor] : encabezados) res.set_header(nombre, valor);
  return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

std::string Uso() {
  return "uso: zorbel-servicio [--carpeta CARPETA] [--escuchar DIRECCIÓN:PUERTO]\n"
         "                      [--token-archivo ARCHIVO] [--trabajadores N]\n"
         "                      [--bandeja CARPETA]\n"
         "                      [--tls-certificado ARCHIVO --tls-llave ARCHIVO]\n"
         "       zorbel-servicio --help | --version\n"
         "\n"
         "Atiende por HTTP/JSON la emisión de facturas, recibos de pago, notas de crédito y\n"
         "cancelaciones, con los mismos pasos, estados y mensajes que zorbel y zorbel-admin.\n"
         "  --carpeta CARPETA      carpeta del programa (zorbel.ini, certificado, base de\n"
         "                         datos); si no, ZORBEL_CARPETA o la de este programa\n"
         "  --escuchar DIR:PUERTO  dirección y puerto (por omisión 127.0.0.1:8095); una\n"
         "                         dirección que no es esta máquina exige TLS\n"
         "  --token-archivo ARCHIVO\n"
         "                         el token que cada petición envía como\n"
         "                         \"Authorization: Bearer TOKEN\" (el archivo, sólo de su\n"
         "                         dueño: 0600); si no, servicio.token en la carpeta del\n"
         "                         programa, que se crea la primera vez\n"
         "  --trabajadores N       peticiones atendidas a la vez (por omisión, los núcleos\n"
         "                         de la máquina)\n"
         "  --bandeja CARPETA      además, atiende cada NOMBRE.json que se deje en CARPETA,\n"
         "                         escribe NOMBRE.respuesta.json y mueve la solicitud a\n"
         "                         CARPETA/hechos/\n"
         "  --tls-certificado ARCHIVO --tls-llave ARCHIVO\n"
         "                         HTTPS con ese certificado y su llave (PEM)\n"
         "\n"
         "SIGTERM o Ctrl+C: deja de aceptar, termina lo que atiende y sale con 0.\n"
         "SIGHUP (o POST /v1/recargar): vuelve a leer certificado, series y ajustes.\n"
         "Salida: 0 detenido por una señal; 1 no pudo arrancar; 2 llamada incorrecta.\n"
         "Las rutas, sus cuerpos y sus respuestas: docs/openapi.yaml.\n";
}

bool EsLoopback(std::string_view host) {
  if (host == "localhost" || host == "::1") return true;
  if (host.substr(0, 4) != "127.") return false;
  int partes = 0;
  std::string_view resto = host;
  while (!resto.empty()) {
    const size_t punto = resto.find('.');
    int n = 0;
    // An empty part, as in "127..1", fails here because LeerEntero refuses empty text.
    if (!LeerEntero(resto.substr(0, punto), 0, 255, &n)) return false;
    ++partes;
    if (punto == std::string_view::npos) break;
    resto.remove_prefix(punto + 1);
    if (resto.empty()) return false;
  }
  return partes == 4;
}

// Takes both "--name value" and "--name=value". --help and --version set flags without ending the
// loop. The address is checked only after every argument is read, so the last --escuchar wins. A
// host that is not this machine requires the TLS pair.
bool LeerOpciones(const std::vector<std::string>& args, Opciones* o, std::string* error) {
  std::string escuchar = kEscucharPorOmision;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string nombre = args[i], valor;
    bool con_valor = false;
    if (nombre == "--help" || nombre == "-h") {
      o->ayuda = true;
      continue;
    }
    if (nombre == "--version") {
      o->version = true;
      continue;
    }
    const size_t igual = nombre.find('=');
    // Only a "--" option is split at '='. "--help=x" therefore splits into "--help", which takes
    // no value, and is refused as unknown.
    if (nombre.rfind("--", 0) == 0 && igual != std::string::npos) {
      valor = nombre.substr(igual + 1);
      nombre = nombre.substr(0, igual);
      con_valor = true;
    }
    static const char* const kConValor[] = {"--carpeta",      "--escuchar", "--token-archivo",
                                            "--trabajadores", "--bandeja",  "--tls-certificado",
                                            "--tls-llave"};
    if (std::find(std::begin(kConValor), std::end(kConValor), nombre) == std::end(kConValor)) {
      *error = "opción desconocida: " + util::Citar(args[i]);
      return false;
    }
    if (!con_valor) {
      if (i + 1 >= args.size()) {
        *error = nombre + ": falta su valor";
        return false;
      }
      // The next argument is taken as the value even when it starts with "--".
      valor = args[++i];
    }
    // Refuses an empty value in either form, such as "--carpeta=" or "--carpeta ''".
    if (valor.empty()) {
      *error = nombre + ": falta su valor";
      return false;
    }
    if (nombre == "--carpeta") {
      o->carpeta = util::RutaDeUtf8(valor);
    } else if (nombre == "--escuchar") {
      escuchar = valor;
    } else if (nombre == "--token-archivo") {
      o->token_archivo = util::RutaDeUtf8(valor);
    } else if (nombre == "--trabajadores") {
      if (!LeerEntero(valor, 1, 256, &o->trabajadores)) {
        *error = "--trabajadores: " + util::Citar(valor) + " no es un número de 1 a 256";
        return false;
      }
    } else if (nombre == "--bandeja") {
      o->bandeja = util::RutaDeUtf8(valor);
    } else if (nombre == "--tls-certificado") {
      o->tls_certificado = util::RutaDeUtf8(valor);
    } else {
      o->tls_llave = util::RutaDeUtf8(valor);
    }
  }
  if (!LeerDireccion(escuchar, &o->host, &o->puerto)) {
    *error = "--escuchar: " + util::Citar(escuchar) +
             " no es DIRECCIÓN:PUERTO (por ejemplo 127.0.0.1:8095), con un puerto de 0 a 65535";
    return false;
  }
  // Both files must be given, or neither.
  if (o->tls_certificado.empty() != o->tls_llave.empty()) {
    *error = "--tls-certificado y --tls-llave van juntos: falta " +
             std::string(o->tls_certificado.empty() ? "--tls-certificado" : "--tls-llave");
    return false;
  }
  // The check uses the host with its brackets removed, so "[::1]:8095" counts as this machine.
  if (!EsLoopback(o->host) && o->tls_certificado.empty()) {
    *error = "--escuchar: " + util::Citar(escuchar) +
             " no es esta máquina (127.0.0.1): fuera de ella el servicio sólo atiende con TLS; "
             "indique --tls-certificado y --tls-llave";
    return false;
  }
  return true;
}

// When `crear` is set and the file does not exist, a new random token is first written with
// private permissions. The file is then read (up to 4096 bytes), must be private, and is trimmed,
// so the trailing newline written here is dropped. The raw text read is wiped afterwards, leaving
// only the trimmed copy that is returned.
std::optional<std::string> LeerToken(const std::filesystem::path& archivo, bool crear, bool* creado,
                                     std::string* error) {
  const std::string nombre = util::Utf8DeRuta(archivo);
  std::error_code ec;
  *creado = false;
  // When existence cannot be checked, `ec` is set and nothing is created; the read below then
  // reports the problem.
  if (crear && !std::filesystem::exists(archivo, ec) && !ec) {
    const std::optional<std::string> nuevo = crypto::HexAleatorio(32);
    if (!nuevo || !util::WriteFilePrivate(archivo, *nuevo + "\n")) {
      *error = "No se pudo crear el archivo del token " + nombre +
               ": revise que la carpeta exista y se pueda escribir en ella.";
      return std::nullopt;
    }
    *creado = true;
  }
  if (!crear && !std::filesystem::exists(archivo, ec)) {
    *error = "El archivo del token " + nombre +
             " no existe: escriba en él el token (sólo para su dueño: chmod 600) o arranque sin "
             "--token-archivo para que el servicio use servicio.token de la carpeta del programa.";
    return std::nullopt;
  }
  std::string motivo;
  std::optional<std::string> texto = util::ReadInputFile(archivo, &motivo, 4096);
  if (!texto) {
    *error = "No se pudo leer el archivo del token: " + motivo;
    return std::nullopt;
  }
  if (!util::IsPrivate(archivo)) {
    *error = "El archivo del token " + nombre +
             " no es privado: déjelo con lectura y escritura sólo para su dueño (chmod 600 " +
             nombre +
             "; en Windows, sin permisos para otros usuarios) y vuelva a arrancar el servicio.";
    return std::nullopt;
  }
  std::string token = util::Trim(*texto);
  // Wipes only the buffer read from the file; `token` is a separate string and is returned.
  util::BorrarSecreto(texto->data(), texto->size());
  if (token.empty()) {
    *error = "El archivo del token " + nombre +
             " está vacío: escriba en él el token (por ejemplo 64 dígitos hexadecimales) o "
             "bórrelo para que el servicio cree uno.";
    return std::nullopt;
  }
  return token;
}

// New failures are pushed at the back, so expired ones are dropped from the front until the oldest
// one left is still inside the window.
void LimiteDeFallos::Olvidar(std::deque<Reloj::time_point>& fallos, Reloj::time_point ahora) {
  while (!fallos.empty() &&
         ahora - fallos.front() >= std::chrono::seconds(kVentanaFallosSegundos)) {
    fallos.pop_front();
  }
}

// Returns 0 while fewer than kMaximoFallos failures remain in the window. Otherwise it returns the
// seconds until the oldest one leaves the window, rounded up and never below 1. If that is 0.4 s
// away, the client is told 1.
int LimiteDeFallos::Espera(const std::string& direccion, Reloj::time_point ahora) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = fallos_.find(direccion);
  if (it == fallos_.end()) return 0;
  Olvidar(it->second, ahora);
  if (it->second.empty()) {
    // Removes an address whose failures have all expired, so it no longer takes space in the
    // table.
    fallos_.erase(it);
    return 0;
  }
  if (static_cast<int>(it->second.size()) < kMaximoFallos) return 0;
  const auto resta = std::chrono::seconds(kVentanaFallosSegundos) - (ahora - it->second.front());
  return std::max<int>(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(resta).count()));
}

void LimiteDeFallos::Fallo(const std::string& direccion, Reloj::time_point ahora) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& fallos = fallos_[direccion];
  Olvidar(fallos, ahora);
  fallos.push_back(ahora);
  // Addresses that stopped trying are forgotten, so the table stays small.
  if (fallos_.size() > 10000) {
    for (auto it = fallos_.begin(); it != fallos_.end();) {
      Olvidar(it->second, ahora);
      it = it->second.empty() ? fallos_.erase(it) : std::next(it);
    }
  }
}

// Blocks until a slot is free and takes it; the destructor gives it back, so a Turno covers
// exactly the scope it lives in.
Cupo::Turno::Turno(Cupo& cupo) : cupo_(cupo) {
  std::unique_lock<std::mutex> lock(cupo_.mutex_);
  // The wait rechecks `libres_`, so a spurious wake-up never takes a slot that does not exist.
  cupo_.libre_.wait(lock, [&] { return cupo_.libres_ > 0; });
  --cupo_.libres_;
}

Cupo::Turno::~Turno() {
  {
    std::lock_guard<std::mutex> lock(cupo_.mutex_);
    ++cupo_.libres_;
  }
  // The notify comes after the mutex is released, so the woken thread does not wake only to block
  // on it again.
  cupo_.libre_.notify_one();
}

// Records the metrics, then builds the line outside the lock. The lock covers only the write, so
// lines from concurrent requests never interleave.
void Registro::Peticion(const std::string& metodo, const std::string& ruta, const Respuesta& r,
                        Reloj::duration duracion) {
  const double segundos = std::chrono::duration<double>(duracion).count();
  metricas_.Registrar(ruta, r, segundos);
  std::ostringstream linea;
  linea << HoraUtcIso() << ' ' << metodo << ' ' << util::Citar(ruta, 200);
  if (!r.folio.empty()) linea << " folio=" << util::Citar(r.folio);
  if (!r.resultado.empty()) linea << " resultado=" << util::Citar(r.resultado);
  if (r.repetida) linea << " repetida";
  linea << ' ' << r.estado_http << ' '
        << std::chrono::duration_cast<std::chrono::milliseconds>(duracion).count() << "ms\n";
  std::lock_guard<std::mutex> lock(mutex_);
  log_ << linea.str() << std::flush;
}

void Registro::Aviso(const std::string& texto) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_ << "zorbel-servicio: " << texto << "\n" << std::flush;
}

// Holds references to the Operaciones, Cupo, Registro and Metricas of the caller, which must
// outlive the Servidor.
struct Servidor::Impl {
  AjustesServidor ajustes;
  Operaciones& operaciones;
  Cupo& cupo;
  Registro& registro;
  Metricas& metricas;
  LimiteDeFallos limite;
  std::unique_ptr<httplib::Server> http;
  std::thread hilo;

  Impl(AjustesServidor a, Operaciones& o, Cupo& c, Registro& r, Metricas& m)
      : ajustes(std::move(a)), operaciones(o), cupo(c), registro(r), metricas(m) {}

  httplib::Server::HandlerResponse Revisar(const httplib::Request& req, httplib::Response& res);
  void Atender(const httplib::Request& req, const std::string& cuerpo, httplib::Response& res);
  // Atender, with what escapes it (Operaciones promises nothing does) a 500
  // with a sentence: cpp-httplib's own would hand the client the
  // exception's text in a header.
  void AtenderSinExcepciones(const httplib::Request& req, const std::string& cuerpo,
                             httplib::Response& res);
  void Configurar();
};

// Runs first for every request on its connection thread. It resets EnCurso and starts the clock,
// so even a request refused here gets a duration in its log line.
httplib::Server::HandlerResponse Servidor::Impl::Revisar(const httplib::Request& req,
                                                         httplib::Response& res) {
  using HR = httplib::Server::HandlerResponse;
  EnCurso& en_curso = EnCursoDelHilo();
  en_curso = EnCurso();
  en_curso.inicio = Reloj::now();
  // The health check comes first, so it needs no token and is never counted by the limit on
  // failures.
  if (req.method == "GET" && req.path == "/v1/salud") return HR::Unhandled;

  // What cannot be read as this service's request is answered at once and
  // the connection closed.
  if (req.method != "GET" && req.method != "POST") {
    return Cerrar(res,
                  RespuestaError(404, "no_encontrado",
                                 "El servicio no atiende " + util::Citar(req.method) + " en " +
                                     util::Citar(req.path, 200) + ": consulte docs/openapi.yaml.",
                                 2));
  }
  // Forms are refused before cpp-httplib parses them, since a body must be JSON.
  if (req.get_header_value("Content-Type").rfind("multipart/", 0) == 0) {
    return Cerrar(res, RespuestaError(400, "json_invalido",
                                      "El cuerpo debe ser JSON (Content-Type: application/json), "
                                      "no un formulario.",
                                      2));
  }
  // A length past kMaximoDrenaje, or too large for size_t, gets a 413 and the connection closed
  // without reading. A length that fails to parse does not stop the request here.
  if (req.get_header_value_count("Content-Length") > 0) {
    const std::string largo = req.get_header_value("Content-Length");
    size_t n = 0;
    const auto [fin, ec] = std::from_chars(largo.data(), largo.data() + largo.size(), n);
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && n > kMaximoDrenaje)) {
      return Cerrar(res, RespuestaError(413, "cuerpo_grande", kCuerpoGrande, 2));
    }
  }
  // "Content-Length: 0" is allowed on a GET; any other length or a chunked body is refused and the
  // connection closed.
  if (req.method == "GET" && TraeCuerpo(req) && req.get_header_value("Content-Length") != "0") {
    return Cerrar(res, RespuestaError(400, "campo_invalido",
                                      "Una consulta GET no lleva cuerpo: los datos van en la ruta "
                                      "o en sus parámetros (?rfc=...).",
                                      2));
  }

  const Reloj::time_point ahora = Reloj::now();
  // The limit is checked before the token, so an address with too many failures gets 429 even when
  // it sends the right token.
  if (const int espera = limite.Espera(req.remote_addr, ahora); espera > 0) {
    return Rechazar(req, res,
                    RespuestaError(429, "demasiados_intentos",
                                   "Demasiados intentos con un token equivocado desde esta "
                                   "dirección: espere " +
                                       std::to_string(espera) +
                                       " segundos y vuelva a intentar con el token correcto.",
                                   2),
                    {{"Retry-After", std::to_string(espera)}});
  }
  const std::string autorizacion = req.get_header_value("Authorization");
  // The scheme is matched without regard to case. The length test requires at least one character
  // after "Bearer ".
  const bool portador =
      autorizacion.size() > 7 && util::ToLowerAscii(autorizacion.substr(0, 7)) == "bearer ";
  if (!portador ||
      !crypto::IgualesEnTiempoConstante(util::Trim(autorizacion.substr(7)), ajustes.token)) {
    // A missing token counts as a failure as well as a wrong one.
    limite.Fallo(req.remote_addr, ahora);
    return Rechazar(
        req, res,
        RespuestaError(401, "no_autorizado",
                       std::string(portador ? "El token no es el del servicio" : "Falta el token") +
                           ": envíe el encabezado \"Authorization: Bearer TOKEN\" con el token "
                           "del archivo " +
                           ajustes.nombre_token + " del servicio.",
                       2),
        {{"WWW-Authenticate", "Bearer"}});
  }
  // Only POSTs to the four issuing routes need a key; every other request goes on without one.
  if (EsEmision(req.method, req.path)) {
    if (!req.has_header("Idempotency-Key")) {
      return Rechazar(req, res,
                      RespuestaError(400, "falta_clave_idempotencia",
                                     "Falta el encabezado Idempotency-Key: cada emisión lleva una "
                                     "clave propia (de 1 a 200 caracteres ASCII), la misma en "
                                     "cada reintento, para que un reintento nunca emita dos veces.",
                                     2));
    }
    if (!ClaveIdempotenciaValida(req.get_header_value("Idempotency-Key"))) {
      return Rechazar(req, res,
                      RespuestaError(400, "falta_clave_idempotencia",
                                     "El encabezado Idempotency-Key debe tener de 1 a 200 "
                                     "caracteres ASCII imprimibles (letras, dígitos, guiones...).",
                                     2));
    }
  }
  return HR::Unhandled;
}

void Servidor::Impl::Atender(const httplib::Request& req, const std::string& cuerpo,
                             httplib::Response& res) {
  // Metrics and reload are answered here, without a Cupo turn and without going through
  // Operaciones.
  if (req.method == "GET" && req.path == "/v1/metricas") {
    Respuesta r;
    r.tipo = "text/plain; version=0.0.4";
    r.cuerpo = metricas.Texto();
    Escribir(res, r);
    return;
  }
  // A failed reload keeps what was already loaded, reports exit code 1 and is written to the log
  // as a warning.
  if (req.method == "POST" && req.path == "/v1/recargar") {
    const std::string motivo = operaciones.Recargar();
    if (motivo.empty()) {
      Respuesta r;
      r.cuerpo = R"({"recargado":true})";
      r.resultado = "recargado";
      Escribir(res, r);
      registro.Aviso("recargó certificado, series y ajustes");
    } else {
      Escribir(res,
               RespuestaError(
                   500, "error_interno",
                   "No se pudo recargar: " + motivo + " Sigue en uso lo que estaba cargado.", 1));
      registro.Aviso("no pudo recargar: " + motivo);
    }
    return;
  }
  Peticion p;
  p.metodo = req.method;
  p.ruta = req.path;
  // Every query parameter is copied into the Peticion, including repeated ones.
  for (const auto& [nombre, valor] : req.params) p.parametros.emplace(nombre, valor);
  p.cuerpo = cuerpo;
  p.clave_idempotencia = req.get_header_value("Idempotency-Key");
  p.origen = "http";
  Respuesta r;
  {
    // The turn limits how many requests reach Operaciones at once. It ends before the answer is
    // written, so the next request can start while this one is sent.
    Cupo::Turno turno(cupo);
    r = operaciones.Atender(p);
  }
  Escribir(res, r);
}

// Logs what escaped, quoted and limited to 300 characters, while the client only gets
// kErrorInterno.
void Servidor::Impl::AtenderSinExcepciones(const httplib::Request& req, const std::string& cuerpo,
                                           httplib::Response& res) {
  std::string que;
  try {
    Atender(req, cuerpo, res);
    return;
  } catch (const std::exception& e) {
    que = e.what();
  } catch (...) {
    que = "una excepción desconocida";
  }
  registro.Aviso("error inesperado en " + req.method + " " + util::Citar(req.path, 200) + ": " +
                 util::Citar(que, 300));
  Escribir(res, RespuestaError(500, "error_interno", kErrorInterno, 1));
}

void Servidor::Impl::Configurar() {
  httplib::Server& s = *http;
  // The connection pool is larger than the number of workers, so idle kept-alive connections do
  // not hold up work. With 2 workers it is 16 threads, and with 8 workers it is 32; any beyond the
  // workers wait in Cupo.
  const int conexiones = std::max(16, 4 * ajustes.trabajadores);
  s.new_task_queue = [conexiones] { return new httplib::ThreadPool(conexiones); };
  // The limit is the drain size, not kMaximoCuerpo, so cpp-httplib accepts a body of moderate
  // excess and the handler answers it with 413 after reading it.
  s.set_payload_max_length(kMaximoDrenaje);
  s.set_keep_alive_max_count(1000);
  // An answer goes out in two writes (headers, body): with Nagle's wait the
  // body of every answer after the first on a kept-alive connection waited
  // for the client's delayed ACK, 40 ms each.
  s.set_tcp_nodelay(true);
  s.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return Revisar(req, res); });
  // Every GET path reaches Operaciones, with an empty body.
  s.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    AtenderSinExcepciones(req, std::string(), res);
  });
  // The body is read here, bounded: cpp-httplib bounds a body of a given
  // length, not one sent in chunks.
  s.Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                      const httplib::ContentReader& leer) {
    EnCurso& en_curso = EnCursoDelHilo();
    std::string cuerpo;
    size_t leidos = 0;
    // Without Content-Length or Transfer-Encoding there is no body and `leido` is true. Returning
    // false past kMaximoDrenaje stops the read. Only the first kMaximoCuerpo bytes are kept, and
    // none when a refusal is already pending.
    const bool leido = !TraeCuerpo(req) || leer([&](const char* datos, size_t n) {
      leidos += n;
      if (leidos > kMaximoDrenaje) return false;
      if (leidos <= kMaximoCuerpo && !en_curso.rechazo) cuerpo.append(datos, n);
      return true;
    });
    // A pending refusal is answered first, then a body that is too large, then one that is
    // incomplete. Each one closes the connection when the body was not fully read, because its
    // rest would still sit on the connection.
    if (en_curso.rechazo) {
      const auto [r, encabezados] = *en_curso.rechazo;
      Escribir(res, r);
      for (const auto& [nombre, valor] : encabezados) res.set_header(nombre, valor);
      if (!leido) res.set_header("Connection", "close");
    } else if (leidos > kMaximoCuerpo) {
      Escribir(res, RespuestaError(413, "cuerpo_grande", kCuerpoGrande, 2));
      if (!leido) res.set_header("Connection", "close");
    } else if (!leido) {
      Escribir(res, RespuestaError(400, "json_invalido",
                                   "No llegó el cuerpo completo de la petición.", 2));
      res.set_header("Connection", "close");
    } else {
      AtenderSinExcepciones(req, cuerpo, res);
    }
  });
  s.set_socket_options(
      [](socket_t socket) { util::OpcionesDeEscucha(static_cast<intptr_t>(socket)); });
  // What cpp-httplib refused by itself (a body past the limit sent in
  // chunks, a request it could not read) gets a sentence too.
  s.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // An answer that already has a body is left as it is; only empty answers get a sentence.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413) {
          Escribir(res, RespuestaError(413, "cuerpo_grande", kCuerpoGrande, 2));
        } else if (res.status >= 500) {
          // Removes the exception's text before the answer goes out.
          res.headers.erase("EXCEPTION_WHAT");
          Escribir(res, RespuestaError(res.status, "error_interno", kErrorInterno, 1));
        } else {
          Escribir(res,
                   RespuestaError(res.status, res.status == 404 ? "no_encontrado" : "json_invalido",
                                  "La petición no se pudo leer como HTTP/1.1 (una ruta o "
                                  "encabezados demasiado largos o mal formados).",
                                  2));
        }
        return httplib::Server::HandlerResponse::Handled;
      }));
  s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    EnCurso& en_curso = EnCursoDelHilo();
    Respuesta r = en_curso.respuesta;
    // Takes the status actually sent, which the error handler may have set, while the rest comes
    // from what Escribir recorded.
    r.estado_http = res.status;
    const Reloj::duration duracion =
        en_curso.inicio == Reloj::time_point{} ? Reloj::duration{} : Reloj::now() - en_curso.inicio;
    registro.Peticion(req.method, req.path, r, duracion);
    // Resets the thread's state so a later request on this thread cannot log with values left from
    // this one.
    en_curso = EnCurso();
  });
}

Servidor::Servidor(AjustesServidor ajustes, Operaciones& operaciones, Cupo& cupo,
                   Registro& registro, Metricas& metricas)
    : impl_(std::make_unique<Impl>(std::move(ajustes), operaciones, cupo, registro, metricas)) {}

Servidor::~Servidor() {
  // Detener does nothing when the server was never started, so destroying an unstarted Servidor is
  // harmless.
  Detener();
}

bool Servidor::Escuchar(std::string* error) {
  Impl& i = *impl_;
  if (!i.ajustes.tls_certificado.empty()) {
    const std::string certificado = util::Utf8DeRuta(i.ajustes.tls_certificado);
    const std::string llave = util::Utf8DeRuta(i.ajustes.tls_llave);
    // A certificate and key that cannot be used leave the server invalid; that is reported here,
    // before anything is bound.
    auto ssl = std::make_unique<httplib::SSLServer>(certificado.c_str(), llave.c_str());
    if (!ssl->is_valid()) {
      *error = "No se pudo usar el certificado TLS " + certificado + " con su llave " + llave +
               ": revise que existan, estén en PEM, se puedan leer y la llave sea la del "
               "certificado.";
      return false;
    }
    i.http = std::move(ssl);
  } else {
    i.http = std::make_unique<httplib::Server>();
  }
  // Handlers and limits are set after the server object exists and before it binds.
  i.Configurar();
  if (i.ajustes.puerto == 0) {
    // Port 0 asks for any free port, and the port actually bound is kept. A negative result from
    // the bind is stored as 0, which the next check reports as failure.
    puerto_ = i.http->bind_to_any_port(i.ajustes.host);
    if (puerto_ <= 0) puerto_ = 0;
  } else if (i.http->bind_to_port(i.ajustes.host, i.ajustes.puerto)) {
    puerto_ = i.ajustes.puerto;
  }
  if (puerto_ == 0) {
    *error = "No se pudo escuchar en " + i.ajustes.host + ":" + std::to_string(i.ajustes.puerto) +
             ": el puerto está ocupado (¿ya corre otro zorbel-servicio?) o la dirección no es "
             "de esta máquina.";
    return false;
  }
  return true;
}

void Servidor::Iniciar() {
  Impl& i = *impl_;
  // Does nothing before a successful Escuchar or when already started.
  if (!i.http || i.hilo.joinable()) return;
  // Set when listen_after_bind returns, so the wait below also ends when listening fails at once.
  auto terminado = std::make_shared<std::atomic<bool>>(false);
  i.hilo = std::thread([&i, terminado] {
    i.http->listen_after_bind();
    *terminado = true;
  });
  // stop() only stops a server that already runs.
  while (!i.http->is_running() && !*terminado) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Servidor::Detener() {
  Impl& i = *impl_;
  if (!i.hilo.joinable()) return;
  i.http->stop();
  i.hilo.join();
}

std::string Url(const std::string& host, int puerto, bool tls) {
  const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return std::string(tls ? "https://" : "http://") + h + ":" + std::to_string(puerto);
}

// Starts the HTTP server, then the inbox when one is given. It reloads on each reload signal and
// stops on any other signal: the server first, then the inbox. It always returns 0.
int Servir(Servidor& servidor, Bandeja* bandeja, Operaciones& operaciones, Registro& registro,
           const std::string& url, int trabajadores) {
  servidor.Iniciar();
  if (bandeja) bandeja->Iniciar();
  registro.Aviso("atendiendo en " + url + " con " + std::to_string(trabajadores) +
                 (trabajadores == 1 ? " trabajador" : " trabajadores"));
  // Each reload signal reloads and waits again; any other signal ends the loop.
  while (util::EsperarSenal() == util::Senal::recargar) {
    const std::string motivo = operaciones.Recargar();
    registro.Aviso(motivo.empty()
                       ? "recargó certificado, series y ajustes"
                       : "no pudo recargar: " + motivo + " Sigue en uso lo que estaba cargado.");
  }
  registro.Aviso("deteniéndose: termina lo que atiende");
  servidor.Detener();
  if (bandeja) bandeja->Detener();
  registro.Aviso("detenido");
  return 0;
}

}  // namespace zorbel::servicio
