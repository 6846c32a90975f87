/*
 * Answers the service's requests over a pool of warm worker runs (PuestoServicio), each holding
 * its own database connection and prompt. Abrir checks the schema version, opens the key and
 * leaves the first run in the pool; Atender sends a request through Encaminar, borrowing a run
 * through ConPuesto and turning any exception into a JSON error. Issuing goes Emitir → ConClave →
 * Correr → CorrerDocumento or Cancelar: the Idempotency-Key row is made and locked first, and the
 * answer is stored under it, so a retry replays it instead of issuing twice. A generation counter,
 * raised by Recargar, keeps runs opened before a reload out of the pool.
 */
#include "servicio/operaciones_bd.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "app/corrida_programa.h"
#include "cfdi/xml.h"
#include "crypto/resumen.h"
#include "db/idempotencia.h"
#include "db/migracion.h"
#include "facturacion/cancelacion.h"
#include "facturacion/certificado_llave.h"
#include "facturacion/criptografia_openssl.h"
#include "facturacion/emision.h"
#include "facturacion/factura_guardada.h"
#include "facturacion/pagos.h"
#include "facturacion/pendientes.h"
#include "rutas_compilacion.h"
#include "servicio/json_lectura.h"
#include "servicio/llaves_recordadas.h"
#include "servicio/peticiones.h"
#include "stamping/transporte_red.h"
#include "util/currency.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::servicio {

