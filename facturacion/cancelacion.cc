/*
 * Cancels a stamped document with the SAT through the PAC and follows up requests left in process.
 * CancelarFactura takes the invoice's lock and first runs every local check the SAT would
 * otherwise refuse. It then opens the CSD, signs the request, writes it beside the XML and records
 * "en proceso" before sending to the PAC, retrying the backup address only when nothing was sent.
 * Sends that surely did not reach the SAT are undone. Otherwise RevisarAcuse validates the
 * acknowledgement and Consultar decides the outcome from the status service. CompletarCancelacion
 * and DescartarCancelacion take the same lock to resume or drop a request, and ReponerAcuse
 * resends the kept request to recover a lost acknowledgement.
 */
#include "facturacion/cancelacion.h"

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "cfdi/cancelacion.h"
#include "cfdi/cfd.h"
#include "cfdi/xml.h"
#include "crypto/firma_xml.h"
#include "crypto/resumen.h"
#include "crypto/titular.h"
#include "crypto/x509_certificate.h"
#include "db/cancelacion.h"
#include "db/consultas.h"
#include "facturacion/cadena_recibos.h"
#include "facturacion/consultas.h"
#include "facturacion/contabilidad.h"
#include "facturacion/emision.h"
#include "facturacion/factura_guardada.h"
#include "facturacion/facturador.h"
#include "printing/cfdqrcode.h"
#include "stamping/cancelacion_pac.h"
#include "stamping/ws.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::facturacion {
namespace {

// The ending of the words that agree with the document: "cancelad" + O(f).
std::string O(const FacturaPendiente& f) {
  // The ending comes from the document type's table entry, so messages agree in gender.
  return DocumentoDeTipo(f.TipoComprobante).o;
}
std::string Lo(const FacturaPendiente& f) {
  // "lo" only when the ending is "o"; every other ending gives "la".
  return O(f) == "o" ? "lo" : "la";
}
// The sentence's subject inside a sentence: "la factura A7".
std::string Minuscula(std::string t) {
  // Only a leading "La " or "El " is lowered, so "La factura A7" becomes "la factura A7"; any
  // other text comes back unchanged.
  if (t.rfind("La ", 0) == 0 || t.rfind("El ", 0) == 0) t[0] = static_cast<char>(t[0] - 'A' + 'a');
  return t;
}

namespace fs = std::filesystem;
namespace xml = cfdi::xml;
namespace can = cfdi::cancelacion;

using guardada::AtributoRaiz;
using guardada::Leer;
using guardada::Registro;
using guardada::Timbrada;

// A refusal: the outcome for every path that changed nothing or must not go on.
ResultadoCancelacion Refusada(std::string mensaje) {
  return {FinCancelacion::refusada, std::move(mensaje)};
}

// Takes the invoice for this process, as pendientes does: nobody finishes,
// discards or cancels it meanwhile. Null, with the reason, while the run
// that issues it (or another cancellation) lives.
std::unique_ptr<db::BloqueoFactura> Tomar(db::Database& bd, const util::Settings& ajustes,
                                          const FacturaPendiente& f, std::string* error) {
  // A receipt or note of it being stored holds it a moment: its end is
  // waited for, and then seen.
  db::TomaFactura toma = db::EsperarFactura(bd, f.IDFactura, ajustes);
  // The error is set only on failure and names the process that holds the invoice.
  if (!toma.bloqueo) {
    *error = Doc(f) + " no se puede cancelar ahora: otro proceso " + Lo(f) + " está usando (pid " +
             std::to_string(toma.pid_dueno) + "); espere a que termine. ";
  }
  // Callers keep the returned pointer for their whole operation.
  return std::move(toma.bloqueo);
}

// True when the stamped document relates to `uuid` with relation 04.
bool SustituyeA(const std::string& texto, const std::string& uuid) {
  xml::Document doc;
  // Unparseable XML or a missing root counts as not replacing.
  if (!doc.LoadXml(texto) || !doc.Root()) return false;
  const xml::Element raiz = doc.Root();
  // Only relation blocks in the root's own namespace are searched. UUIDs are compared trimmed and
  // case-insensitively, so "abc " matches "ABC".
  for (const xml::Element& rel : raiz.Children("CfdiRelacionados", raiz.NamespaceUri())) {
    if (rel.GetAttribute("TipoRelacion") != "04") continue;
    for (const xml::Element& r : rel.Children("CfdiRelacionado", raiz.NamespaceUri())) {
      if (util::EqualsIgnoreCaseAscii(util::Trim(r.GetAttribute("UUID")), util::Trim(uuid))) {
        return true;
      }
    }
  }
  return false;
}

// The opened key and certificate of the company's CSD.
struct Csd {
  std::shared_ptr<const crypto::LlaveAbierta> llave;
  crypto::TX509Certificate certificado;
  std::string rfc;
};

// Builds a throwaway Corrida only to load the company for this series and open its key. Returns
// null with error set when loading, reading the certificate or opening the key fails.
std::unique_ptr<Csd> AbrirCsd(ServiciosCancelacion& s, const std::string& serie,
                              std::string* error) {
  Corrida c;
  std::string carpeta = util::Utf8DeRuta(s.carpeta_programa);
  // The folder gets a trailing slash because later paths are joined by plain concatenation.
  if (carpeta.empty() || carpeta.back() != '/') carpeta += '/';
  c.estado.constantes.CarpetaPrograma = carpeta;
  try {
    CargarEmpresa(s.bd, s.ajustes.Get(util::setting::kClaveCifrado), c.estado, serie);
  } catch (const std::exception& e) {
    *error = e.what();
    return nullptr;
  }
  const std::string nombre = util::Trim(c.estado.empresa.NomArchivoCSD);
  fs::path cer = util::RutaDeUtf8(carpeta) / util::RutaDeUtf8(nombre);
  // The certificate is looked for in the program folder, then in its Cert subfolder. If neither
  // exists, the Cert path stays and LoadFromFile reports the failure.
  if (!fs::exists(cer)) cer = util::RutaDeUtf8(carpeta) / "Cert" / util::RutaDeUtf8(nombre);
  // Set to the folder where the certificate was found, before AbrirLlave runs.
  c.estado.certificado.RutaCertificados = util::Utf8DeRuta(cer.parent_path()) + "/";
  auto csd = std::make_unique<Csd>();
  try {
    csd->certificado.LoadFromFile(cer);
    csd->rfc = crypto::RfcTitular(csd->certificado);
  } catch (const std::exception& e) {
    *error = "No se pudo leer el certificado " + util::Utf8DeRuta(cer) + ": " + e.what() + " ";
    return nullptr;
  }
  const Resultado abierta = AbrirLlave(c, s.cripto, s.prompt);
  // A failed open and a successful open that left no key are both reported with the result's
  // message.
  if (!abierta.ok() || !c.estado.certificado.LlavePrivada) {
    *error = abierta.mensaje;
    return nullptr;
  }
  csd->llave = c.estado.certificado.LlavePrivada;
  return csd;
}

// True when `url` names this machine (127.0.0.1, localhost, ::1).
bool EsDireccionLocal(const std::string& url) {
  const size_t esquema = url.find("://");
  std::string host = url.substr(esquema == std::string::npos ? 0 : esquema + 3);
  host = host.substr(0, host.find_first_of("/?#"));
  if (const size_t arroba = host.rfind('@'); arroba != std::string::npos) {
    host = host.substr(arroba + 1);
  }
  // A bracketed IPv6 host counts as local only as [::1]; any other bracketed host is not.
  if (util::StartsWith(host, "[")) return util::StartsWith(host, "[::1]");
  host = host.substr(0, host.find(':'));
  host = util::ToLowerAscii(host);
  return host == "localhost" || util::StartsWith(host, "127.");
}

// The acknowledgement is the SAT's answer to what was asked: sealed, its
// seal's digest matching its content, its seal's signature valid where the
// key it names is known (the local PAC's test key; the SAT's HMAC key is
// the SAT's alone, so that its signature cannot be checked here), for our
// RFC and exactly the folios asked. The reason it is not, or nothing.
std::string RevisarAcuse(const std::string& texto, const std::string& rfc, const std::string& uuid,
                         const std::string& url_pac, can::Acuse* acuse) {
  // Checks run in order and return the first failing reason. The acuse is filled even when a later
  // check rejects it.
  std::string error;
  if (!can::LeerAcuse(texto, acuse, &error)) return error + " ";
  if (acuse->digest.empty() || acuse->firma.empty()) {
    return "El acuse de cancelación no trae el sello del SAT: no se toma en cuenta. ";
  }
  if (crypto::Sha512Base64(can::CanonicoSinFirma(texto)) != acuse->digest) {
    return "El sello del acuse de cancelación no corresponde a su contenido (el acuse fue "
           "alterado): no se toma en cuenta. ";
  }
  // Only acknowledgements naming the test key get their signature checked; the others pass on the
  // digest check alone.
  if (acuse->llave == can::kLlavePruebaNombre) {
    // The local PAC's test key is known to everybody: only its own
    // acknowledgements, from this machine, may carry it.
    if (!EsDireccionLocal(url_pac)) {
      return "El acuse de cancelación está sellado con la llave de prueba del PAC local, pero "
             "no viene del PAC local: no se toma en cuenta. ";
    }
    if (acuse->metodo != can::kMetodoSelloSat || acuse->info_firmada.empty() ||
        crypto::HmacSha512Base64(can::kLlavePruebaSecreto, acuse->info_firmada) != acuse->firma) {
      return "La firma del sello del acuse de cancelación (SignatureValue) no es válida con la "
             "llave que nombra: no se toma en cuenta. ";
    }
  }
  if (util::Trim(acuse->rfc_emisor) != rfc) {
    return "El acuse de cancelación es de otro emisor (" + acuse->rfc_emisor +
           "): no se toma en cuenta. ";
  }
  std::set<std::string> respondidos;
  for (const can::EstatusFolio& f : acuse->folios) respondidos.insert(util::ToUpperAscii(f.uuid));
  // The upper-cased set of answered UUIDs must be exactly the one asked, so no answer, extra
  // folios or a different folio all fail. Callers rely on this to read folios.front().
  if (respondidos != std::set<std::string>{util::ToUpperAscii(uuid)}) {
    std::string lista;
    for (const std::string& u : respondidos) lista += (lista.empty() ? "" : ", ") + u;
    return "El acuse de cancelación responde por folios que no se pidieron (" + lista +
           "): no se toma en cuenta. ";
  }
  return {};
}

// Maps the SAT's per-folio refusal codes to Spanish text; an unknown code gets a generic one.
std::string TextoEstatusUuid(const std::string& codigo) {
  static const std::pair<const char*, const char*> kTextos[] = {
      {"203", "el UUID no corresponde al emisor"},
      {"204", "el folio no es aplicable a cancelación (tiene documentos relacionados vigentes)"},
      {"205", "el UUID no existe en el SAT (si se acaba de timbrar, intente más tarde)"},
      {"206", "el UUID no corresponde a un CFDI del sector primario"},
      {"207", "el motivo no es válido"},
      {"208", "el folio de sustitución no es válido"},
      {"209", "el folio de sustitución no se requiere con ese motivo"},
      {"210", "la fecha de la solicitud es posterior al plazo para cancelar"},
      {"211", "pasó la fecha límite para cancelar una factura global"},
      {"212", "la relación no es válida o no existe"},
  };
  for (const auto& [c, t] : kTextos) {
    if (codigo == c) return t;
  }
  return "código de estatus no reconocido";
}

std::string Ahora(const util::Clock& reloj) {
  return reloj.Now().Iso();
}

// Marks the invoice cancelled and reverses its postings, in one
// transaction. False with the reason when it was no longer in process.
bool RegistrarCancelada(ServiciosCancelacion& s, const FacturaPendiente& f, std::string* error) {
  db::Transaccion t(s.bd);
  const util::DateTime ahora = s.reloj.Now();
  // The mark must touch exactly one row. Otherwise it returns before reversing the postings or
  // committing.
  if (s.bd.Execute(db::sql::kMarcarCancelada,
                   {{"idfactura", int64_t{f.IDFactura}}, {"fecha", ahora}}) != 1) {
    *error = "La cancelación " + DeDoc(f) + " ya no estaba en proceso. ";
    return false;
  }
  // The reversal's date, year and month all come from the same instant as the mark.
  s.bd.Execute(db::sql::kRevertirAsientos, {{"idfactura", int64_t{f.IDFactura}},
                                            {"nummovimiento", int64_t{SiguienteMovimiento(s.bd)}},
                                            {"fecha", ahora},
                                            {"ejercicio", int64_t{ahora.year}},
                                            {"mes", int64_t{ahora.month}},
                                            {"usuario", std::string("zorbel-admin")}});
  t.Commit();
  return true;
}

// The acknowledgement of a request whose answer was lost, asked again with
// the same signed request (kept beside the XML): the SAT answers a repeat
// with 202 and its acuse. Kept like the first one; what went wrong, or
// nothing.
std::string ReponerAcuse(ServiciosCancelacion& s, const Registro& r) {
  // The same file name CancelarFactura wrote before sending.
  const fs::path archivo_solicitud =
      util::RutaDeUtf8(r.ruta) / util::RutaDeUtf8(r.nombre_base + "__Cancelacion.xml");
  std::string error;
  const std::optional<std::string> solicitud = util::ReadInputFile(archivo_solicitud, &error);
  if (!solicitud) return "No se pudo leer la solicitud: " + error + ". ";
  // The RFC comes from the stamped XML's Emisor, since no CSD is opened here.
  const std::string rfc = util::Trim(AtributoRaiz(r.xml_timbrado, "Emisor", "Rfc"));
  stamping::ListaValores ajustes;
  ajustes.Agregar("emisorRFC", rfc);
  ajustes.Agregar("userPass", r.clave);
  ajustes.Agregar("userId", r.usuario);
  ajustes.Agregar("urlTimbrado", r.url);
  const stamping::ResultadoCancelacionPac pac =
      stamping::CancelarCFDI(*solicitud, ajustes, s.transporte);
  if (pac.Fallo()) {
    return "El PAC no dio el acuse de cancelación (" + pac.falla.Valor("code") + " " +
           pac.falla.Valor("message") + "). ";
  }
  can::Acuse acuse;
  if (std::string problema = RevisarAcuse(pac.acuse, rfc, r.factura.UUID, r.url, &acuse);
      !problema.empty()) {
    return problema;
  }
  // front() exists because RevisarAcuse accepted only an answer for exactly the asked UUID. 201
  // and 202 are the two accepted statuses.
  if (acuse.folios.front().estatus != "201" && acuse.folios.front().estatus != "202") {
    return "El acuse de cancelación dice " + acuse.folios.front().estatus + ". ";
  }
  // Kept both as a file beside the XML and in the database.
  util::WriteFileDurable(util::RutaDeUtf8(r.ruta) / util::RutaDeUtf8(r.nombre_base + "__Acuse.xml"),
                         pac.acuse);
  s.bd.Execute(db::sql::kGuardarAcuse,
               {{"idfactura", int64_t{r.factura.IDFactura}}, {"acuse", pac.acuse}});
  return {};
}

// Trailing periods are stripped so a text can sit before ")." without doubling: "timeout." becomes
// "timeout".
std::string SinPunto(std::string texto) {
  while (!texto.empty() && texto.back() == '.') texto.pop_back();
  return texto;
}

// What the status service says of the stamped invoice of `r`.
stamping::EstadoCfdi EstadoEnSat(ServiciosCancelacion& s, const Registro& r) {
  // Uses the dedicated status-query transport when one is given, otherwise the PAC transport.
  return stamping::ConsultarEstadoCfdi(
      UrlConsultaEstado(s.bd, s.ajustes), ExpresionImpresa(r.xml_timbrado),
      s.transporte_consulta != nullptr ? *s.transporte_consulta : s.transporte);
}

// Asks the status service and records what it says of a request in
// process.
ResultadoCancelacion Consultar(ServiciosCancelacion& s, const Registro& r) {
  const FacturaPendiente& f = r.factura;
  const std::string completar =
      "Consulte después con: zorbel-admin pendientes --completar " + f.Folio + ". ";
  const stamping::EstadoCfdi estado = EstadoEnSat(s, r);
  // No answer keeps the request in process, worded by whether an acknowledgement is already held.
  if (!estado.respondio) {
    return {FinCancelacion::en_proceso, "La solicitud de cancelación " + DeDoc(f) +
                                            (r.con_acuse ? " fue recibida" : " queda en proceso") +
                                            "; el servicio de consulta del SAT no respondió (" +
                                            SinPunto(estado.error) + "). " + completar};
  }
  if (!estado.Encontrado()) {
    return {FinCancelacion::en_proceso, "El SAT todavía no informa " + Minuscula(Doc(f)) + " (" +
                                            estado.codigo_estatus + "). " + completar};
  }
  // A missing acknowledgement is recovered first. Failing to recover it only turns the message
  // into a warning; the cancellation is still recorded.
  if (estado.estado == "Cancelado") {
    std::string aviso;
    if (!r.con_acuse) {
      if (std::string problema = ReponerAcuse(s, r); !problema.empty()) {
        aviso = Doc(f) + " quedó cancelad" + O(f) +
                " en el SAT y sus asientos se revirtieron, pero sin su acuse: " + problema +
                "Pídalo de nuevo con zorbel-admin pendientes --completar " + f.Folio + ". ";
      }
    }
    std::string error;
    // Even after the SAT cancelled, a record no longer in process is reported as a refusal.
    if (!RegistrarCancelada(s, f, &error)) return Refusada(error);
    if (!aviso.empty()) return {FinCancelacion::cancelada, aviso};
    return {FinCancelacion::cancelada, Doc(f) + " quedó cancelad" + O(f) + " (" +
                                           estado.estatus_cancelacion +
                                           "); sus asientos se revirtieron. "};
  }
  // No cancellation status and no acknowledgement means the request never registered. The record
  // goes back to vigente only if exactly one row changes; otherwise it falls through to the next
  // cases.
  if (estado.estatus_cancelacion.empty() && !r.con_acuse &&
      s.bd.Execute(db::sql::kRestablecerVigente, {{"idfactura", int64_t{f.IDFactura}}}) == 1) {
    return {FinCancelacion::vigente,
            "El SAT no tiene la solicitud de cancelación " + DeDoc(f) + " (" + estado.estado +
                ", sin solicitud de cancelación): la factura sigue vigente "
                "y así queda registrada. Si quiere cancelarla, pídalo de nuevo con zorbel-admin "
                "cancelar " +
                f.Folio + ". "};
  }
  if (estado.estatus_cancelacion.empty() && estado.estado == "Vigente") {
    // An acknowledgement says the SAT received it, but the SAT shows no
    // request: it may take a while to show, or the acknowledgement was not
    // the SAT's. Nobody else is waited for.
    return {FinCancelacion::en_proceso,
            "El SAT no muestra ninguna solicitud de cancelación " + DeDoc(f) +
                ": la tiene vigente, aunque el acuse guardado dice que recibió la solicitud. "
                "Puede tardar en reflejarse. " +
                completar +
                "Si sigue vigente sin solicitud, descártela con zorbel-admin pendientes "
                "--descartar " +
                f.Folio + " (" + Minuscula(DocumentoDeTipo(f.TipoComprobante).nombre) +
                " vuelve a quedar vigente). "};
  }
  // The rejection is recorded; the returned outcome tells the caller the document stays in force.
  if (estado.estatus_cancelacion == "Solicitud rechazada") {
    s.bd.Execute(db::sql::kMarcarCancelacionRechazada, {{"idfactura", int64_t{f.IDFactura}}});
    return {FinCancelacion::rechazada,
            "El receptor rechazó la cancelación " + DeDoc(f) + ": sigue vigente. "};
  }
  // Every remaining case waits for the receptor. It shows the cancellation status, or the
  // cancellability text when that status is empty.
  return {
      FinCancelacion::en_proceso,
      "La cancelación " + DeDoc(f) + " espera la respuesta del receptor (" +
          (estado.estatus_cancelacion.empty() ? estado.es_cancelable : estado.estatus_cancelacion) +
          "). " + completar};
}

}  // namespace

