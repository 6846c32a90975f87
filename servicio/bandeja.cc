/*
 * Watches one folder for request files and answers each one as the POST it describes. Revisar
 * lists the matching files in name order and hands each to Atender. Atender reads the envelope and
 * checks it with LeerSobre, runs the operation while holding a turn of the Cupo, writes
 * NAME.respuesta.json durably and then moves the request into hechos/. Names whose answer or move
 * failed go into atascadas_, and later passes skip them. Iniciar runs Revisar on a thread every
 * kIntervaloBandejaMs until Detener sets detener_ under mutex_; Revisar also checks that flag
 * between requests.
 */
#include "servicio/bandeja.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::servicio {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr std::string_view kExtension = ".json";
constexpr std::string_view kExtensionRespuesta = ".respuesta.json";

// A request waiting: NAME.json, not an answer, not hidden (a file still
// being written under a temporary name never matches).
bool EsSolicitud(const std::string& nombre) {
  // Example: "pedido-7.json" matches. "pedido-7.respuesta.json" is an answer and
  // "pedido-9.json.tmp" lacks the ending, so neither matches. The size check keeps at least one
  // character before the extension.
  return std::string_view(nombre).ends_with(kExtension) &&
         !std::string_view(nombre).ends_with(kExtensionRespuesta) &&
         nombre.size() > kExtension.size() && nombre.front() != '.';
}

// The request's envelope as the POST it stands for, or the error answer.
bool LeerSobre(const std::string& nombre, const std::string& texto, Peticion* p, Respuesta* error) {
  const std::string cita = util::Citar(nombre, 120);
  // Parsing without exceptions turns bad JSON into a discarded value instead of a throw. With the
  // object check after it, an array such as ["facturas"] also gets json_invalido.
  json sobre = json::parse(texto, nullptr, false);
  if (sobre.is_discarded() || !sobre.is_object()) {
    *error = RespuestaError(400, "json_invalido",
                            "La solicitud " + cita +
                                " no es un objeto JSON válido en UTF-8: debe ser "
                                "{\"operacion\": ..., \"clave\": ..., \"cuerpo\": {...}}.",
                            2);
    return false;
  }
  for (const auto& [campo, valor] : sobre.items()) {
    if (campo != "operacion" && campo != "clave" && campo != "cuerpo") {
      *error = RespuestaError(400, "campo_desconocido",
                              "La solicitud " + cita + " lleva el campo desconocido \"" +
                                  util::Citar(campo) +
                                  "\": sólo lleva \"operacion\", \"clave\" y \"cuerpo\".",
                              2);
      return false;
    }
  }
  if (!sobre.contains("operacion")) {
    *error = RespuestaError(400, "falta_campo",
                            "La solicitud " + cita +
                                " no dice su \"operacion\": facturas, pagos, notas-credito o "
                                "cancelaciones.",
                            2);
    return false;
  }
  const json& operacion = sobre["operacion"];
  // An operation is accepted only when DocumentoDeEmision gives a non-empty result for its /v1/
  // path, so "saldos" gets campo_invalido. The string check runs first, so get<std::string> never
  // sees another type.
  if (!operacion.is_string() || DocumentoDeEmision("/v1/" + operacion.get<std::string>()).empty()) {
    *error = RespuestaError(400, "campo_invalido",
                            "La solicitud " + cita +
                                ": \"operacion\" debe ser facturas, pagos, notas-credito o "
                                "cancelaciones.",
                            2);
    return false;
  }
  if (!sobre.contains("cuerpo")) {
    *error =
        RespuestaError(400, "falta_campo", "La solicitud " + cita + " no lleva su \"cuerpo\".", 2);
    return false;
  }
  if (!sobre["cuerpo"].is_object()) {
    *error = RespuestaError(400, "campo_invalido",
                            "La solicitud " + cita + ": \"cuerpo\" debe ser un objeto JSON.", 2);
    return false;
  }
  // The default key is the file name less ".json": "pedido-7.json" gives "pedido-7". An explicit
  // "clave" replaces it, and an empty one then fails ClaveIdempotenciaValida.
  std::string clave = nombre.substr(0, nombre.size() - kExtension.size());
  if (sobre.contains("clave")) {
    if (!sobre["clave"].is_string()) {
      *error = RespuestaError(400, "campo_invalido",
                              "La solicitud " + cita + ": \"clave\" debe ser un texto.", 2);
      return false;
    }
    clave = sobre["clave"].get<std::string>();
  }
  if (!ClaveIdempotenciaValida(clave)) {
    *error = RespuestaError(400, "falta_clave_idempotencia",
                            "La solicitud " + cita +
                                ": su clave (\"clave\", o si no el nombre del archivo sin "
                                ".json) debe tener de 1 a 200 caracteres ASCII imprimibles.",
                            2);
    return false;
  }
  p->metodo = "POST";
  p->ruta = "/v1/" + operacion.get<std::string>();
  p->cuerpo = sobre["cuerpo"].dump();
  p->clave_idempotencia = clave;
  p->origen = "bandeja";
  return true;
}

}  // namespace