namespace {

namespace fs = std::filesystem;
using facturacion::Corrida;
using facturacion::Desenlace;
using nlohmann::json;

constexpr const char kPrograma[] = "zorbel-servicio";

// One worker's warm run: its database connection, prompt and clock.
struct PuestoServicio {
  // Cleared in Devolver before the run goes back to the pool, so one request's prompt text never
  // reaches the next.
  std::ostringstream mensajes;  // the unattended prompt's questions, dropped per request
  app::Puesto puesto;           // its prompt writes to `mensajes`
  // Compared with generacion_ in Devolver: a run from before a reload is destroyed, not pooled.
  int generacion = 0;           // the reload it was opened under
};

// "factura", "pago" or "nota" by the stored kind.
std::string Tipo(const std::string& tipo_comprobante) {
  // Trimmed before comparing, so a padded stored value still matches; any kind other than Pago or
  // Egreso, empty included, reads as a factura.
  const std::string t = util::Trim(tipo_comprobante);
  if (t == "Pago") return "pago";
  if (t == "Egreso") return "nota";
  return "factura";
}

std::string Texto2(const util::Currency& c) {
  return util::FormatTwoDecimals(c);
}

// A stored date as the answers give it: "2026-12-14 10:00:00".
std::string Fecha(const util::DateTime& d) {
  std::string t = d.Iso();
  // "2026-12-14T10:00:00" becomes "2026-12-14 10:00:00"; a date-only string of ten characters is
  // left as it is.
  if (t.size() > 10 && t[10] == 'T') t[10] = ' ';
  return t;
}

// The SAT rule codes a run's text names, in order, each once.
json Reglas(const std::string& texto) {
  static const std::regex kCodigo("(CFDI40|CRP20|CCE)[0-9]{3}|IEDU-[XA][0-9]");
  json reglas = json::array();
  // Holds the codes already added, so a code named twice appears once, at the place where it first
  // appears.
  std::vector<std::string> vistas;
  for (auto it = std::sregex_iterator(texto.begin(), texto.end(), kCodigo);
       it != std::sregex_iterator(); ++it) {
    const std::string c = it->str();
    if (std::find(vistas.begin(), vistas.end(), c) == vistas.end()) {
      vistas.push_back(c);
      reglas.push_back(c);
    }
  }
  return reglas;
}

Respuesta Json(int estado_http, const json& cuerpo) {
  Respuesta r;
  r.estado_http = estado_http;
  r.cuerpo = cuerpo.dump();
  return r;
}

// The stored record of `folio`, or nothing.
struct Guardado {
  facturacion::FacturaPendiente factura;
  facturacion::guardada::Registro registro;
};

// Nothing both when the folio is unknown and when its stored record cannot be read; the reading
// error is dropped.
std::optional<Guardado> BuscarGuardado(db::Database& bd, const std::string& folio,
                                       const fs::path& carpeta) {
  std::optional<facturacion::FacturaPendiente> f = facturacion::BuscarFactura(bd, folio);
  if (!f) return std::nullopt;
  std::string error;
  std::optional<facturacion::guardada::Registro> r =
      facturacion::guardada::Leer(bd, *f, carpeta, &error);
  if (!r) return std::nullopt;
  return Guardado{*f, *r};
}

// The printed document beside its stamped XML.
fs::path ArchivoPdf(const Guardado& g) {
  return util::RutaDeUtf8(g.registro.ruta) /
         util::RutaDeUtf8(g.registro.nombre_base + facturacion::kSufijoTimbrado + ".pdf");
}

// An amount of the document as the answers give it: two decimals at least
// ("220.4" is "220.40").
std::string DosDecimales(std::string v) {
  // "" gives "0.00", "220" gives "220.00", "220.4" (point at 3, size 5) is padded once to
  // "220.40", and "220.456" stays as it is.
  if (v.empty()) return "0.00";
  const size_t punto = v.find('.');
  if (punto == std::string::npos) return v + ".00";
  while (v.size() - punto < 3) v += '0';
  return v;
}

// GET /v1/documentos/{folio}'s object.
json DocumentoJson(db::Database& bd, const Guardado& g) {
  const std::string& xml = g.registro.xml_timbrado;
  // The stored XML read once for every figure taken from it.
  cfdi::xml::Document doc;
  // When the stored XML does not load, raiz stays empty and atributo gives "" everywhere, so
  // moneda is "" and every amount is "0.00".
  const cfdi::xml::Element raiz = doc.LoadXml(xml) ? doc.Root() : cfdi::xml::Element();
  const auto atributo = [&](std::string_view hijo, std::string_view nombre) -> std::string {
    if (!raiz) return {};
    const cfdi::xml::Element e = hijo.empty() ? raiz : raiz.FirstChild(hijo, raiz.NamespaceUri());
    return e ? e.GetAttribute(nombre) : std::string();
  };
  const std::string tipo = Tipo(g.registro.tipo_comprobante);
  const std::string folio = g.factura.Folio;
  // Stays null for a pago or nota, and for a factura whose balance is not found.
  json saldo = nullptr;
  if (tipo == "factura") {
    if (std::optional<facturacion::SaldoFactura> s =
            facturacion::SaldoDeFacturaId(bd, g.factura.IDFactura)) {
      saldo = Texto2(s->Saldo());
    }
  }
  const auto dinero = [&](const char* nombre) -> json {
    return DosDecimales(atributo("", nombre));
  };
  std::error_code ec;
  // The error_code overload: a filesystem error while checking reads as no PDF instead of throwing
  // out of the answer.
  const bool hay_pdf = !g.registro.nombre_base.empty() && fs::is_regular_file(ArchivoPdf(g), ec);
  return {
      {"folio", folio},
      {"serie", util::Trim(g.factura.Serie)},
      {"numero", g.factura.NumFactura},
      {"tipo", tipo},
      {"estado", g.factura.Estado},
      {"cancelacion", g.registro.estado_cancelacion},
      {"uuid", g.factura.UUID},
      {"fecha", Fecha(g.factura.FechaFactura)},
      {"cliente", {{"rfc", g.registro.rfc_cliente}, {"nombre", atributo("Receptor", "Nombre")}}},
      {"moneda", atributo("", "Moneda")},
      {"subtotal", dinero("SubTotal")},
      {"descuento", dinero("Descuento")},
      {"total", dinero("Total")},
      {"saldo", saldo},
      {"archivos",
       {{"xml", xml.empty() ? json(nullptr) : json("/v1/documentos/" + folio + "/xml")},
        {"pdf", hay_pdf ? json("/v1/documentos/" + folio + "/pdf") : json(nullptr)}}}};
}

// The answer of a document by where it stands now (a replay of an
// unfinished one, a key whose first request died after storing it).
Respuesta RespuestaActual(db::Database& bd, const fs::path& carpeta, const std::string& folio,
                          const std::string& documento, const std::string& mensaje_anterior) {
  // A key whose document has since disappeared answers 404 with exit 1 instead of an answer about
  // it.
  std::optional<Guardado> g = BuscarGuardado(bd, folio, carpeta);
  if (!g) {
    return RespuestaError(404, "no_encontrado",
                          "El documento " + folio + " de esta clave ya no existe.", 1);
  }
  // Only the state "terminada" counts as issued (201, exit kSalidaEmitida); any other state is
  // pending (202, exit kSalidaPendiente).
  const bool terminada = g->factura.Estado == "terminada";
  const int salida = terminada ? app::kSalidaEmitida : app::kSalidaPendiente;
  std::string mensaje = mensaje_anterior;
  // The earlier request's message is kept only while the document is still unfinished; a finished
  // one always gets a new sentence naming its UUID.
  if (mensaje.empty() || terminada) {
    mensaje = terminada
                  ? facturacion::Doc(g->factura) + " está emitida (" + g->factura.UUID + "). "
                  : facturacion::Doc(g->factura) + " quedó sin terminar (" + g->factura.Estado +
                        "); se termina con: zorbel-admin pendientes "
                        "--completar " +
                        folio + ". ";
  }
  Respuesta r = Json(terminada ? 201 : 202, {{"resultado", terminada ? "emitida" : "pendiente"},
                                             {"salida", salida},
                                             {"significado", Significado(salida)},
                                             {"mensaje", mensaje},
                                             {"reglas", Reglas(mensaje)},
                                             {"documento", DocumentoJson(bd, *g)}});
  r.folio = folio;
  r.documento = documento;
  r.resultado = terminada ? "emitida" : "pendiente";
  return r;
}

// The key's text: 1 to 200 printable ASCII characters.
class OperacionesBD final : public Operaciones {
 public:
  OperacionesBD(fs::path carpeta, int trabajadores)
      : carpeta_(std::move(carpeta)), trabajadores_(trabajadores) {}

