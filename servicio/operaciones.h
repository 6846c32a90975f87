#pragma once
// What the service does with one request, apart from how it came: the HTTP
// server (servidor.h) and the request folder (bandeja.h) both hand their
// requests to one Operaciones, which answers them over the issuance path
// the runs take. Every answer's body is JSON, or the stored XML or PDF.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zorbel::servicio {

// One request as the server read it.
struct Peticion {
  std::string metodo;  // "GET" or "POST"
  std::string ruta;    // "/v1/facturas", "/v1/documentos/A12/xml" (no query)
  std::map<std::string, std::string> parametros;  // the query's (?rfc=...)
  std::string cuerpo;                             // the body as sent
  std::string clave_idempotencia;                 // the Idempotency-Key header; empty: none given
  std::string origen;                             // "http" or "bandeja", for the failure logs
};

// Its answer.
struct Respuesta {
  int estado_http = 200;
  std::string tipo = "application/json";  // or application/xml, application/pdf, text/plain
  std::string cuerpo;
  // For the request's log line and the metrics (never a secret):
  std::string folio;      // the document's, when there is one
  std::string documento;  // "factura", "pago", "nota", "cancelacion"; empty: none issued
  std::string resultado;  // "emitida", "pendiente", "fallida", "rechazada", "repetida"...
  bool repetida = false;  // the answer of an earlier request with the same key
};

class Operaciones {
 public:
  virtual ~Operaciones() = default;
  // Answers one request; never throws (an unexpected error is a 500 with a
  // sentence). Safe to call from as many threads as the service has
  // workers at once.
  virtual Respuesta Atender(const Peticion& p) = 0;
  // Reads again what is kept warm (certificate and key, series, settings):
  // requests in flight finish on what they took; the next ones take the
  // new. The empty text, or why it could not (then the old stays).
  virtual std::string Recargar() = 0;
};

// The document a POST to `ruta` issues ("factura", "pago", "nota",
// "cancelacion"); empty when the path issues none. The server, the request
// folder and the operations take the issuing paths from here.
std::string_view DocumentoDeEmision(std::string_view ruta);

// Whether `clave` may be an Idempotency-Key: 1 to 200 printable ASCII
// characters.
bool ClaveIdempotenciaValida(std::string_view clave);

// The Spanish error answer every refusal uses:
// {"error": codigo, "mensaje": mensaje, "salida": salida, "significado": ...}
// `salida` is the exit code a run would give (README's table: 2 for a bad
// call, 1 for a failure...).
Respuesta RespuestaError(int estado_http, const std::string& codigo, const std::string& mensaje,
                         int salida);

// The meaning of an exit code, as README's table gives it.
const char* Significado(int salida);

}  // namespace zorbel::servicio