// Builds the SAT verification text printed in the QR from the stamped XML. It is empty when the
// XML does not load, is not a CFDI, has no UUID, or anything throws.
std::string ExpresionImpresa(const std::string& xml_timbrado) {
  try {
    cfdi::TCFD cfd(cfdi::kCfdi40);
    if (!cfd.LoadXML(xml_timbrado)) return {};
    const printing::DatosQR d = printing::LeeDatosQR(cfd);
    if (!d.cfdi || d.uuid.empty()) return {};
    return printing::TextoQRCFDI(
        printing::DireccionVerificacionCFDI(printing::kHostVerificacionSat), d.uuid, d.rfc_emisor,
        d.id_receptor, d.total, d.cola_sello);
  } catch (const std::exception&) {
    return {};
  }
}

// Precedence: the setting, then the database value, then the built-in SAT address; blanks are
// skipped at each level.
std::string UrlConsultaEstado(db::Database& bd, const util::Settings& ajustes) {
  const std::string ajuste = util::Trim(ajustes.Get(util::setting::kEstadoUrl));
  if (!ajuste.empty()) return ajuste;
  if (const std::optional<db::Row> fila = bd.QueryOne(db::sql::kUrlConsultaEstado)) {
    const std::string url = util::Trim(fila->Text("urlconsultaestado"));
    if (!url.empty()) return url;
  }
  return std::string(stamping::kUrlConsultaEstadoSat);
}

