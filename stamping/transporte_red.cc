#include "stamping/transporte_red.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "util/plataforma.h"
#include "util/red.h"
#include "util/strings.h"

namespace zorbel::stamping {
namespace {

RespuestaHttp Fallo(FalloHttp fallo, std::string error) {
  RespuestaHttp r;
  r.fallo = fallo;
  r.error = std::move(error);
  return r;
}

// An address taken apart. `ruta` keeps the query; a fragment is dropped.
struct Direccion {
  std::string esquema;  // "http" or "https", lower case
  std::string usuario, clave;
  std::string host;
  int puerto = 0;
  std::string ruta;
};

std::string Decodificado(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Parses `[esquema://][usuario[:clave]@]host[:puerto][/ruta]`; the scheme
// is `predeterminado` when missing, the port `puerto_predeterminado` (0:
// the scheme's own). Nothing when the address is unusable. Failures never
// repeat the address: it may hold a password.
std::optional<Direccion> Partir(std::string_view url, std::string_view predeterminado,
                                int puerto_predeterminado = 0) {
  Direccion d;
  size_t sep = url.find("://");
  d.esquema =
      util::ToLowerAscii(sep == std::string_view::npos ? predeterminado : url.substr(0, sep));
  std::string_view resto = sep == std::string_view::npos ? url : url.substr(sep + 3);
  if (size_t frag = resto.find('#'); frag != std::string_view::npos) resto = resto.substr(0, frag);
  size_t fin = resto.find_first_of("/?");
  std::string_view autoridad = resto.substr(0, fin);
  d.ruta = fin == std::string_view::npos ? "/" : std::string(resto.substr(fin));
  if (d.ruta[0] == '?') d.ruta.insert(0, "/");
  if (size_t arroba = autoridad.rfind('@'); arroba != std::string_view::npos) {
    std::string_view credenciales = autoridad.substr(0, arroba);
    autoridad = autoridad.substr(arroba + 1);
    size_t dos = credenciales.find(':');
    d.usuario = Decodificado(credenciales.substr(0, dos));
    if (dos != std::string_view::npos) d.clave = Decodificado(credenciales.substr(dos + 1));
  }
  std::string_view puerto;
  if (!autoridad.empty() && autoridad[0] == '[') {  // [IPv6]:port
    size_t cierre = autoridad.find(']');
    if (cierre == std::string_view::npos) return std::nullopt;
    d.host = std::string(autoridad.substr(1, cierre - 1));
    std::string_view tras = autoridad.substr(cierre + 1);
    if (!tras.empty()) {
      if (tras[0] != ':') return std::nullopt;
      puerto = tras.substr(1);
    }
  } else {
    size_t dos = autoridad.rfind(':');
    d.host = std::string(autoridad.substr(0, dos));
    if (dos != std::string_view::npos) puerto = autoridad.substr(dos + 1);
  }
  if (d.host.empty() || d.host.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
  if (puerto.empty()) {
    d.puerto = puerto_predeterminado != 0 ? puerto_predeterminado
               : d.esquema == "https"     ? 443
               : d.esquema == "http"      ? 80
                                          : 0;
  } else {
    if (puerto.size() > 5 || !std::all_of(puerto.begin(), puerto.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        })) {
      return std::nullopt;
    }
    d.puerto = std::stoi(std::string(puerto));
    if (d.puerto <= 0 || d.puerto > 65535) return std::nullopt;
  }
  return d;
}

// The variable `nombre` when set and not empty.
std::optional<std::string> Entorno(const char* nombre) {
  std::optional<std::string> v = util::VariableDeEntorno(nombre);
  if (v && v->empty()) v.reset();
  return v;
}

// True when `no_proxy`/`NO_PROXY` sends `host` directly: "*", the host
// itself or a domain it belongs to (with or without the leading dot).
// Address ranges (a/bits) are not read.
bool SinProxyPara(const std::string& host) {
  std::optional<std::string> lista = Entorno("no_proxy");
  if (!lista) lista = Entorno("NO_PROXY");
  if (!lista) return false;
  const std::string h = util::ToLowerAscii(host);
  // An IP address matches only itself, a name also the domains it is in.
  const bool literal_ip =
      h.find_first_not_of("0123456789.") == std::string::npos || h.find(':') != std::string::npos;
  std::string_view resto = *lista;
  while (!resto.empty()) {
    size_t coma = resto.find(',');
    std::string entrada = util::ToLowerAscii(util::Trim(resto.substr(0, coma)));
    resto = coma == std::string_view::npos ? std::string_view() : resto.substr(coma + 1);
    if (entrada == "*") return true;
    if (!entrada.empty() && entrada.front() == '.') entrada.erase(0, 1);
    if (entrada.empty()) continue;
    if (h == entrada) return true;
    if (!literal_ip && h.size() > entrada.size() &&
        h.compare(h.size() - entrada.size(), entrada.size(), entrada) == 0 &&
        h[h.size() - entrada.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

// The proxy the environment names for this address, if any. Only for
// http, `http_proxy` is read in lower case alone, as the upper-case name
// can be set by a web server's caller.
std::optional<std::string> ProxyDelEntorno(const Direccion& d) {
  std::optional<std::string> proxy;
  if (d.esquema == "http") {
    proxy = Entorno("http_proxy");
  } else {
    proxy = Entorno("https_proxy");
    if (!proxy) proxy = Entorno("HTTPS_PROXY");
  }
  if (!proxy) proxy = Entorno("all_proxy");
  if (!proxy) proxy = Entorno("ALL_PROXY");
  if (!proxy || SinProxyPara(d.host)) return std::nullopt;
  return proxy;
}

// Ends the exchange when the time allowed runs out. The library bounds
// each wait on the socket, not the whole, and its own stop waits for the
// connection, a proxy's tunnel and the TLS handshake to finish; shutting
// the socket down ends any of them at once.
class Vigilante {
 public:
  explicit Vigilante(std::chrono::steady_clock::time_point limite)
      : hilo_([this, limite] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!cv_.wait_until(lock, limite, [this] { return terminado_; })) {
            vencido_ = true;
            util::CortarSocket(socket_);
          }
        }) {}
  ~Vigilante() { Terminar(); }
  Vigilante(const Vigilante&) = delete;
  Vigilante& operator=(const Vigilante&) = delete;

  // The socket the library has just opened (one per address it tries).
  void Socket(intptr_t fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    socket_ = fd;
    if (vencido_) util::CortarSocket(fd);
  }

  // Ends the watch; true when the time ran out first.
  bool Terminar() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      terminado_ = true;
      socket_ = -1;
    }
    cv_.notify_one();
    if (hilo_.joinable()) hilo_.join();
    return vencido_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool terminado_ = false, vencido_ = false;
  intptr_t socket_ = -1;
  std::thread hilo_;
};

// What went wrong, for the sentence's parenthesis: the service's host and
// port and the cause in words a clerk can act on.
std::string Detalle(httplib::Error error, const std::string& host, int puerto) {
  std::string causa;
  switch (error) {
    case httplib::Error::Connection:
      causa = "no se encontró el nombre, o el servidor no responde o rechazó la conexión";
      break;
    case httplib::Error::BindIPAddress:
      causa = "no se pudo usar la dirección local";
      break;
    case httplib::Error::SSLConnection:
      causa = "falló el establecimiento de la conexión segura (TLS)";
      break;
    case httplib::Error::SSLLoadingCerts:
      causa = "no se pudieron cargar las autoridades de confianza del sistema";
      break;
    case httplib::Error::SSLServerVerification:
      causa = "el certificado del servidor no es de una autoridad de confianza o no es de " + host;
      break;
    case httplib::Error::Read:
      causa = "la respuesta se cortó o no se pudo leer";
      break;
    case httplib::Error::Write:
      causa = "el envío de la petición se cortó";
      break;
    default:
      causa = httplib::to_string(error);
      break;
  }
  return " (" + host + ":" + std::to_string(puerto) + ": " + causa + ").";
}

}  // namespace

std::chrono::seconds TiempoEsperaTimbrado(const util::Settings& settings) {
  int seconds = settings.GetInt(util::setting::kTimbradoTiempoEspera, kTiempoEsperaPredeterminado);
  if (seconds <= 0) seconds = kTiempoEsperaPredeterminado;
  return std::chrono::seconds(seconds);
}

std::chrono::seconds TiempoEsperaConsultaEstado(const util::Settings& settings) {
  const int seconds = settings.GetInt(util::setting::kEstadoTiempoEspera, 0);
  if (seconds <= 0) return TiempoEsperaTimbrado(settings);
  return std::chrono::seconds(seconds);
}

TransporteRed::TransporteRed(std::chrono::seconds tiempo_espera, std::string_view servicio)
    : tiempo_espera_(tiempo_espera.count() > 0 ? tiempo_espera
                                               : std::chrono::seconds(kTiempoEsperaPredeterminado)),
      servicio_(servicio) {}

RespuestaHttp TransporteRed::Post(const std::string& url, const EncabezadosHttp& encabezados,
                                  std::string_view cuerpo) {
  const auto limite = std::chrono::steady_clock::now() + tiempo_espera_;
  const std::string direccion_no_valida = "La dirección del " + servicio_ + " no es válida";
  std::optional<Direccion> destino = url.empty() ? std::nullopt : Partir(url, "http");
  if (!destino)
    return Fallo(FalloHttp::no_enviado, direccion_no_valida + " (dirección malformada).");
  if (destino->esquema != "http" && destino->esquema != "https") {
    return Fallo(FalloHttp::no_enviado,
                 direccion_no_valida + " (esquema no admitido: " + destino->esquema + ").");
  }

  httplib::Request peticion;
  peticion.method = "POST";
  peticion.path = destino->ruta;
  for (const auto& [name, value] : encabezados) {
    if ((name + value).find_first_of("\r\n") != std::string::npos) {
      return Fallo(FalloHttp::no_enviado, "El encabezado " + name + " de la petición al " +
                                              servicio_ + " contiene saltos de línea.");
    }
    peticion.headers.emplace(name, value);
  }
  peticion.body.assign(cuerpo.data(), cuerpo.size());

  std::unique_ptr<httplib::ClientImpl> cliente;
  if (destino->esquema == "https") {
    cliente = std::make_unique<httplib::SSLClient>(destino->host, destino->puerto);
  } else {
    cliente = std::make_unique<httplib::ClientImpl>(destino->host, destino->puerto);
  }
  if (!cliente->is_valid()) {
    return Fallo(FalloHttp::no_enviado,
                 "No se pudo preparar la conexión con el " + servicio_ + ".");
  }
  if (!destino->usuario.empty()) cliente->set_basic_auth(destino->usuario, destino->clave);

  if (const std::optional<std::string> proxy_texto = ProxyDelEntorno(*destino)) {
    std::optional<Direccion> proxy = Partir(*proxy_texto, "http", 1080);
    if (!proxy || proxy->esquema != "http") {
      return Fallo(FalloHttp::no_enviado,
                   "No se pudo conectar con el " + servicio_ + " (proxy no admitido: " +
                       (proxy ? proxy->esquema : std::string("dirección malformada")) + ").");
    }
    if (!proxy->usuario.empty()) {
      if (destino->esquema == "https") {
        // The library would also send the proxy's credentials inside the
        // tunnel, to the stamping service itself.
        return Fallo(FalloHttp::no_enviado, "No se pudo conectar con el " + servicio_ +
                                                " (proxy con usuario y "
                                                "contraseña no admitido para https).");
      }
      cliente->set_proxy_basic_auth(proxy->usuario, proxy->clave);
    }
    cliente->set_proxy(proxy->host, proxy->puerto);
  }

  cliente->set_follow_location(false);
  cliente->set_keep_alive(false);
  cliente->set_url_encode(false);
  cliente->enable_server_certificate_verification(true);
  cliente->set_connection_timeout(tiempo_espera_);
  cliente->set_read_timeout(tiempo_espera_);
  cliente->set_write_timeout(tiempo_espera_);

  // A proxy that refuses the tunnel answers the CONNECT; the library hands
  // that answer back as if it were the service's, though nothing was sent.
  int estado_tunel = 0;
  cliente->set_logger([&estado_tunel](const httplib::Request& req, const httplib::Response& res) {
    if (req.method == "CONNECT") estado_tunel = res.status;
  });

  std::string recibido;
  bool excedido = false;
  // An answer that announces more than the bound is refused on its headers,
  // before any of its body is read.
  peticion.response_handler = [&excedido](const httplib::Response& r) {
    const std::string largo = r.get_header_value("Content-Length");
    if (largo.empty() || largo.size() > 19 ||
        largo.find_first_not_of("0123456789") != std::string::npos) {
      return true;
    }
    excedido = std::stoull(largo) > kMaxRespuestaBytes;
    return !excedido;
  };
  peticion.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
    if (recibido.size() + n > kMaxRespuestaBytes) {
      excedido = true;
      return false;
    }
    recibido.append(data, n);
    return true;
  };

  httplib::Response respuesta;
  httplib::Error error = httplib::Error::Success;
  bool enviado;
  bool vencido;
  {
    util::SinSigpipe sin_sigpipe;
    Vigilante vigilante(limite);
    cliente->set_socket_options(
        [&vigilante](auto fd) { vigilante.Socket(static_cast<intptr_t>(fd)); });
    enviado = cliente->send(peticion, respuesta, error);
    // The library's own bound on one wait may end it first, as a failed
    // read: past the deadline, that is the time running out all the same.
    vencido = vigilante.Terminar() || std::chrono::steady_clock::now() >= limite;
  }

  if (estado_tunel != 0 && estado_tunel != 200) {
    return Fallo(FalloHttp::no_enviado,
                 "No se pudo conectar con el " + servicio_ +
                     " (el proxy rechazó el túnel: " + std::to_string(estado_tunel) + ").");
  }
  if (!enviado || error != httplib::Error::Success) {
    if (excedido) {
      return Fallo(FalloHttp::conexion,
                   "La respuesta del " + servicio_ + " excede el tamaño permitido (" +
                       std::to_string(kMaxRespuestaBytes / (1024u * 1024u)) + " MB).");
    }
    if (vencido || error == httplib::Error::ConnectionTimeout) {
      return Fallo(FalloHttp::tiempo_agotado,
                   "El " + servicio_ + " no respondió en " +
                       std::to_string(tiempo_espera_.count()) +
                       (tiempo_espera_.count() == 1 ? " segundo." : " segundos."));
    }
    switch (error) {
      case httplib::Error::Connection:
      case httplib::Error::BindIPAddress:
        // Name not found or connection refused, before any byte of the
        // request: the document never left.
        return Fallo(FalloHttp::no_enviado, "No se pudo conectar con el " + servicio_ +
                                                Detalle(error, destino->host, destino->puerto));
      case httplib::Error::SSLConnection:
      case httplib::Error::SSLLoadingCerts:
      case httplib::Error::SSLServerVerification:
        return Fallo(FalloHttp::conexion,
                     "No se pudo establecer una conexión segura y verificada con el " + servicio_ +
                         Detalle(error, destino->host, destino->puerto));
      default:
        return Fallo(FalloHttp::conexion, "Falló la comunicación con el " + servicio_ +
                                              Detalle(error, destino->host, destino->puerto));
    }
  }

  RespuestaHttp r;
  r.estado = respuesta.status;
  r.cuerpo = std::move(recibido);
  return r;
}

}  // namespace zorbel::stamping
