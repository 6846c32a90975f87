// zorbel-pac-simulador: a local stand-in for the PAC's stamping service, for
// tests and the demo. Serves HTTP on 127.0.0.1 only, one request per
// connection, one connection at a time.
//
//   zorbel-pac-simulador --puerto N --usuario U [--clave C]
//                        [--peticiones N] [--segundos T] [--memoria ARCHIVO]
//                        [--retraso MS] [--falla MODO] [--cancelacion MODO]
//
// --puerto 0 takes a free port. The first line on standard output is
// "puerto=" and the port in use. The password may come from the environment
// variable ZORBEL_PAC_SIMULADOR_CLAVE instead of the command line. With
// --peticiones the program ends after that many requests, with --segundos
// after that many seconds.
//
// It remembers what it stamped, by Sello, and answers a repeat with 307 and
// the original stamped document; --memoria keeps that in a file across
// restarts. --retraso waits MS milliseconds before answering. --falla makes
// it misbehave for tests: otro-documento, total-alterado, sin-timbre, no-xml,
// colgar (never answers), colgar-307 (stamps the first request but never
// answers it; a repeat gets 307 with the original stamp), http500; server
// errors after stamping (a repeat gets 307): receptor, servidor-soap11,
// http503; the PAC's refusal: emisor; additions to the stamped document:
// addenda, atributo-extra, doble-timbre, timbre-atributo, fecha-futura,
// fecha-pasada, fecha-73h, uuid-minusculas (the UUID of the stamp before),
// uuid-ajeno (another stamped document's UUID, in lower case);
// a hostile cancellation answer: acuse-sin-sello, acuse-alterado,
// acuse-otro-uuid, acuse-falso (a forged SignatureValue, the request never
// passed on); acuse-perdido (the cancellation recorded, its answer a
// server error; a repeat is answered).
//
// It also answers the PAC's cancellation operation (requestCancelarCFDI)
// and the SAT's status service (Consulta), from what it stamped and was
// asked to cancel (kept in --memoria too); --cancelacion says whether a
// cancellation waits for the receiver and how the receiver answers
// (tools/pac_simulador_cancelacion.h).

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "tools/pac_simulador_cancelacion.h"
#include "tools/pac_simulador_soap.h"
#include "util/clock.h"
#include "util/locale_numerico.h"
#include "util/plataforma.h"
#include "util/ruta.h"
#include "util/socket_local.h"
#include "util/strings.h"
#include "util/zona_horaria.h"

namespace {

using zorbel::tools::CuentaPac;
using zorbel::tools::RespuestaSoap;

constexpr size_t kMaxEncabezados = 64 * 1024;
constexpr size_t kMaxCuerpo = 48u * 1024u * 1024u;
constexpr int kEsperaSocketSegundos = 10;

std::string RespuestaHttp(int estado, std::string_view cuerpo) {
  const char* razon = estado == 200   ? "OK"
                      : estado == 500 ? "Internal Server Error"
                      : estado == 405 ? "Method Not Allowed"
                      : estado == 411 ? "Length Required"
                      : estado == 413 ? "Payload Too Large"
                                      : "Bad Request";
  return "HTTP/1.1 " + std::to_string(estado) + " " + razon +
         "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
         std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + std::string(cuerpo);
}

// Value of a header in the raw head ("name:" matched without case), or
// nothing.
bool Encabezado(const std::string& head, std::string_view name, std::string* value) {
  const std::string lower = zorbel::util::ToLowerAscii(head);
  const std::string key = "\r\n" + zorbel::util::ToLowerAscii(name) + ":";
  size_t at = lower.find(key);
  if (at == std::string::npos) return false;
  size_t start = at + key.size();
  size_t end = head.find("\r\n", start);
  *value = zorbel::util::Trim(std::string_view(head).substr(start, end - start));
  return true;
}

struct Servidor {
  CuentaPac cuenta;
  zorbel::tools::MemoriaTimbres memoria;
  zorbel::tools::ModoFalla falla = zorbel::tools::ModoFalla::ninguna;
  zorbel::tools::ModoCancelacion cancelacion = zorbel::tools::ModoCancelacion::reglas;
  zorbel::tools::FallaCancelacion falla_cancelacion = zorbel::tools::FallaCancelacion::ninguna;
  long retraso_ms = 0;
  long atendidas = 0;
};

// Holds a request without answering until the client gives up (closes the
// connection) or ten minutes pass.
void Colgar(zorbel::util::Conexion& conexion) {
  char buffer[1024];
  for (int i = 0; i < 600; ++i) {
    if (conexion.Legible(1000) && conexion.Recibir(buffer, sizeof buffer) <= 0) return;
  }
}

// Reads one request and answers it; returns the HTTP status sent (0 when
// it hung).
int Atender(zorbel::util::Conexion& conexion, Servidor& servidor,
            const zorbel::util::Clock& reloj) {
  std::string data;
  char buffer[16384];
  size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const long n = conexion.Recibir(buffer, sizeof buffer);
    if (n <= 0) return 0;
    data.append(buffer, static_cast<size_t>(n));
    // Not HTTP (a TLS hello, say) or endless headers: refused at once.
    if (data.size() > kMaxEncabezados || data[0] < 'A' || data[0] > 'Z') {
      conexion.Enviar(RespuestaHttp(400, ""));
      return 400;
    }
  }
  const std::string head = data.substr(0, head_end);
  std::string body = data.substr(head_end + 4);

