#pragma once
// The HTTP seam of the stamping client: one POST, its answer or the reason
// there is none. `TransporteRed` (stamping/transporte_red.h) talks to the
// network; `FakeTransport` (stamping/fake_transport.h) answers in tests.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorbel::stamping {

// Why a request got no answer.
enum class FalloHttp {
  ninguno,         // an answer came back (whatever its HTTP status)
  no_enviado,      // nothing left the machine: the name was not found, the
                   // connection was refused, the request could not be made
  conexion,        // TLS or a broken exchange: the request may have gone out
  tiempo_agotado,  // no whole answer within the time allowed
};

struct RespuestaHttp {
  FalloHttp fallo = FalloHttp::ninguno;
  // A Spanish sentence for the failure log when `fallo` is not `ninguno`.
  // Never carries the request body.
  std::string error;
  long estado = 0;     // HTTP status code of the answer
  std::string cuerpo;  // the answer's body, as received

  bool HayRespuesta() const { return fallo == FalloHttp::ninguno; }
};

using EncabezadosHttp = std::vector<std::pair<std::string, std::string>>;

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // Posts `cuerpo` to `url` with the given headers and waits for the
  // answer. Any HTTP status counts as an answer (a SOAP fault comes with
  // 500); only a missing or cut answer is a failure. Never throws.
  virtual RespuestaHttp Post(const std::string& url, const EncabezadosHttp& encabezados,
                             std::string_view cuerpo) = 0;
};

}  // namespace zorbel::stamping