  // Opens the first worker's run and loads the master data with the
  // certificate and key, so that what cannot work says so now.
  std::string Abrir() {
    // The first run takes generation 0, the value generacion_ starts at, so Devolver will pool it.
    std::unique_ptr<PuestoServicio> p;
    if (std::string e = NuevoPuesto(0, &p); !e.empty()) return e;
    // The keys live in a table of this program's schema: a database an
    // older program made is brought to it before the service takes it.
    if (const int version = db::VersionEsquema(*p->puesto.bd); version < db::VersionActual()) {
      return "La base de datos tiene el esquema " + std::to_string(version) +
             " y este programa usa el " + std::to_string(db::VersionActual()) +
             ": actualícela con \"zorbel-admin bd migrar\" y vuelva a arrancar el servicio.";
    }
    // A run with no request: pedir adds nothing and the Facturador runs with an empty argument.
    // Only the manual outcome without an error counts as a good start; any other outcome returns
    // the control messages, or the final text when there are none.
    Corrida c;
    c.programa = std::string(kPrograma) + " " + ZORBEL_VERSION;
    const Desenlace d = app::CorrerEnPuesto(
        p->puesto, cripto_, c, [](Corrida&, const util::Settings&) {},
        [](facturacion::Facturador& f, Corrida& cc) { return f.Correr(cc, ""); });
    if (d != Desenlace::manual || c.estado.control.HayError) {
      return util::Trim(c.estado.control.Mensajes.empty() ? c.texto_final
                                                          : c.estado.control.Mensajes);
    }
    // The key opened now (its password the stored one, as an unattended
    // run takes it) and kept for every document.
    if (const facturacion::Resultado llave = facturacion::AbrirLlave(c, cripto_, *p->puesto.prompt);
        !llave.ok() || !c.estado.certificado.LlavePrivada) {
      return util::Trim(llave.mensaje.empty() ? "No se pudo abrir la llave privada."
                                              : llave.mensaje);
    }
    // Published under the mutex, since Salud reads these fields; the run that proved the start
    // goes into the pool for the first request.
    std::lock_guard<std::mutex> l(mutex_);
    certificado_ = c.estado.certificado.NoCertificado;
    vigente_hasta_ = c.estado.certificado.VigenciaHasta;
    motor_ = p->puesto.bd->Engine();
    libres_.push_back(std::move(p));
    return {};
  }

  // Every failure becomes an answer: a PeticionMala is a 400 with its own code and the bad-call
  // exit, any other exception a 500 whose text passes through OcultarClaves first.
  Respuesta Atender(const Peticion& p) override {
    try {
      return Encaminar(p);
    } catch (const PeticionMala& e) {
      return RespuestaError(400, e.codigo(), e.what(), app::kSalidaUso);
    } catch (const std::exception& e) {
      return RespuestaError(500, "error_interno",
                            "Error inesperado: " + db::OcultarClaves(e.what()), app::kSalidaFallo);
    } catch (...) {
      return RespuestaError(500, "error_interno", "Error inesperado.", app::kSalidaFallo);
    }
  }

  std::string Recargar() override {
    std::unique_ptr<PuestoServicio> p;
    int generacion;
    {
      std::lock_guard<std::mutex> l(mutex_);
      generacion = generacion_ + 1;
    }
    // The remembered cryptography is forgotten before the trial, whether the trial then succeeds
    // or not. A whole separate OperacionesBD proves the new certificate, key and settings; if it
    // fails, its message is returned and the pool, generation and certificate fields stay as they
    // were.
    cripto_.Olvidar();
    OperacionesBD prueba(carpeta_, trabajadores_);
    if (std::string e = prueba.Abrir(); !e.empty()) return e;
    std::lock_guard<std::mutex> l(mutex_);
    // Raising the generation and emptying the pool makes every run now lent out be destroyed when
    // Devolver gets it back, and Tomar opens new runs at the new generation.
    generacion_ = generacion;
    libres_.clear();
    certificado_ = prueba.certificado_;
    vigente_hasta_ = prueba.vigente_hasta_;
    motor_ = prueba.motor_;
    return {};
  }

  CriptografiaRecordada& cripto() { return cripto_; }

 private:
  // The run is handed out through `out` only on success; on failure `out` is left untouched and
  // the reason is returned.
  std::string NuevoPuesto(int generacion, std::unique_ptr<PuestoServicio>* out) {
    auto p = std::make_unique<PuestoServicio>();
    p->generacion = generacion;
    if (std::string e = app::AbrirPuesto(carpeta_, p->puesto, p->mensajes, false); !e.empty()) {
      return e;
    }
    *out = std::move(p);
    return {};
  }