  auto answer = [&](int estado, std::string_view cuerpo) {
    conexion.Enviar(RespuestaHttp(estado, cuerpo));
    return estado;
  };
  if (!zorbel::util::StartsWith(head, "POST ")) return answer(405, "");
  std::string value;
  if (Encabezado(head, "Transfer-Encoding", &value)) return answer(411, "");
  if (!Encabezado(head, "Content-Length", &value) || value.empty() ||
      value.find_first_not_of("0123456789") != std::string::npos || value.size() > 10) {
    return answer(411, "");
  }
  const size_t length = std::stoul(value);
  if (length > kMaxCuerpo) return answer(413, "");
  if (Encabezado(head, "Expect", &value) && zorbel::util::ToLowerAscii(value) == "100-continue") {
    conexion.Enviar("HTTP/1.1 100 Continue\r\n\r\n");
  }
  while (body.size() < length) {
    const long n = conexion.Recibir(buffer, sizeof buffer);
    if (n <= 0) return 0;
    body.append(buffer, static_cast<size_t>(n));
  }
  body.resize(length);
  using zorbel::tools::ModoFalla;
  ModoFalla falla = servidor.falla;
  // colgar-307 hangs on the first request only; repeats are answered.
  if (falla == ModoFalla::colgar_307 && servidor.atendidas > 0) falla = ModoFalla::ninguna;
  RespuestaSoap r =
      zorbel::tools::EsCancelacion(body)
          ? zorbel::tools::AtenderCancelacion(body, servidor.cuenta, reloj, servidor.memoria,
                                              servidor.cancelacion, servidor.falla_cancelacion)
      : zorbel::tools::EsConsultaEstado(body)
          ? zorbel::tools::AtenderConsultaEstado(body, reloj, servidor.memoria,
                                                 servidor.cancelacion)
          : zorbel::tools::AtenderTimbrado(body, servidor.cuenta, reloj, servidor.memoria, falla);
  if (r.estado == 0) {
    Colgar(conexion);
    return 0;
  }
  if (servidor.retraso_ms > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(servidor.retraso_ms));
  }
  return answer(r.estado, r.cuerpo);
}

int Uso() {
  std::fprintf(
      stderr,
      "uso: zorbel-pac-simulador --puerto N --usuario U [--clave C] "
      "[--peticiones N] [--segundos T]\n"
      "                            [--memoria ARCHIVO] [--retraso MS] [--falla MODO]\n"
      "                            [--cancelacion reglas|inmediata|aceptada|rechazada|plazo]\n"
      "     MODO: otro-documento, total-alterado, sin-timbre, no-xml, colgar,\n"
      "           colgar-307, http500, receptor, servidor-soap11, http503, emisor,\n"
      "           addenda, atributo-extra, doble-timbre, timbre-atributo,\n"
      "           fecha-futura, fecha-pasada, fecha-73h, uuid-minusculas, uuid-ajeno,\n"
      "           acuse-sin-sello, acuse-alterado, acuse-otro-uuid, acuse-falso,\n"
      "           acuse-perdido\n"
      "     (la clave también puede venir en ZORBEL_PAC_SIMULADOR_CLAVE)\n");
  return 2;
}