// Each row is looked up again by folio, and folios that are no longer found are dropped.
std::vector<FacturaPendiente> CancelacionesEnProceso(db::Database& bd) {
  std::vector<FacturaPendiente> out;
  for (const db::Row& fila : bd.Query(db::sql::kCancelacionesEnProceso)) {
    const std::string folio = util::Trim(fila.Text("serie")) + fila.Text("numfactura");
    if (std::optional<FacturaPendiente> f = BuscarFactura(bd, folio)) out.push_back(*f);
  }
  return out;
}

bool CancelacionEnProceso(db::Database& bd, const FacturaPendiente& f) {
  const std::optional<db::Row> fila =
      bd.QueryOne(db::sql::kCancelacionFactura, {{"idfactura", int64_t{f.IDFactura}}});
  return fila && fila->Text("estadocancelacion") == db::kEnProceso;
}

bool CancelacionPorCompletar(db::Database& bd, const FacturaPendiente& f) {
  const std::optional<db::Row> fila =
      bd.QueryOne(db::sql::kCancelacionFactura, {{"idfactura", int64_t{f.IDFactura}}});
  if (!fila) return false;
  const std::string estado = fila->Text("estadocancelacion");
  // Left to complete: still in process, or cancelled with no stored acknowledgement.
  return estado == db::kEnProceso ||
         (estado == db::kCancelada && util::Trim(fila->Text("acusecancelacion")).empty());
}