Bandeja::Bandeja(fs::path carpeta, Operaciones& operaciones, Cupo& cupo, Registro& registro)
    : carpeta_(std::move(carpeta)), operaciones_(operaciones), cupo_(cupo), registro_(registro) {}

Bandeja::~Bandeja() {
  // Stopping here keeps the thread from running after the members it uses are destroyed.
  Detener();
}

bool Bandeja::Preparar(std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(carpeta_, ec)) {
    *error = "--bandeja: la carpeta " + util::Utf8DeRuta(carpeta_) + " no existe.";
    return false;
  }
  fs::create_directories(carpeta_ / "hechos", ec);
  if (ec) {
    *error = "--bandeja: no se pudo crear " + util::Utf8DeRuta(carpeta_ / "hechos") + ": " +
             ec.message();
    return false;
  }
  return true;
}

int Bandeja::Revisar() {
  std::vector<fs::path> solicitudes;
  std::error_code ec;
  for (fs::directory_iterator it(carpeta_, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = util::Utf8DeRuta(it->path().filename());
    std::error_code ec_tipo;
    if (EsSolicitud(nombre) && it->is_regular_file(ec_tipo) && !atascadas_.count(nombre)) {
      solicitudes.push_back(it->path());
    }
  }
  std::sort(solicitudes.begin(), solicitudes.end());
  int atendidas = 0;
  for (const fs::path& solicitud : solicitudes) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The flag is read before each request, never during one, so Detener waits for at most the
      // request in hand. The count includes requests answered with an error.
      if (detener_) break;
    }
    Atender(solicitud);
    ++atendidas;
  }
  return atendidas;
}

void Bandeja::Atender(const fs::path& solicitud) {
  const auto inicio = std::chrono::steady_clock::now();
  const std::string nombre = util::Utf8DeRuta(solicitud.filename());
  Peticion p;
  p.metodo = "POST";
  // This route names the file for the log when the file can't be read or its envelope is refused.
  // LeerSobre replaces it with the /v1/ route only when every check passes.
  p.ruta = "bandeja/" + nombre;
  Respuesta r;
  std::string motivo;
  const std::optional<std::string> texto = util::ReadInputFile(solicitud, &motivo, kMaximoCuerpo);
  if (!texto) {
    r = RespuestaError(400, "json_invalido",
                       "No se pudo leer la solicitud " + util::Citar(nombre, 120) + ": " + motivo,
                       2);
  } else if (LeerSobre(nombre, *texto, &p, &r)) {
    // The turn is held only around the operation itself; refused envelopes take no turn.
    Cupo::Turno turno(cupo_);
    r = operaciones_.Atender(p);
  }

  // An answer body that is not JSON is stored as a JSON string, so the written file is always
  // JSON.
  json respuesta = json::parse(r.cuerpo, nullptr, false);
  if (respuesta.is_discarded()) respuesta = r.cuerpo;
  const json archivo = {{"estado_http", r.estado_http}, {"respuesta", respuesta}};
  const std::string base = nombre.substr(0, nombre.size() - kExtension.size());
  const fs::path destino = carpeta_ / util::RutaDeUtf8(base + std::string(kExtensionRespuesta));
  std::error_code ec;
  // When the answer cannot be written, the request stays in the folder and in atascadas_. This
  // object does not retry it, but a later start finds it again and answers it from its key.
  if (!util::WriteFileDurable(destino, archivo.dump(2) + "\n")) {
    registro_.Aviso("bandeja: no se pudo escribir " + util::Utf8DeRuta(destino) +
                    "; la solicitud queda en la bandeja hasta el siguiente arranque");
    atascadas_.insert(nombre);
  } else {
    // A name used again replaces the earlier request there, as its answer
    // was just replaced (Windows renames over no existing file).
    const fs::path hecha = carpeta_ / "hechos" / solicitud.filename();
    std::error_code ec_borrar;
    fs::remove(hecha, ec_borrar);
    // If the move fails, the answer already sits beside the request, and atascadas_ keeps later
    // passes from answering it again.
    fs::rename(solicitud, hecha, ec);
    if (ec) {
      registro_.Aviso("bandeja: no se pudo mover " + util::Citar(nombre, 120) +
                      " a hechos/: " + ec.message() + "; su respuesta ya está escrita");
      atascadas_.insert(nombre);
    }
  }
  registro_.Peticion(p.metodo, p.ruta, r, std::chrono::steady_clock::now() - inicio);
}

void Bandeja::Iniciar() {
  if (hilo_.joinable()) return;
  hilo_ = std::thread([this] {
    for (;;) {
      Revisar();
      std::unique_lock<std::mutex> lock(mutex_);
      // With a predicate, wait_for returns true only once detener_ is set. A timeout or a spurious
      // wake goes back to Revisar, and the lock is released at the end of each loop turn.
      if (parar_.wait_for(lock, std::chrono::milliseconds(kIntervaloBandejaMs),
                          [this] { return detener_; })) {
        return;
      }
    }
  });
}

void Bandeja::Detener() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is set under mutex_ before notify_all, so the thread either sees it in the
    // predicate or is already waiting and gets woken. It cannot sleep through the stop.
    detener_ = true;
  }
  parar_.notify_all();
  if (hilo_.joinable()) hilo_.join();
}

}  // namespace zorbel::servicio
