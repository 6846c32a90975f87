/*
 * Implements the cancellation and status operations that the simulator's main loop dispatches to.
 * Stored stamped documents are reparsed on demand by Leer into the few fields the rules need.
 * Cancelar decides one folio's EstatusUUID and records it in MemoriaTimbres, and
 * AtenderCancelacion wraps every folio's status in an acuse that Sellar signs and ConAcuse puts in
 * an envelope. AtenderConsultaEstado reads the same memory: it matches the printed expression's
 * parameters against the stamped document and moves a cancellation that waits for the receiver
 * forward one step per query. A status query sees a cancellation only after AtenderCancelacion has
 * stored it.
 */
#include "tools/pac_simulador_cancelacion.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "cfdi/cancelacion.h"
#include "cfdi/timbre_intf.h"
#include "cfdi/xml.h"
#include "crypto/firma_xml.h"
#include "crypto/resumen.h"
#include "crypto/titular.h"
#include "crypto/x509_certificate.h"
#include "util/plataforma.h"
#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::tools {
namespace {

namespace xml = cfdi::xml;
namespace can = cfdi::cancelacion;

constexpr std::string_view kSoapEnvNs = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view kSoapEncNs = "http://www.w3.org/2003/05/soap-encoding";

constexpr std::string_view kEnProceso = "En proceso";
constexpr std::string_view kSinAceptacion = "Cancelado sin aceptación";
constexpr std::string_view kConAceptacion = "Cancelado con aceptación";
constexpr std::string_view kPlazoVencido = "Plazo vencido";
constexpr std::string_view kRechazada = "Solicitud rechazada";

// Visits e and then every descendant element in preorder, depth first; a null element ends that
// branch.
template <class F>
void Recorrer(const xml::Element& e, F&& f) {
  if (!e) return;
  f(e);
  for (xml::Element c = e.FirstChildElement(); c; c = c.NextSiblingElement()) Recorrer(c, f);
}

// What the simulator needs of a stamped document.
struct Timbrado {
  // Kept as the document's text. Only uuid is upper-cased here, so it matches lookups made with
  // upper-cased UUIDs.
  std::string uuid, rfc_emisor, rfc_receptor, num_reg_id_trib, total, tipo, sello, fecha_timbrado;
  // UUIDs it relates to in a way that keeps them from being cancelled: a
  // CfdiRelacionados other than a replacement (04), a paid document.
  std::vector<std::string> relacionados;
};

// Gives nothing when the text does not load or has no TimbreFiscalDigital under a Complemento in
// the root's namespace. Otherwise it collects relations from two places: the children of each
// CfdiRelacionados whose TipoRelacion is not "04", and the IdDocumento of each DoctoRelacionado.
// These are upper-cased so they compare with the uuid field.
std::optional<Timbrado> Leer(const std::string& texto) {
  xml::Document doc;
  if (!doc.LoadXml(texto) || !doc.Root()) return std::nullopt;
  const xml::Element raiz = doc.Root();
  const xml::Element tfd = raiz.FirstChild("Complemento", raiz.NamespaceUri())
                               .FirstChild("TimbreFiscalDigital", cfdi::timbre::kNamespace);
  if (!tfd) return std::nullopt;
  Timbrado t;
  t.uuid = util::ToUpperAscii(tfd.GetAttribute("UUID"));
  t.fecha_timbrado = tfd.GetAttribute("FechaTimbrado");
  t.rfc_emisor = raiz.FirstChild("Emisor", raiz.NamespaceUri()).GetAttribute("Rfc");
  const xml::Element receptor = raiz.FirstChild("Receptor", raiz.NamespaceUri());
  t.rfc_receptor = receptor.GetAttribute("Rfc");
  t.num_reg_id_trib = receptor.GetAttribute("NumRegIdTrib");
  t.total = raiz.GetAttribute("Total");
  t.tipo = raiz.GetAttribute("TipoDeComprobante");
  t.sello = raiz.GetAttribute("Sello");
  Recorrer(raiz, [&](const xml::Element& e) {
    if (e.LocalName() == "CfdiRelacionados" && e.GetAttribute("TipoRelacion") != "04") {
      for (const xml::Element& r : e.Children()) {
        t.relacionados.push_back(util::ToUpperAscii(r.GetAttribute("UUID")));
      }
    } else if (e.LocalName() == "DoctoRelacionado") {
      t.relacionados.push_back(util::ToUpperAscii(e.GetAttribute("IdDocumento")));
    }
  });
  return t;
}

// Only the three final statuses count. "En proceso" and "Solicitud rechazada" leave the document
// alive, so after a rejection Cancelar accepts a new request for it.
bool Cancelado(const CancelacionSimulada* c) {
  return c != nullptr && (c->estatus == kSinAceptacion || c->estatus == kConAceptacion ||
                          c->estatus == kPlazoVencido);
}

// A stamped document not cancelled that relates to `uuid`.
bool TieneRelacionadosVivos(const MemoriaTimbres& memoria, const std::string& uuid) {
  // Every stored document is reparsed on each call. A document that does not parse, the document
  // itself and any cancelled one cannot block the cancellation.
  for (const auto& [sello, texto] : memoria.Timbrados()) {
    std::optional<Timbrado> t = Leer(texto);
    if (!t || t->uuid == uuid || Cancelado(memoria.Cancelacion(t->uuid))) continue;
    for (const std::string& r : t->relacionados) {
      if (r == uuid) return true;
    }
  }
  return false;
}

std::optional<std::time_t> Segundos(const std::string& fecha) {
  std::tm t{};
  // Reads "YYYY-MM-DDThh:mm:ss" and ignores anything after the seconds, such as a zone suffix.
  // std::tm counts years from 1900 and months from 0, hence the two adjustments below.
  if (std::sscanf(fecha.c_str(), "%d-%d-%dT%d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &t.tm_sec) != 6) {
    return std::nullopt;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return zorbel::util::InstanteDeUtc(t);
}

// Explicit modes decide at once. Under reglas, each exemption below returns false in turn, and
// acceptance is needed only when none applies.
bool RequiereAceptacion(const Timbrado& t, const util::Clock& reloj, ModoCancelacion modo) {
  switch (modo) {
    case ModoCancelacion::inmediata:
      return false;
    case ModoCancelacion::aceptada:
    case ModoCancelacion::rechazada:
    case ModoCancelacion::plazo:
      return true;
    case ModoCancelacion::reglas:
      break;
  }
  // strtod reads an unparsable total as 0, which counts as exempt. For example, "1000.00" gives
  // 1000.0 and needs no acceptance, while "1000.01" goes on to the next checks.
  if (std::strtod(t.total.c_str(), nullptr) <= 1000.0) return false;
  if (t.tipo == "E" || t.tipo == "T" || t.tipo == "N") return false;
  if (t.rfc_receptor == "XAXX010101000" || t.rfc_receptor == "XEXX010101000") return false;
  const std::optional<std::time_t> timbre = Segundos(t.fecha_timbrado);
  const std::optional<std::time_t> ahora = Segundos(reloj.Now().Iso());
  // Both instants go through Segundos the same way, so only their difference matters. If either
  // fails to parse, acceptance is required.
  return !(timbre && ahora && *ahora - *timbre < 24 * 3600);
}

// Stored as the eventual outcome of a waiting cancellation. Every other mode falls to "aceptada";
// it is only consulted when RequiereAceptacion returned true, so under reglas the receiver
// accepts.
std::string Desenlace(ModoCancelacion modo) {
  switch (modo) {
    case ModoCancelacion::rechazada:
      return "rechazada";
    case ModoCancelacion::plazo:
      return "plazo";
    default:
      return "aceptada";
  }
}

// The EstatusUUID of one folio, recording the cancellation when received.
std::string Cancelar(const can::Folio& f, const std::string& rfc_emisor, const util::Clock& reloj,
                     MemoriaTimbres& memoria, ModoCancelacion modo) {
  // Checks run in a fixed order, and the first one that fails gives the code: 205 unknown or
  // unparsable document, 203 other issuer, 207 unknown motive, 208 replacement missing, of another
  // issuer or the same UUID, 209 replacement given with another motive.
  const std::string uuid = util::ToUpperAscii(f.uuid);
  const std::string* texto = memoria.BuscarUuid(uuid);
  if (texto == nullptr) return "205";
  const std::optional<Timbrado> t = Leer(*texto);
  if (!t) return "205";
  if (t->rfc_emisor != rfc_emisor) return "203";
  if (!can::EsMotivo(f.motivo)) return "207";
  if (f.motivo == can::kMotivoConRelacion) {
    const std::string* sustituto =
        f.folio_sustitucion.empty() ? nullptr : memoria.BuscarUuid(f.folio_sustitucion);
    std::optional<Timbrado> s = sustituto ? Leer(*sustituto) : std::nullopt;
    if (!s || s->rfc_emisor != rfc_emisor || s->uuid == uuid) return "208";
  } else if (!f.folio_sustitucion.empty()) {
    return "209";
  }
  // Repeats are answered before the relation check: a finished cancellation gets 202 and one still
  // waiting gets 201 again, both without a new record.
  const CancelacionSimulada* previa = memoria.Cancelacion(uuid);
  if (Cancelado(previa)) return "202";
  if (previa != nullptr && previa->estatus == kEnProceso) return "201";
  if (TieneRelacionadosVivos(memoria, uuid)) return "204";
  CancelacionSimulada c;
  if (RequiereAceptacion(*t, reloj, modo)) {
    c.estatus = kEnProceso;
    c.desenlace = Desenlace(modo);
  } else {
    c.estatus = kSinAceptacion;
  }
  // The only place a cancellation request is recorded. A waiting one starts with vista unset.
  memoria.GuardarCancelacion(uuid, c);
  return "201";
}

// The acuse sealed under the simulator's test key (the SAT's own is nobody
// else's); `valor`, when given, in place of the signature's value.
std::string Sellar(const std::string& acuse, std::string_view valor = {}) {
  // The digest covers the acuse's canonical form without its signature. With valor given, that
  // text is used directly as the signature value.
  const std::string digest = crypto::Sha512Base64(can::CanonicoSinFirma(acuse));
  if (!valor.empty()) return can::ConSelloSat(acuse, digest, valor, can::kLlavePruebaNombre);
  can::Acuse leido;
  std::string error;
  // Seals once with an empty value so that SignedInfo can be read back as LeerAcuse sees it; the
  // HMAC is then taken over exactly that text. If the read fails, the acuse goes back unsealed.
  if (!can::LeerAcuse(can::ConSelloSat(acuse, digest, "", can::kLlavePruebaNombre), &leido,
                      &error)) {
    return acuse;
  }
  return can::ConSelloSat(acuse, digest,
                          crypto::HmacSha512Base64(can::kLlavePruebaSecreto, leido.info_firmada),
                          can::kLlavePruebaNombre);
}

RespuestaSoap ConAcuse(std::string_view service_ns, const std::string& acuse) {
  RespuestaSoap r;
  // The acuse travels base64-encoded inside a SOAP 1.2 envelope, and the request's namespace is
  // echoed as ns1.
  r.cuerpo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"" +
             std::string(kSoapEnvNs) + "\" xmlns:ns1=\"" + util::EscapeXml(service_ns) +
             "\" xmlns:xsd=\"" + std::string(xml::kXmlSchemaNs) + "\" xmlns:xsi=\"" +
             std::string(xml::kXmlSchemaInstanceNs) + "\" xmlns:enc=\"" + std::string(kSoapEncNs) +
             "\"><env:Body><ns1:requestCancelarCFDIResponse><return "
             "xsi:type=\"enc:Struct\"><acuse xsi:type=\"xsd:string\">" +
             util::EncodeBase64(acuse) +
             "</acuse></return></ns1:requestCancelarCFDIResponse></env:Body></env:Envelope>";
  return r;
}

// The query's value of `nombre` in a printed expression; an "&" written
// "&amp;" inside a value (an RFC with "&") stays in it.
std::string ParametroExpresion(const std::string& expresion, std::string_view nombre) {
  // Splits the query after '?' on '&' and glues back any piece that starts "amp;". For example,
  // "?re=A&amp;B&id=7" gives "re=A&B" and "id=7". The result is the first piece beginning
  // "nombre=", or empty when there is no '?' or no such piece.
  const size_t q = expresion.find('?');
  if (q == std::string::npos) return {};
  std::vector<std::string> partes;
  size_t desde = q + 1;
  while (true) {
    const size_t amp = expresion.find('&', desde);
    std::string parte = expresion.substr(desde, amp == std::string::npos ? amp : amp - desde);
    if (util::StartsWith(parte, "amp;") && !partes.empty()) {
      partes.back() += "&" + parte.substr(4);
    } else {
      partes.push_back(std::move(parte));
    }
    if (amp == std::string::npos) break;
    desde = amp + 1;
  }
  const std::string clave = std::string(nombre) + "=";
  for (const std::string& p : partes) {
    if (util::StartsWith(p, clave)) return p.substr(clave.size());
  }
  return {};
}

// The last eight characters of the seal, or the whole seal when it is shorter; this is compared
// with the expression's fe.
std::string Cola(const std::string& sello) {
  return sello.size() <= 8 ? sello : sello.substr(sello.size() - 8);
}

}  // namespace

bool LeerModoCancelacion(std::string_view nombre, ModoCancelacion* modo) {
  static const std::pair<std::string_view, ModoCancelacion> kModos[] = {
      {"reglas", ModoCancelacion::reglas},     {"inmediata", ModoCancelacion::inmediata},
      {"aceptada", ModoCancelacion::aceptada}, {"rechazada", ModoCancelacion::rechazada},
      {"plazo", ModoCancelacion::plazo},
  };
  for (const auto& [n, m] : kModos) {
    if (n == nombre) {
      *modo = m;
      return true;
    }
  }
  return false;
}

// main tries LeerFalla first, so a name reaches this only when it is not a stamping fault; any
// other name gives false.
bool LeerFallaCancelacion(std::string_view nombre, FallaCancelacion* falla) {
  if (nombre == "acuse-sin-sello") {
    *falla = FallaCancelacion::sin_sello;
  } else if (nombre == "acuse-alterado") {
    *falla = FallaCancelacion::alterado;
  } else if (nombre == "acuse-perdido") {
    *falla = FallaCancelacion::perdido;
  } else if (nombre == "acuse-otro-uuid") {
    *falla = FallaCancelacion::otro_uuid;
  } else if (nombre == "acuse-falso") {
    *falla = FallaCancelacion::falso;
  } else {
    return false;
  }
  return true;
}

// Plain substring tests on the raw body. Atender checks cancellation first, so a body containing
// both markers is treated as a cancellation.
bool EsCancelacion(std::string_view peticion) {
  return peticion.find("requestCancelarCFDI") != std::string_view::npos;
}

bool EsConsultaEstado(std::string_view peticion) {
  return peticion.find("expresionImpresa") != std::string_view::npos;
}

RespuestaSoap AtenderCancelacion(std::string_view peticion, const CuentaPac& cuenta,
                                 const util::Clock& reloj, MemoriaTimbres& memoria,
                                 ModoCancelacion modo, FallaCancelacion falla) {
  // Any std::exception thrown while reading the request becomes a 301 fault.
  try {
    xml::Document sobre;
    if (!sobre.LoadXml(peticion)) return FallaSoap12(kFallaSolicitud, "Solicitud mal formada.");
    const xml::Element request = sobre.Root().FirstDescendant("requestCancelarCFDI");
    if (!request) return FallaSoap12(kFallaSolicitud, "Solicitud mal formada.");
    auto valor = [&](std::string_view nombre) {
      const xml::Element e = request.FirstDescendant(nombre);
      return e ? e.Text() : std::string();
    };
    // The text of the first UserID and UserPass descendants, or empty when the element is absent.
    if (valor("UserID") != cuenta.usuario || valor("UserPass") != cuenta.clave) {
      return FallaSoap12(kFallaCredenciales, "El usuario o la contraseña no son válidos.");
    }
    const std::vector<uint8_t> bytes = util::Base64ToBytes(util::Trim(valor("text2Cancelacion")));
    const std::string solicitud(bytes.begin(), bytes.end());
    can::SolicitudLeida leida;
    std::string error;
    // The request is rejected in order: 301 when it cannot be read, 302 for a bad signature, 303
    // when the certificate's holder is not the issuer.
    if (!can::LeerSolicitud(solicitud, &leida, &error)) return FallaSoap12("301", error);
    const crypto::FirmaXmlRevisada firma = crypto::RevisarFirmaXmlEnvolvente(solicitud);
    if (!firma.valida) return FallaSoap12("302", "Sello mal formado o inválido: " + firma.error);
    crypto::TX509Certificate cert;
    cert.LoadFromBase64(firma.certificado_base64);
    if (crypto::RfcTitular(cert) != leida.rfc_emisor) {
      return FallaSoap12("303", "El sello no corresponde al emisor.");
    }
    std::vector<can::EstatusFolio> folios;
    for (const can::Folio& f : leida.folios) {
      // Under falso every folio is reported 201 without calling Cancelar, so memory is left
      // unchanged.
      folios.push_back(
          {util::ToUpperAscii(f.uuid), falla == FallaCancelacion::falso
                                           ? std::string("201")
                                           : Cancelar(f, leida.rfc_emisor, reloj, memoria, modo)});
    }
    if (falla == FallaCancelacion::falso) {
      return ConAcuse(
          request.NamespaceUri(),
          Sellar(can::AcuseSinSello(reloj.Now().Iso(), leida.rfc_emisor, folios), "Rk9SR0VE"));
    }
    // Only the first folio's UUID is replaced, and only after the real cancellation was recorded
    // under the original one.
    if (falla == FallaCancelacion::otro_uuid) folios.front().uuid = NuevoUuid();
    // The record stays, so a later repeat that gets 202 goes past this check and is answered.
    if (falla == FallaCancelacion::perdido && folios.front().estatus == "201") {
      return FallaSoap12("env:Receiver", "Error interno del servicio de cancelación.");
    }
    std::string acuse = can::AcuseSinSello(reloj.Now().Iso(), leida.rfc_emisor, folios);
    // Sealing happens before the alteration below, so the changed text no longer matches its
    // digest.
    if (falla != FallaCancelacion::sin_sello) acuse = Sellar(acuse);
    if (falla == FallaCancelacion::alterado) {
      // "Received" turned into "already cancelled", or else a date moved.
      const std::string antes = acuse;
      acuse = util::ReplaceText(acuse, "<EstatusUUID>201<", "<EstatusUUID>202<");
      // Used when no folio says 201: a Fecha value beginning with 2 is made to begin with 1.
      if (acuse == antes) acuse = util::ReplaceText(acuse, "Fecha=\"2", "Fecha=\"1");
    }
    return ConAcuse(request.NamespaceUri(), acuse);
  } catch (const std::exception&) {
    return FallaSoap12("301", "XML mal formado.");
  }
}

RespuestaSoap AtenderConsultaEstado(std::string_view peticion, const util::Clock& reloj,
                                    MemoriaTimbres& memoria, ModoCancelacion modo) {
  // Starts as "not valid" (601). It becomes 602 only when an id was given but no stored document
  // was found or parsed.
  std::string codigo = "N - 601: La expresión impresa proporcionada no es válida.";
  std::string estado = "No Encontrado", cancelable, estatus;
  try {
    xml::Document sobre;
    const xml::Element e =
        sobre.LoadXml(peticion) ? sobre.Root().FirstDescendant("expresionImpresa") : xml::Element();
    const std::string expresion = e ? util::Trim(e.Text()) : std::string();
    const std::string uuid = util::ToUpperAscii(ParametroExpresion(expresion, "id"));
    const std::string* texto = uuid.empty() ? nullptr : memoria.BuscarUuid(uuid);
    const std::optional<Timbrado> t = texto ? Leer(*texto) : std::nullopt;
    if (!t) {
      if (!uuid.empty()) codigo = "N - 602: Comprobante no encontrado.";
    } else {
      const std::string rr = ParametroExpresion(expresion, "rr");
      const std::string tt = ParametroExpresion(expresion, "tt");
      // Every part of the expression must match: re the issuer RFC, rr the receiver's RFC or its
      // NumRegIdTrib when present, tt a non-empty number equal to the total (so "100.5" matches
      // "100.50"), and fe the seal's last eight characters. Any mismatch keeps the 601 code.
      const bool coincide =
          ParametroExpresion(expresion, "re") == t->rfc_emisor &&
          (rr == t->rfc_receptor || (!t->num_reg_id_trib.empty() && rr == t->num_reg_id_trib)) &&
          !tt.empty() &&
          std::strtod(tt.c_str(), nullptr) == std::strtod(t->total.c_str(), nullptr) &&
          ParametroExpresion(expresion, "fe") == Cola(t->sello);
      if (coincide) {
        codigo = "S - Comprobante obtenido satisfactoriamente.";
        const CancelacionSimulada* c = memoria.Cancelacion(uuid);
        // A waiting cancellation takes two queries: the first only sets vista and still reports
        // "En proceso", and the second writes the outcome. c is reloaded so that it points at the
        // stored record.
        if (c != nullptr && c->estatus == kEnProceso) {
          CancelacionSimulada siguiente = *c;
          if (!c->vista) {
            siguiente.vista = true;
          } else {
            siguiente.estatus = c->desenlace == "rechazada" ? kRechazada
                                : c->desenlace == "plazo"   ? kPlazoVencido
                                                            : kConAceptacion;
            siguiente.desenlace.clear();
          }
          memoria.GuardarCancelacion(uuid, siguiente);
          c = memoria.Cancelacion(uuid);
        }
        // Only final statuses read "Cancelado". A rejection reads "Vigente" with
        // EstatusCancelacion "Solicitud rechazada".
        estado = Cancelado(c) ? "Cancelado" : "Vigente";
        estatus = c ? c->estatus : "";
        // Worked out anew on each query from the current memory and clock, even for a document
        // already cancelled.
        cancelable = TieneRelacionadosVivos(memoria, uuid) ? "No cancelable"
                     : RequiereAceptacion(*t, reloj, modo) ? "Cancelable con aceptación"
                                                           : "Cancelable sin aceptación";
      }
    }
  } catch (const std::exception&) {
    // Answered as an expression that is not valid.
  }
  RespuestaSoap r;
  // A SOAP 1.1 reply; every value is XML-escaped and ValidacionEFOS is always 200.
  r.cuerpo =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
      "<ConsultaResponse xmlns=\"http://tempuri.org/\"><ConsultaResult "
      "xmlns:a=\"http://schemas.datacontract.org/2004/07/Sat.Cfdi.Negocio.ConsultaCfdi.Servicio\" "
      "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><a:CodigoEstatus>" +
      util::EscapeXml(codigo) + "</a:CodigoEstatus><a:EsCancelable>" + util::EscapeXml(cancelable) +
      "</a:EsCancelable><a:Estado>" + util::EscapeXml(estado) +
      "</a:Estado><a:EstatusCancelacion>" + util::EscapeXml(estatus) +
      "</a:EstatusCancelacion><a:ValidacionEFOS>200</a:ValidacionEFOS></ConsultaResult>"
      "</ConsultaResponse></s:Body></s:Envelope>";
  return r;
}

}  // namespace zorbel::tools