ResultadoCancelacion DescartarCancelacion(ServiciosCancelacion& s, const FacturaPendiente& f) {
  std::string error;
  const std::unique_ptr<db::BloqueoFactura> bloqueo = Tomar(s.bd, s.ajustes, f, &error);
  if (!bloqueo) return Refusada(error);
  const std::optional<Registro> r = Leer(s.bd, f, s.carpeta_programa, &error);
  if (!r) return Refusada(error);
  if (r->estado_cancelacion != db::kEnProceso) {
    return Refusada("La cancelación " + DeDoc(f) + " no está en proceso (estado \"" +
                    r->estado_cancelacion + "\"). ");
  }
  // Discarding requires an answer from the SAT, which must show the document Vigente, found, and
  // with no cancellation status. Any other state is refused.
  const stamping::EstadoCfdi estado = EstadoEnSat(s, *r);
  if (!estado.respondio) {
    return Refusada("La solicitud de cancelación " + DeDoc(f) +
                    " no se descarta sin saber qué dice el SAT, y el servicio de consulta del "
                    "SAT no respondió (" +
                    SinPunto(estado.error) + "). Inténtelo más tarde. ");
  }
  if (!estado.Encontrado() || estado.estado != "Vigente" || !estado.estatus_cancelacion.empty()) {
    return Refusada("La solicitud de cancelación " + DeDoc(f) +
                    " no se descarta: el SAT la muestra " +
                    (estado.Encontrado() ? "con estado " + estado.estado +
                                               (estado.estatus_cancelacion.empty()
                                                    ? std::string()
                                                    : " (" + estado.estatus_cancelacion + ")")
                                         : "como no encontrada (" + estado.codigo_estatus + ")") +
                    ". Vea cómo va con zorbel-admin pendientes --completar " + f.Folio + ". ");
  }
  // With an acknowledgement the request is discarded and the acknowledgement kept; without one the
  // record goes back to vigente. Exactly one row must change.
  const char* sql = r->con_acuse ? db::sql::kDescartarSolicitud : db::sql::kRestablecerVigente;
  if (s.bd.Execute(sql, {{"idfactura", int64_t{f.IDFactura}}}) != 1) {
    return Refusada("La cancelación " + DeDoc(f) + " ya no estaba en proceso. ");
  }
  return {FinCancelacion::vigente,
          "Aviso: se descartó la solicitud de cancelación " + DeDoc(f) +
              ": el SAT la tiene vigente y sin solicitud de cancelación, y así queda registrada" +
              (r->con_acuse ? " (el acuse que se recibió se conserva)" : "") +
              ". Si el SAT la cancelara después, regístrelo pidiendo de nuevo su cancelación con "
              "zorbel-admin cancelar " +
              f.Folio + ". "};
}

