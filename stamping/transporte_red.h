#pragma once
// The network transport of the stamping client, over cpp-httplib (on the
// OpenSSL the program already loads).
//
// Only http and https addresses are followed, never a redirect. For https
// the server's certificate and host name are always verified against the
// system's trusted authorities; there is no switch to turn that off.
// The proxy environment variables are honoured: `http_proxy` for http,
// `https_proxy`/`HTTPS_PROXY` for https (through a CONNECT tunnel), then
// `all_proxy`/`ALL_PROXY`; `no_proxy`/`NO_PROXY` names the hosts reached
// directly.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "stamping/http_transport.h"
#include "util/settings.h"

namespace zorbel::stamping {

// Seconds the stamping request may take when the setting does not say.
inline constexpr int kTiempoEsperaPredeterminado = 60;
// Answers longer than this are cut off and reported as a failure.
inline constexpr size_t kMaxRespuestaBytes = 64u * 1024u * 1024u;

// The setting util::setting::kTimbradoTiempoEspera in seconds; the default
// for a missing, non-numeric, zero or negative value.
std::chrono::seconds TiempoEsperaTimbrado(const util::Settings& settings);
// The setting util::setting::kEstadoTiempoEspera in seconds; for a missing,
// non-numeric, zero or negative value, TiempoEsperaTimbrado.
std::chrono::seconds TiempoEsperaConsultaEstado(const util::Settings& settings);

// How the failures name the service asked.
inline constexpr std::string_view kServicioTimbrado = "servicio de timbrado";
inline constexpr std::string_view kServicioConsultaEstado = "servicio de consulta del SAT";

class TransporteRed final : public HttpTransport {
 public:
  // `tiempo_espera` bounds the whole exchange, connection included: a
  // server that answers a byte at a time cannot hold the run past it.
  // `servicio` names the service in the failures ("El servicio de
  // timbrado no respondió en 60 segundos.").
  explicit TransporteRed(
      std::chrono::seconds tiempo_espera = std::chrono::seconds(kTiempoEsperaPredeterminado),
      std::string_view servicio = kServicioTimbrado);

  // Failures come back as `no_enviado` (a bad address, name not found,
  // connection refused, a proxy that refused the tunnel: no byte of the
  // request went out), `conexion` or `tiempo_agotado`, with a Spanish
  // sentence and the library's detail; a header holding a line break is
  // refused before anything is sent.
  RespuestaHttp Post(const std::string& url, const EncabezadosHttp& encabezados,
                     std::string_view cuerpo) override;

 private:
  std::chrono::seconds tiempo_espera_;
  std::string servicio_;
};

}  // namespace zorbel::stamping