bool Entero(const char* text, long max, long* out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zorbel::util::FijarLocaleNumerico();
  zorbel::util::PrepararProceso();
  long puerto = -1, peticiones = 0, segundos = 0;
  Servidor servidor;
  CuentaPac& cuenta = servidor.cuenta;
  if (auto env = zorbel::util::VariableDeEntorno("ZORBEL_PAC_SIMULADOR_CLAVE")) cuenta.clave = *env;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return Uso();
    const char* next = argv[++i];
    if (arg == "--puerto") {
      if (!Entero(next, 65535, &puerto)) return Uso();
    } else if (arg == "--usuario") {
      cuenta.usuario = next;
    } else if (arg == "--clave") {
      cuenta.clave = next;
    } else if (arg == "--peticiones") {
      if (!Entero(next, 1000000, &peticiones)) return Uso();
    } else if (arg == "--segundos") {
      if (!Entero(next, 86400, &segundos)) return Uso();
    } else if (arg == "--memoria") {
      servidor.memoria = zorbel::tools::MemoriaTimbres(zorbel::util::RutaDeUtf8(next));
    } else if (arg == "--retraso") {
      if (!Entero(next, 600000, &servidor.retraso_ms)) return Uso();
    } else if (arg == "--falla") {
      if (!zorbel::tools::LeerFalla(next, &servidor.falla) &&
          !zorbel::tools::LeerFallaCancelacion(next, &servidor.falla_cancelacion)) {
        return Uso();
      }
    } else if (arg == "--cancelacion") {
      if (!zorbel::tools::LeerModoCancelacion(next, &servidor.cancelacion)) return Uso();
    } else {
      return Uso();
    }
  }
  if (puerto < 0 || cuenta.usuario.empty() || cuenta.clave.empty()) return Uso();

  std::string error;
  const std::unique_ptr<zorbel::util::Escucha> escucha =
      zorbel::util::Escucha::Abrir(static_cast<int>(puerto), &error);
  if (!escucha) {
    std::fprintf(stderr, "zorbel-pac-simulador: no se pudo escuchar en 127.0.0.1:%ld: %s\n", puerto,
                 error.c_str());
    return 1;
  }
  std::printf("puerto=%u\n", static_cast<unsigned>(escucha->Puerto()));
  std::fflush(stdout);

  using Reloj = std::chrono::steady_clock;
  const Reloj::time_point fin = Reloj::now() + std::chrono::seconds(segundos);
  // The SAT's certification time is the wall clock of central Mexico, as
  // a PAC's, whatever the machine's zone.
  zorbel::util::RealClock reloj_maquina;
  std::string error_zona;
  std::optional<zorbel::util::ZonaHoraria> zona =
      zorbel::util::ZonaHoraria::Cargar(zorbel::util::kZonaHorariaPredeterminada, &error_zona);
  std::optional<zorbel::util::RelojZona> reloj_mexico;
  if (zona) {
    reloj_mexico.emplace(*zona);
  } else {
    std::fprintf(stderr, "zorbel-pac-simulador: %s; se usa la hora de la máquina\n",
                 error_zona.c_str());
  }
  const zorbel::util::Clock& reloj =
      reloj_mexico ? static_cast<const zorbel::util::Clock&>(*reloj_mexico) : reloj_maquina;
  for (long atendidas = 0; peticiones == 0 || atendidas < peticiones;) {
    int espera = -1;
    if (segundos > 0) {
      auto quedan = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Reloj::now());
      if (quedan.count() <= 0) break;
      espera = static_cast<int>(quedan.count());
    }
    bool terminar = false;
    const std::unique_ptr<zorbel::util::Conexion> conexion = escucha->Aceptar(espera, &terminar);
    if (terminar) break;
    if (!conexion) continue;
    conexion->FijarEspera(kEsperaSocketSegundos);
    int estado = Atender(*conexion, servidor, reloj);
    std::fprintf(stderr, "zorbel-pac-simulador: petición %ld -> %d\n", atendidas + 1, estado);
    ++atendidas;
    servidor.atendidas = atendidas;
  }
  return 0;
}