ResultadoCancelacion CompletarCancelacion(ServiciosCancelacion& s, const FacturaPendiente& f) {
  std::string error;
  const std::unique_ptr<db::BloqueoFactura> bloqueo = Tomar(s.bd, s.ajustes, f, &error);
  if (!bloqueo) return Refusada(error);
  const std::optional<Registro> r = Leer(s.bd, f, s.carpeta_programa, &error);
  if (!r) return Refusada(error);
  // A cancelled document without an acknowledgement only needs it recovered; no status query is
  // made.
  if (r->estado_cancelacion == db::kCancelada && !r->con_acuse) {
    if (std::string problema = ReponerAcuse(s, *r); !problema.empty()) {
      return Refusada(Doc(f) + " está cancelad" + O(f) + " pero no guarda su acuse: " + problema +
                      "Inténtelo más tarde. ");
    }
    return {FinCancelacion::cancelada,
            "El acuse de la cancelación " + DeDoc(f) + " quedó guardado. "};
  }
  if (r->estado_cancelacion != db::kEnProceso) {
    return Refusada("La cancelación " + DeDoc(f) + " no está en proceso (estado \"" +
                    r->estado_cancelacion + "\"). ");
  }
  // Only requests in process reach the status query.
  return Consultar(s, *r);
}