  // A worker's run for one request: a free one, or a new one.
  std::unique_ptr<PuestoServicio> Tomar() {
    int generacion;
    {
      std::lock_guard<std::mutex> l(mutex_);
      if (!libres_.empty()) {
        std::unique_ptr<PuestoServicio> p = std::move(libres_.back());
        libres_.pop_back();
        return p;
      }
      generacion = generacion_;
    }
    std::unique_ptr<PuestoServicio> p;
    if (std::string e = NuevoPuesto(generacion, &p); !e.empty()) throw db::DbError(e);
    return p;
  }

  void Devolver(std::unique_ptr<PuestoServicio> p) {
    p->mensajes.str({});
    std::lock_guard<std::mutex> l(mutex_);
    // The pool never keeps more than trabajadores_ runs: extra ones opened under load are
    // destroyed when given back.
    if (p->generacion == generacion_ && static_cast<int>(libres_.size()) < trabajadores_) {
      libres_.push_back(std::move(p));
    }
  }

  // Borrows a worker's run for `hacer` and gives it back after; one whose
  // request raised (a connection lost midway) is not given to the next.
  template <typename F>
  Respuesta ConPuesto(F hacer) {
    // When hacer throws, Devolver is skipped and the unique_ptr destroys the run as the exception
    // leaves.
    std::unique_ptr<PuestoServicio> p = Tomar();
    Respuesta r = hacer(*p);
    Devolver(std::move(p));
    return r;
  }

  Respuesta Encaminar(const Peticion& p) {
    const std::string& ruta = p.ruta;
    // Health and reload need no worker run, so they are answered before any is borrowed; a reload
    // that fails is a 500 saying why, with the old state kept.
    if (p.metodo == "GET" && ruta == "/v1/salud") return Salud();
    if (p.metodo == "POST" && ruta == "/v1/recargar") {
      if (std::string e = Recargar(); !e.empty()) {
        return RespuestaError(500, "error_interno", "No se recargó: " + e, app::kSalidaFallo);
      }
      return Json(200, {{"recargado", true}});
    }
    if (p.metodo == "POST") {
      if (const std::string_view documento = DocumentoDeEmision(ruta); !documento.empty()) {
        return Emitir(p, std::string(documento));
      }
    }
    if (p.metodo == "GET") {
      const std::string prefijo = "/v1/documentos/";
      if (ruta.starts_with(prefijo)) {
        // "/v1/documentos/A12/xml" splits into resto "A12" and archivo "xml";
        // "/v1/documentos/A12/zip" or an empty folio falls to the 404 at the end.
        std::string resto = ruta.substr(prefijo.size());
        std::string archivo;
        if (const size_t barra = resto.find('/'); barra != std::string::npos) {
          archivo = resto.substr(barra + 1);
          resto = resto.substr(0, barra);
        }
        if (!resto.empty() && (archivo.empty() || archivo == "xml" || archivo == "pdf")) {
          return ConPuesto([&](PuestoServicio& ps) { return Documento(ps, resto, archivo); });
        }
      }
      if (ruta == "/v1/saldos") {
        const auto it = p.parametros.find("rfc");
        // Without an rfc parameter the empty text goes to SaldosAbiertos; the value is trimmed
        // before use.
        const std::string rfc = it == p.parametros.end() ? "" : util::Trim(it->second);
        return ConPuesto([&](PuestoServicio& ps) { return Saldos(ps, rfc); });
      }
      if (ruta == "/v1/pendientes") {
        return ConPuesto([&](PuestoServicio& ps) { return Pendientes(ps); });
      }
    }
    return RespuestaError(404, "no_encontrado", "No existe " + p.metodo + " " + ruta + ".",
                          app::kSalidaUso);
  }

  Respuesta Salud() {
    // Under the mutex because Recargar rewrites motor_, certificado_ and vigente_hasta_.
    std::lock_guard<std::mutex> l(mutex_);
    return Json(200,
                {{"estado", "bien"},
                 {"version", ZORBEL_VERSION},
                 {"motor", motor_},
                 {"trabajadores", trabajadores_},
                 {"certificado", {{"numero", certificado_}, {"vigente_hasta", vigente_hasta_}}}});
  }

  Respuesta Documento(PuestoServicio& ps, const std::string& folio_pedido,
                      const std::string& archivo) {
    // The folio is looked up in upper case: "a12" finds "A12".
    const std::string folio = util::ToUpperAscii(folio_pedido);
    db::Database& bd = *ps.puesto.bd;
    std::optional<Guardado> g = BuscarGuardado(bd, folio, carpeta_);
    if (!g) {
      return RespuestaError(404, "no_encontrado", "No existe el documento " + folio + ".",
                            app::kSalidaFallo);
    }
    Respuesta r;
    r.folio = g->factura.Folio;
    // With no file asked, the answer keeps Respuesta's default type, application/json.
    if (archivo.empty()) {
      r.cuerpo = DocumentoJson(bd, *g).dump();
      return r;
    }
    if (archivo == "xml") {
      if (g->registro.xml_timbrado.empty()) {
        return RespuestaError(404, "no_encontrado", "El documento " + folio + " no tiene XML.",
                              app::kSalidaFallo);
      }
      r.tipo = "application/xml";
      r.cuerpo = g->registro.xml_timbrado;
      return r;
    }
    std::optional<std::string> pdf;
    // The PDF is read only when the record names its base name; a missing or unreadable file is a
    // 404.
    if (!g->registro.nombre_base.empty()) pdf = util::ReadFile(ArchivoPdf(*g));
    if (!pdf) {
      return RespuestaError(404, "no_encontrado", "El documento " + folio + " no tiene PDF.",
                            app::kSalidaFallo);
    }
    r.tipo = "application/pdf";
    r.cuerpo = std::move(*pdf);
    return r;
  }

