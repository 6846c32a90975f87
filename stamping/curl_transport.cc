#include "stamping/curl_transport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zorbel::stamping {
namespace {

struct CurlEasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlSlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

// Appends a header line; false (the list unchanged) when memory runs out.
bool Agregar(CurlSlist& list, const std::string& line) {
  curl_slist* head = curl_slist_append(list.get(), line.c_str());
  if (head == nullptr) return false;
  (void)list.release();  // `head` is the same list, now one line longer
  list.reset(head);
  return true;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Cuerpo {
  std::string texto;
  bool excedido = false;
};

size_t Escribir(char* data, size_t size, size_t count, void* user) {
  auto* cuerpo = static_cast<Cuerpo*>(user);
  size_t n = size * count;
  if (cuerpo->texto.size() + n > kMaxRespuestaBytes) {
    cuerpo->excedido = true;
    return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
  }
  cuerpo->texto.append(data, n);
  return n;
}

RespuestaHttp Fallo(FalloHttp fallo, std::string error) {
  RespuestaHttp r;
  r.fallo = fallo;
  r.error = std::move(error);
  return r;
}

std::string Detalle(CURLcode code, const char* buffer) {
  std::string detail = buffer[0] != '\0' ? buffer : curl_easy_strerror(code);
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
  return " (" + detail + ").";
}

}  // namespace

std::chrono::seconds TiempoEsperaTimbrado(const util::Settings& settings) {
  int seconds = settings.GetInt(util::setting::kTimbradoTiempoEspera, kTiempoEsperaPredeterminado);
  if (seconds <= 0) seconds = kTiempoEsperaPredeterminado;
  return std::chrono::seconds(seconds);
}

CurlTransport::CurlTransport(std::chrono::seconds tiempo_espera)
    : tiempo_espera_(tiempo_espera.count() > 0
                         ? tiempo_espera
                         : std::chrono::seconds(kTiempoEsperaPredeterminado)) {}

RespuestaHttp CurlTransport::Post(const std::string& url, const EncabezadosHttp& encabezados,
                                  std::string_view cuerpo) {
  InitCurlOnce();
  CurlEasy curl(curl_easy_init());
  if (!curl) {
    return Fallo(FalloHttp::no_enviado,
                 "No se pudo preparar la conexión con el servicio de timbrado.");
  }

  CurlSlist headers;
  for (const auto& [name, value] : encabezados) {
    if ((name + value).find_first_of("\r\n") != std::string::npos) {
      return Fallo(
          FalloHttp::no_enviado,
          "El encabezado " + name + " de la petición de timbrado contiene saltos de línea.");
    }
    if (!Agregar(headers, name + ": " + value)) {
      return Fallo(FalloHttp::no_enviado, "No se pudo preparar la petición de timbrado.");
    }
  }
  // The server answers at once; the 100-continue handshake only adds a pause.
  if (!Agregar(headers, "Expect:")) {
    return Fallo(FalloHttp::no_enviado, "No se pudo preparar la petición de timbrado.");
  }

  Cuerpo respuesta;
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(tiempo_espera_.count()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(tiempo_espera_.count()));
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, cuerpo.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cuerpo.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Escribir);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &respuesta);

  CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    switch (code) {
      case CURLE_OPERATION_TIMEDOUT:
        return Fallo(FalloHttp::tiempo_agotado,
                     "El servicio de timbrado no respondió en " +
                         std::to_string(tiempo_espera_.count()) +
                         (tiempo_espera_.count() == 1 ? " segundo." : " segundos."));
      case CURLE_URL_MALFORMAT:
      case CURLE_UNSUPPORTED_PROTOCOL:
        return Fallo(FalloHttp::no_enviado, "La dirección del servicio de timbrado no es válida" +
                                                Detalle(code, error_buffer));
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_COULDNT_CONNECT:
        // Before any byte of the request: the document never left.
        return Fallo(FalloHttp::no_enviado, "No se pudo conectar con el servicio de timbrado" +
                                                Detalle(code, error_buffer));
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CACERT_BADFILE:
        return Fallo(FalloHttp::conexion,
                     "No se pudo establecer una conexión segura y verificada con el servicio de "
                     "timbrado" +
                         Detalle(code, error_buffer));
      case CURLE_WRITE_ERROR:
        if (respuesta.excedido) {
          return Fallo(FalloHttp::conexion,
                       "La respuesta del servicio de timbrado excede el tamaño permitido (" +
                           std::to_string(kMaxRespuestaBytes / (1024u * 1024u)) + " MB).");
        }
        [[fallthrough]];
      default:
        return Fallo(FalloHttp::conexion, "Falló la comunicación con el servicio de timbrado" +
                                              Detalle(code, error_buffer));
    }
  }

  RespuestaHttp r;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.estado);
  r.cuerpo = std::move(respuesta.texto);
  return r;
}

}  // namespace zorbel::stamping