ResultadoCancelacion CancelarFactura(ServiciosCancelacion& s, const std::string& folio,
                                     const std::string& motivo,
                                     const std::string& folio_sustituto) {
  const std::optional<FacturaPendiente> f = BuscarFactura(s.bd, folio);
  if (!f) return Refusada("No existe la factura " + folio + ". ");
  std::string error;
  const std::unique_ptr<db::BloqueoFactura> bloqueo = Tomar(s.bd, s.ajustes, *f, &error);
  if (!bloqueo) return Refusada(error);
  const std::optional<Registro> r = Leer(s.bd, *f, s.carpeta_programa, &error);
  if (!r) return Refusada(error);
  const std::string& uuid = f->UUID;

  // Checks first: nothing goes out for a request the SAT would refuse.
  if (!can::EsMotivo(motivo)) {
    return Refusada("El motivo de cancelación \"" + motivo + "\" no existe; use 01, 02, 03 o 04. ");
  }
  if (!Timbrada(*r)) {
    return Refusada(Doc(*f) + " no está timbrad" + O(*f) + " (estado \"" + f->Estado +
                    "\"): no hay nada que cancelar en el SAT." +
                    (f->Estado == "sellada"
                         ? " Si no llegó a timbrarse, descártela con zorbel-admin pendientes "
                           "--descartar " +
                               f->Folio + "."
                         : std::string()) +
                    " ");
  }
  if (r->estado_cancelacion == db::kCancelada) {
    return Refusada(Doc(*f) + " ya está cancelad" + O(*f) + ". ");
  }
  if (r->estado_cancelacion == db::kEnProceso) {
    return Refusada("La cancelación " + DeDoc(*f) +
                    " ya está en proceso; vea cómo va con zorbel-admin pendientes --completar " +
                    f->Folio + ". ");
  }
  // Formats documents as "folio (uuid)" joined by commas.
  const auto lista = [](const std::vector<db::DocumentoVivo>& docs) {
    std::string texto;
    for (const db::DocumentoVivo& d : docs) {
      texto += (texto.empty() ? "" : ", ") + d.folio + " (" + d.uuid + ")";
    }
    return texto;
  };
  if (const std::vector<db::DocumentoVivo> recibos = db::RecibosDePagoVivos(s.bd, f->IDFactura);
      !recibos.empty()) {
    return Refusada(Doc(*f) + " tiene recibos de pago vigentes: " + lista(recibos) +
                    ". Cancélelos primero. ");
  }
  if (const std::vector<db::DocumentoVivo> notas = db::NotasDeCreditoVivas(s.bd, f->IDFactura);
      !notas.empty()) {
    return Refusada(Doc(*f) + " tiene notas de crédito vigentes que la " +
                    "relacionan: " + lista(notas) +
                    ". El SAT no cancela una factura con documentos relacionados vigentes: "
                    "cancele primero las notas. ");
  }
  // Related-document problems are gathered together and refused in one message.
  if (std::string m = ProblemaCancelarRelacionados(s.bd, *r, motivo, folio_sustituto); !m.empty()) {
    return Refusada(m);
  }
  std::string uuid_sustituto;
  if (motivo == can::kMotivoConRelacion) {
    if (util::Trim(folio_sustituto).empty()) {
      return Refusada("El motivo 01 necesita la factura que sustituye a la " + f->Folio +
                      ": indíquela con --sustituye FOLIO. ");
    }
    const std::optional<FacturaPendiente> sf = BuscarFactura(s.bd, folio_sustituto);
    if (!sf) return Refusada("No existe la factura sustituta " + folio_sustituto + ". ");
    const std::optional<Registro> sr = Leer(s.bd, *sf, s.carpeta_programa, &error);
    if (!sr) return Refusada(error);
    // The self-replacement check runs after both reads, so a missing or unreadable replacement is
    // reported first.
    if (sf->IDFactura == f->IDFactura) {
      return Refusada("Una factura no puede sustituirse a sí misma. ");
    }
    if (!Timbrada(*sr) || sr->estado_cancelacion == db::kCancelada) {
      return Refusada("La factura sustituta " + sf->Folio +
                      " debe estar timbrada y vigente antes de cancelar la " + f->Folio + ". ");
    }
    // Both the client's RFC and its id must match.
    if (sr->rfc_cliente != r->rfc_cliente || sr->id_cliente != r->id_cliente) {
      return Refusada("La factura sustituta " + sf->Folio + " es de otro cliente (" +
                      sr->rfc_cliente + ") que la " + f->Folio + " (" + r->rfc_cliente + "). ");
    }
    if (!SustituyeA(sr->xml_timbrado, uuid)) {
      return Refusada("La factura sustituta " + sf->Folio + " no se relaciona con la " + f->Folio +
                      " (" + uuid + ") con la relación 04 (sustitución de los CFDI previos). ");
    }
    // Trimmed and upper-cased for the request.
    uuid_sustituto = util::ToUpperAscii(util::Trim(sf->UUID));
  } else if (!util::Trim(folio_sustituto).empty()) {
    return Refusada("La factura que sustituye solo se indica con el motivo 01. ");
  }

  const std::unique_ptr<Csd> csd = AbrirCsd(s, f->Serie, &error);
  if (!csd) return Refusada(error);
  const std::string emisor = util::Trim(AtributoRaiz(r->xml_timbrado, "Emisor", "Rfc"));
  // The issuer in the stamped XML must equal the certificate's RFC, or the SAT would refuse the
  // signature.
  if (emisor != csd->rfc) {
    return Refusada(Doc(*f) + " (" + uuid + ") fue emitid" + O(*f) + " por otro RFC (" + emisor +
                    "): no se puede cancelar con el certificado de " + csd->rfc + ". ");
  }

  // The signed request, kept beside the invoice's XML before it goes out.
  std::string solicitud;
  try {
    // One folio per request, stamped with the clock's current time.
    solicitud = crypto::FirmarXmlEnvolvente(
        can::Solicitud(csd->rfc, Ahora(s.reloj), {{uuid, motivo, uuid_sustituto}}), *csd->llave,
        csd->certificado);
  } catch (const std::exception& e) {
    return Refusada(std::string("No se pudo firmar la solicitud de cancelación: ") + e.what() +
                    " ");
  }
  const fs::path archivo_solicitud =
      util::RutaDeUtf8(r->ruta) / util::RutaDeUtf8(r->nombre_base + "__Cancelacion.xml");
  // Written before the state change and the send, so ReponerAcuse can resend the same signed
  // request if the answer is lost.
  if (!util::WriteFileDurable(archivo_solicitud, solicitud)) {
    return Refusada("No se pudo escribir el archivo: " + util::Utf8DeRuta(archivo_solicitud) +
                    ". ");
  }
  // Recorded "en proceso" before it leaves, in a transaction of its own, as
  // an invoice is sealed before it is sent: however this process ends from
  // here on, `pendientes` lists it and `--completar` asks the SAT.
  const db::Value sustituto = uuid_sustituto.empty() ? db::Value{} : db::Value{uuid_sustituto};
  db::CancelacionPrevia previa;
  // Exactly one row must change. Otherwise the written request is removed and nothing is sent.
  if (db::SolicitarCancelacion(s.bd, f->IDFactura, motivo, sustituto, s.reloj.Now(), &previa) !=
      1) {
    std::error_code ec;
    fs::remove(archivo_solicitud, ec);
    return Refusada(Doc(*f) + " cambió mientras se cancelaba; revísela. ");
  }
  // Nothing reached the SAT: the request and its record are undone.
  const auto deshacer = [&] {
    db::DeshacerSolicitud(s.bd, f->IDFactura, previa);
    std::error_code ec;
    fs::remove(archivo_solicitud, ec);
  };

  stamping::ListaValores ajustes;
  ajustes.Agregar("emisorRFC", csd->rfc);
  ajustes.Agregar("userPass", r->clave);
  ajustes.Agregar("userId", r->usuario);
  ajustes.Agregar("urlTimbrado", r->url);
  std::string url_pac = r->url;
  stamping::ResultadoCancelacionPac pac = stamping::CancelarCFDI(solicitud, ajustes, s.transporte);
  // The backup address is tried only when the PAC reports nothing was sent. url_pac follows
  // whichever address is used, because RevisarAcuse checks it for the test key.
  if (pac.Fallo() && pac.falla.Valor("code") == stamping::kCodigoNoEnviado &&
      !r->url_resp.empty()) {
    // Nothing went out: the second address may be tried.
    ajustes = {};
    ajustes.Agregar("emisorRFC", csd->rfc);
    ajustes.Agregar("userPass", r->clave);
    ajustes.Agregar("userId", r->usuario);
    ajustes.Agregar("urlTimbrado", r->url_resp);
    url_pac = r->url_resp;
    pac = stamping::CancelarCFDI(solicitud, ajustes, s.transporte);
  }
  if (pac.Fallo()) {
    const std::string codigo = pac.falla.Valor("code");
    std::string texto = util::Trim(codigo + " " + pac.falla.Valor("message"));
    while (!texto.empty() && texto.back() == '.') texto.pop_back();
    if (codigo == stamping::kCodigoNoEnviado) {
      deshacer();
      return Refusada("No se pudo comunicar con el PAC para cancelar la factura " + f->Folio +
                      "; no se le envió nada (" + texto + "). Nada cambió. ");
    }
    // A PAC rejection means the SAT never saw it, so the request is undone.
    if (stamping::EsRechazo(codigo)) {
      deshacer();
      return Refusada("El PAC rechazó la solicitud de cancelación " + DeDoc(*f) + ": " + texto +
                      ". Nada cambió. ");
    }
    // It may have reached the SAT: the status service tells.
    ResultadoCancelacion c = Consultar(s, *r);
    c.mensaje =
        "El PAC no dio el acuse de la cancelación " + DeDoc(*f) + " (" + texto + "). " + c.mensaje;
    return c;
  }

  can::Acuse acuse;
  if (std::string problema = RevisarAcuse(pac.acuse, csd->rfc, uuid, url_pac, &acuse);
      !problema.empty()) {
    // Not the SAT's answer, but the request went out and may have reached
    // the SAT: taken as no answer at all, the status service tells.
    ResultadoCancelacion c = Consultar(s, *r);
    c.mensaje = "La respuesta del PAC a la cancelación " + DeDoc(*f) +
                " no es un acuse válido del SAT: " + problema +
                "Se toma como si no hubiera respondido. " + c.mensaje;
    return c;
  }
  // front() exists because RevisarAcuse accepted exactly one folio.
  const std::string estatus = acuse.folios.front().estatus;
  // Any SAT status besides 201 or 202 undoes the request. For example, 205 refuses with "el UUID
  // no existe en el SAT".
  if (estatus != "201" && estatus != "202") {
    deshacer();
    return Refusada("El SAT no aceptó la cancelación " + DeDoc(*f) + ": " + estatus + ", " +
                    TextoEstatusUuid(estatus) + ". Nada cambió. ");
  }
  const fs::path archivo_acuse =
      util::RutaDeUtf8(r->ruta) / util::RutaDeUtf8(r->nombre_base + "__Acuse.xml");
  std::string aviso;
  // A failed file write only adds a warning, because the acknowledgement is still stored in the
  // database.
  if (!util::WriteFileDurable(archivo_acuse, pac.acuse)) {
    aviso = "No se pudo escribir el archivo: " + util::Utf8DeRuta(archivo_acuse) +
            " (el acuse queda en la base de datos). ";
  }
  s.bd.Execute(db::sql::kGuardarAcuse,
               {{"idfactura", int64_t{f->IDFactura}}, {"acuse", pac.acuse}});
  // Consultar sees the copy as acknowledged, so it will not restore vigente when the SAT shows no
  // request yet.
  Registro con_acuse = *r;
  con_acuse.con_acuse = true;
  ResultadoCancelacion c = Consultar(s, con_acuse);
  c.mensaje = aviso + c.mensaje;
  return c;
}

}  // namespace zorbel::facturacion