  Respuesta Saldos(PuestoServicio& ps, const std::string& rfc) {
    db::Database& bd = *ps.puesto.bd;
    json documentos = json::array();
    std::map<std::string, util::Currency> por_moneda;
    // Each document's currency is its stamped XML's Moneda, or MXN when the record cannot be read
    // or has none, and balances add up per currency: open balances of 100.00 and 50.00 MXN and
    // 20.00 USD give {"MXN": "150.00", "USD": "20.00"}.
    for (const facturacion::SaldoFactura& s : facturacion::SaldosAbiertos(bd, rfc)) {
      std::string moneda = "MXN";
      if (std::optional<Guardado> g = BuscarGuardado(bd, s.Folio, carpeta_)) {
        const std::string m =
            facturacion::guardada::AtributoRaiz(g->registro.xml_timbrado, "", "Moneda");
        if (!m.empty()) moneda = m;
      }
      por_moneda[moneda] = por_moneda[moneda] + s.Saldo();
      documentos.push_back({{"folio", s.Folio},
                            {"total", Texto2(s.Total)},
                            {"pagado", Texto2(s.Pagado)},
                            {"saldo", Texto2(s.Saldo())},
                            {"moneda", moneda}});
    }
    json saldo = json::object();
    for (const auto& [m, v] : por_moneda) saldo[m] = Texto2(v);
    return Json(200, {{"rfc", rfc}, {"documentos", documentos}, {"saldo", saldo}});
  }

  Respuesta Pendientes(PuestoServicio& ps) {
    db::Database& bd = *ps.puesto.bd;
    json lista = json::array();
    // Unfinished issuances come first, then cancellations in course; each names the same admin
    // command that finishes it.
    for (const facturacion::FacturaPendiente& f : facturacion::ListarPendientes(bd)) {
      lista.push_back({{"folio", f.Folio},
                       {"tipo", Tipo(f.TipoComprobante)},
                       {"estado", f.Estado},
                       {"mensaje", facturacion::Doc(f) + " quedó sin terminar (" + f.Estado +
                                       "); se termina con: zorbel-admin pendientes --completar " +
                                       f.Folio + ". "}});
    }
    for (const facturacion::FacturaPendiente& f : facturacion::CancelacionesEnProceso(bd)) {
      lista.push_back({{"folio", f.Folio},
                       {"tipo", Tipo(f.TipoComprobante)},
                       {"estado", "cancelacion en proceso"},
                       {"mensaje", "La cancelación " + facturacion::DeDoc(f) +
                                       " está en proceso; se termina con: zorbel-admin "
                                       "pendientes --completar " +
                                       f.Folio + ". "}});
    }
    return Json(200, {{"pendientes", lista}});
  }

  // ---- Issuing, under an idempotency key.

  Respuesta Emitir(const Peticion& p, const std::string& documento) {
    // A missing key and a malformed one share the error code falta_clave_idempotencia; only the
    // message tells them apart.
    if (p.clave_idempotencia.empty()) {
      return RespuestaError(400, "falta_clave_idempotencia",
                            "Falta el encabezado Idempotency-Key: una clave única de esta "
                            "petición (de 1 a 200 caracteres), la misma en cada reintento.",
                            app::kSalidaUso);
    }
    if (!ClaveIdempotenciaValida(p.clave_idempotencia)) {
      return RespuestaError(400, "falta_clave_idempotencia",
                            "El encabezado Idempotency-Key lleva de 1 a 200 caracteres ASCII "
                            "imprimibles.",
                            app::kSalidaUso);
    }
    // The body is read before anything is kept: a bad one keeps nothing.
    std::function<Respuesta(PuestoServicio&, int64_t)> correr;
    // The current local year is handed to the factura reader along with the body.
    std::time_t ahora = std::time(nullptr);
    const int anio = util::HoraLocal(ahora).tm_year + 1900;
    // The text each run records as its order: method, path and key.
    const std::string orden = p.metodo + " " + p.ruta + " clave=" + p.clave_idempotencia;
    if (documento == "factura") {
      PedidoFactura f = LeerFactura(p.cuerpo, anio);
      // Each closure keeps its own copy of the parsed request; the inner lambdas refer to that
      // copy while CorrerDocumento runs.
      correr = [this, f, orden](PuestoServicio& ps, int64_t id) {
        return CorrerDocumento(
            ps, id, orden, "factura",
            [&](Corrida& c, const util::Settings& s) {
              app::PedirFactura(c, s, f.terminos);
              if (!f.iva_global.empty()) c.terminos.global_iva = f.iva_global;
            },
            [&](facturacion::Facturador& fa, Corrida& c) { return fa.Correr(c, f.argumento); });
      };
    } else if (documento == "pago") {
      facturacion::PedidoPago pago = LeerPago(p.cuerpo);
      correr = [this, pago, orden](PuestoServicio& ps, int64_t id) {
        return CorrerDocumento(
            ps, id, orden, "pago", [&](Corrida& c, const util::Settings&) { c.pago = pago; },
            [](facturacion::Facturador& fa, Corrida& c) { return fa.CorrerDocumento(c); });
      };
    } else if (documento == "nota") {
      facturacion::PedidoNota nota = LeerNota(p.cuerpo);
      correr = [this, nota, orden](PuestoServicio& ps, int64_t id) {
        return CorrerDocumento(
            ps, id, orden, "nota", [&](Corrida& c, const util::Settings&) { c.nota = nota; },
            [](facturacion::Facturador& fa, Corrida& c) { return fa.CorrerDocumento(c); });
      };
    } else {
      PedidoCancelacion c = LeerCancelacion(p.cuerpo);
      // A cancellation ignores the key's id; only issuing runs record it in the Corrida.
      correr = [this, c](PuestoServicio& ps, int64_t) { return Cancelar(ps, c); };
    }
    // The fingerprint covers path and body: the same key sent again with a body differing even in
    // spacing, or to another issuing path, is refused as clave_reusada.
    const std::string huella = crypto::Sha256Hex(p.ruta + '\n' + p.cuerpo);
    return ConPuesto([&](PuestoServicio& ps) {
      Respuesta r = ConClave(ps, p.clave_idempotencia, huella, p.ruta, documento, correr);
      // A success whose runner left documento empty still gets the route's kind for the log and
      // metrics.
      if (r.documento.empty() && r.estado_http < 300) r.documento = documento;
      return r;
    });
  }

  // The request under its key: a new key runs it; a known one answers
  // what it answered, waits for the live request that holds it, or
  // finishes what a dead one left.
  Respuesta ConClave(PuestoServicio& ps, const std::string& clave, const std::string& huella,
                     const std::string& ruta, const std::string& documento,
                     const std::function<Respuesta(PuestoServicio&, int64_t)>& correr) {
    db::Database& bd = *ps.puesto.bd;
    const util::Clock& reloj = *ps.puesto.reloj;
    // At most five rounds; each one reads the key again, since another request may create, finish
    // or free it between rounds.
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
      std::optional<db::ClaveIdempotencia> k = db::LeerClave(bd, clave);
      if (!k) {
        int64_t id = 0;
        std::unique_ptr<db::BloqueoFactura> hold;
        try {
          // Made and held in one transaction: whoever sees the row finds
          // it held while this request lives.
          db::Transaccion t(bd);
          // A zero id counts as not created: nothing is committed and the next round reads the key
          // again.
          id = db::CrearClave(bd, clave, huella, ruta, reloj.Now());
          if (id != 0) {
            // The key's lock is the invoice lock at its id negated (cast to 32 bits). If it cannot
            // be taken, the round ends without committing, so the row is not kept.
            hold = bd.TomarFactura(static_cast<int32_t>(-id)).bloqueo;
            if (!hold) continue;
            t.Commit();
          }
        } catch (const db::DbError&) {
          // A DbError in the last round goes up to Atender as a 500 instead of looping again.
          if (vuelta == 4) throw;
          continue;  // made meanwhile by another request: read it again
        }
        if (id == 0) continue;
        return Correr(ps, id, correr);
      }
      // Same key, different request: 422 with the bad-call exit, and the stored answer is left
      // untouched.
      if (k->huella != huella) {
        Respuesta r = RespuestaError(
            422, "clave_reusada",
            "La clave de idempotencia \"" + clave +
                "\" ya se usó con otra petición; use una clave nueva para una petición distinta.",
            app::kSalidaUso);
        return r;
      }
      if (k->estado == db::kClaveTerminada) return Repetida(ps, *k, documento);
      // In course: held by a live request, or left by one that died.
      db::TomaFactura toma =
          db::EsperarFactura(bd, static_cast<int32_t>(-k->id), ps.puesto.settings);
      if (!toma.bloqueo) {
        return RespuestaError(409, "en_curso",
                              "La petición con la clave \"" + clave +
                                  "\" sigue en curso; repítala en unos segundos para saber cómo "
                                  "terminó.",
                              app::kSalidaFallo);
      }
      // Read again after the wait, because the holder may have finished, freed or linked the key
      // meanwhile.
      std::optional<db::ClaveIdempotencia> ahora = db::LeerClave(bd, clave);
      if (!ahora) continue;  // it ended leaving nothing: run it anew
      if (ahora->estado == db::kClaveTerminada) return Repetida(ps, *ahora, documento);
      if (ahora->idfactura != 0) {
        // Its request died after storing the document: never a second one.
        Respuesta r = RespuestaActual(bd, carpeta_, ahora->folio, documento, "");
        // The key is finished with this answer so later repeats replay it; repetida keeps the
        // metrics from counting the document a second time.
        db::TerminarClave(bd, ahora->id, r.estado_http, r.cuerpo, reloj.Now());
        r.repetida = true;
        return r;
      }
      // It died before anything was stored: this request runs it.
      toma.bloqueo.reset();
      std::unique_ptr<db::BloqueoFactura> hold =
          bd.TomarFactura(static_cast<int32_t>(-ahora->id)).bloqueo;
      if (!hold) continue;
      return Correr(ps, ahora->id, correr);
    }
    // Five rounds went by without the key settling: answered as still in course.
    return RespuestaError(409, "en_curso",
                          "La petición con la clave \"" + clave +
                              "\" sigue en curso; repítala en "
                              "unos segundos.",
                          app::kSalidaFallo);
  }

  // Runs the request of key `id` (held by the caller) and keeps its
  // answer, or frees the key when nothing was stored: every answer of 400
  // and above is a run that ended as a failure (nothing of its document
  // left) or a refusal before it.
  Respuesta Correr(PuestoServicio& ps, int64_t id,
                   const std::function<Respuesta(PuestoServicio&, int64_t)>& correr) {
    db::Database& bd = *ps.puesto.bd;
    Respuesta r;
    try {
      // An exception frees the key (only when no document is linked to it) and is passed on to
      // Atender.
      r = correr(ps, id);
    } catch (...) {
      LiberarClave(bd, id, false);
      throw;
    }
    // 400 and above frees the key even when linked, so a retry with the same key runs afresh;
    // anything lower is stored: a 201 kept here is what every repeat of the key returns.
    if (r.estado_http >= 400) {
      LiberarClave(bd, id, true);
    } else {
      db::TerminarClave(bd, id, r.estado_http, r.cuerpo, ps.puesto.reloj->Now());
    }
    return r;
  }

  static void LiberarClave(db::Database& bd, int64_t id, bool aunque_vinculada) {
    try {
      db::BorrarClave(bd, id, aunque_vinculada);
    } catch (const std::exception&) {
      // Left "en curso" and unheld: the next request with it finishes it.
    }
  }

  Respuesta Repetida(PuestoServicio& ps, const db::ClaveIdempotencia& k,
                     const std::string& documento) {
    Respuesta r;
    // A stored 202 with a linked document is answered by where the document stands now, so a
    // repeat may report 201 once it has been finished; its stored message is kept while it is
    // still unfinished.
    if (k.estado_http == 202 && k.idfactura != 0 && !k.folio.empty()) {
      std::string mensaje;
      try {
        mensaje = json::parse(k.respuesta).value("mensaje", "");
      } catch (const json::exception&) {
      }
      r = RespuestaActual(*ps.puesto.bd, carpeta_, k.folio, documento, mensaje);
    } else {
      // Any other stored answer is returned exactly as stored; a body that is not JSON leaves
      // resultado empty instead of failing.
      r.estado_http = k.estado_http;
      r.cuerpo = k.respuesta;
      r.folio = k.folio;
      r.documento = documento;
      try {
        r.resultado = json::parse(k.respuesta).value("resultado", "");
      } catch (const json::exception&) {
      }
    }
    r.repetida = true;
    return r;
  }

  Respuesta CorrerDocumento(
      PuestoServicio& ps, int64_t id, const std::string& orden, const std::string& documento,
      const std::function<void(Corrida&, const util::Settings&)>& pedir,
      const std::function<Desenlace(facturacion::Facturador&, Corrida&)>& correr) {
    Corrida c;
    c.programa = std::string(kPrograma) + " " + ZORBEL_VERSION;
    c.orden = orden;
    c.id_clave = id;
    const Desenlace d = app::CorrerEnPuesto(ps.puesto, cripto_, c, pedir, correr);
    // OcultarClaves is applied to the run's final text before it goes into any answer.
    const std::string mensaje = db::OcultarClaves(c.texto_final);
    const std::string folio = c.estado.factura.Folio;
    const int salida = app::SalidaDe(d);
    Respuesta r;
    // Failures are told apart: never sent to the PAC gives 503 pac_inalcanzable, a busy record
    // gives 409 ocupado; both keep the run's own exit code.
    if (d == Desenlace::fallo && c.envio == facturacion::Envio::no_enviado) {
      r = RespuestaError(503, "pac_inalcanzable", mensaje, salida);
      r.resultado = "fallida";
    } else if (d == Desenlace::fallo && c.ocupada) {
      r = RespuestaError(409, "ocupado", mensaje, salida);
      r.resultado = "fallida";
    } else {
      static const std::map<Desenlace, std::pair<const char*, int>> kResultados = {
          {Desenlace::emitida, {"emitida", 201}},
          {Desenlace::emitida_sin_pdf, {"emitida_sin_pdf", 201}},
          {Desenlace::pendiente, {"pendiente", 202}},
          {Desenlace::fallo, {"fallida", 422}},
          {Desenlace::manual, {"fallida", 422}}};
      // at() throws for an outcome missing from the table, and Atender turns that into a 500.
      const auto& [resultado, estado_http] = kResultados.at(d);
      json cuerpo = {{"resultado", resultado},
                     {"salida", salida},
                     {"significado", Significado(salida)},
                     {"mensaje", mensaje},
                     {"reglas", Reglas(mensaje)}};
      // The document object is added only when the run did not fail and left a folio that can be
      // read back.
      if (d != Desenlace::fallo && !folio.empty()) {
        if (std::optional<Guardado> g = BuscarGuardado(*ps.puesto.bd, folio, carpeta_)) {
          cuerpo["documento"] = DocumentoJson(*ps.puesto.bd, *g);
        }
      }
      r = Json(estado_http, cuerpo);
      r.resultado = resultado;
    }
    // A failed run gives no folio to the log line, even when one was assigned.
    if (d != Desenlace::fallo) r.folio = folio;
    r.documento = documento;
    return r;
  }

  Respuesta Cancelar(PuestoServicio& ps, const PedidoCancelacion& pedido) {
    app::Puesto& pu = ps.puesto;
    std::optional<Guardado> g = BuscarGuardado(*pu.bd, pedido.folio, carpeta_);
    if (!g) {
      return RespuestaError(404, "no_encontrado", "No existe la factura " + pedido.folio + ".",
                            app::kSalidaFallo);
    }
    // Two transports with their own timeouts from the settings: one for the cancellation itself,
    // one for the status query.
    stamping::TransporteRed transporte(stamping::TiempoEsperaTimbrado(pu.settings));
    stamping::TransporteRed consulta(stamping::TiempoEsperaConsultaEstado(pu.settings),
                                     stamping::kServicioConsultaEstado);
    facturacion::ServiciosCancelacion s{*pu.bd,     pu.settings, cripto_,  *pu.prompt,
                                        transporte, *pu.reloj,   carpeta_, &consulta};
    const facturacion::ResultadoCancelacion rc =
        facturacion::CancelarFactura(s, pedido.folio, pedido.motivo, pedido.sustituye);
    struct Fin {
      const char* resultado;
      int salida, estado_http;
      const char* texto;
    };
    // Each cancellation end gives its resultado, exit code, HTTP status and the words of the
    // default message; en_proceso, for example, is a 202 with exit 3.
    static const std::map<facturacion::FinCancelacion, Fin> kFines = {
        {facturacion::FinCancelacion::cancelada, {"cancelada", 0, 201, "cancelada"}},
        {facturacion::FinCancelacion::en_proceso, {"en_proceso", 3, 202, "en proceso"}},
        {facturacion::FinCancelacion::rechazada, {"rechazada", 1, 422, "rechazada"}},
        {facturacion::FinCancelacion::vigente, {"vigente", 1, 422, "vigente"}},
        {facturacion::FinCancelacion::refusada, {"sin_cambios", 1, 422, "sin cambios"}}};
    const Fin& fin = kFines.at(rc.fin);
    std::string mensaje = db::OcultarClaves(rc.mensaje);
    // When the cancellation says nothing, the message is the folio and the end's words, such as
    // "A12 cancelada".
    if (mensaje.empty()) mensaje = g->factura.Folio + " " + fin.texto;
    json cuerpo = {{"resultado", fin.resultado},
                   {"salida", fin.salida},
                   {"significado", Significado(fin.salida)},
                   {"mensaje", mensaje},
                   {"reglas", Reglas(mensaje)}};
    // Read again after the cancellation, so the document object shows its new cancellation state.
    if (std::optional<Guardado> ahora = BuscarGuardado(*pu.bd, pedido.folio, carpeta_)) {
      cuerpo["documento"] = DocumentoJson(*pu.bd, *ahora);
    }
    Respuesta r = Json(fin.estado_http, cuerpo);
    r.folio = g->factura.Folio;
    r.documento = "cancelacion";
    r.resultado = fin.resultado;
    return r;
  }

  const fs::path carpeta_;
  const int trabajadores_;
  // Declared before cripto_ so that it is built first; cripto_ wraps it.
  facturacion::CriptografiaOpenSSL real_;
  CriptografiaRecordada cripto_{real_};
  // Guards libres_, generacion_ and the certificate and engine fields, which workers and Recargar
  // share.
  std::mutex mutex_;
  std::vector<std::unique_ptr<PuestoServicio>> libres_;
  int generacion_ = 0;
  std::string certificado_, vigente_hasta_, motor_;
};

}  // namespace

std::unique_ptr<Operaciones> AbrirOperaciones(const std::filesystem::path& carpeta,
                                              int trabajadores, std::string* error) {
  // A worker count below 1 is raised to 1, so the pool can always keep at least one run.
  auto o = std::make_unique<OperacionesBD>(carpeta, trabajadores < 1 ? 1 : trabajadores);
  try {
    if (std::string e = o->Abrir(); !e.empty()) {
      *error = e;
      return nullptr;
    }
  } catch (const std::exception& e) {
    *error = db::OcultarClaves(e.what());
    return nullptr;
  }
  return o;
}

}  // namespace zorbel::servicio
