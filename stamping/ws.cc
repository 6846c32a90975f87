#include "stamping/ws.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "cfdi/timbre_intf.h"
#include "cfdi/xml.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::stamping {
namespace {

namespace xml = cfdi::xml;

constexpr std::string_view kSoap12EnvelopeNs = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view kSoap12EncodingNs = "http://www.w3.org/2003/05/soap-encoding";
// Faults of a SOAP 1.1 answer are read too, so that they never pass for an
// answer without the stamped XML.
constexpr std::string_view kSoap11EnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

// The first element of the subtree under `root` (itself included), in
// document order, for which `matches` holds; the null handle when none.
template <class Pred>
xml::Element Buscar(const xml::Element& root, Pred matches) {
  xml::Element e = root;
  while (e) {
    if (matches(e)) return e;
    if (xml::Element child = e.FirstChildElement()) {
      e = child;
      continue;
    }
    // Climb until a following sibling exists, never above `root`.
    while (e && !(e == root)) {
      if (xml::Element next = e.NextSiblingElement()) {
        e = next;
        break;
      }
      e = e.Parent();
    }
    if (!e || e == root) return {};
  }
  return {};
}

xml::Element BuscarEn(const xml::Element& root, std::string_view local_name,
                      std::string_view ns_uri) {
  return Buscar(root, [&](const xml::Element& e) {
    return e.LocalName() == local_name && e.NamespaceUri() == ns_uri;
  });
}

// An element written without a prefix, as the PAC writes xml, pdf, txt, png.
xml::Element BuscarSinPrefijo(const xml::Element& root, std::string_view name) {
  return Buscar(root,
                [&](const xml::Element& e) { return e.Prefix().empty() && e.LocalName() == name; });
}

std::string TextoDe(const xml::Element& e) {
  return e ? e.Text() : std::string();
}

ListaValores Error(std::string_view code, std::string_view message) {
  ListaValores r;
  r.Agregar("code", code);
  r.Agregar("message", message);
  return r;
}

std::optional<ListaValores> LeerFalla(const xml::Element& root) {
  if (xml::Element fault = BuscarEn(root, "Fault", kSoap12EnvelopeNs)) {
    ListaValores r = Error(TextoDe(BuscarEn(fault, "Value", kSoap12EnvelopeNs)),
                           TextoDe(BuscarEn(fault, "Text", kSoap12EnvelopeNs)));
    // "Previously stamped" may carry the original stamped document in its
    // detail, as the first answer would have.
    if (xml::Element detalle = BuscarEn(fault, "Detail", kSoap12EnvelopeNs)) {
      const std::string xmlb64 = util::Trim(TextoDe(BuscarSinPrefijo(detalle, "xml")));
      if (!xmlb64.empty()) r.Agregar("xmlb64", xmlb64);
    }
    return r;
  }
  if (xml::Element fault = BuscarEn(root, "Fault", kSoap11EnvelopeNs)) {
    return Error(TextoDe(fault.FirstChild("faultcode")), TextoDe(fault.FirstChild("faultstring")));
  }
  return std::nullopt;
}

// The UUID of the first stamp of the stamped XML; empty when the text does
// not parse or carries no stamp.
std::string UuidDe(std::string_view stamped_xml) {
  xml::Document doc;
  if (!doc.LoadXml(stamped_xml)) return {};
  xml::Element tfd = BuscarEn(doc.Root(), "TimbreFiscalDigital", cfdi::timbre::kNamespace);
  return tfd ? tfd.GetAttribute("UUID") : std::string();
}

// The local part of a qualified name ("env:Sender" -> "Sender").
std::string_view SinPrefijo(std::string_view name) {
  const size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

bool EsRechazo(std::string_view code) {
  const std::string trimmed = util::Trim(std::string(code));
  const std::string_view local = SinPrefijo(trimmed);
  // SOAP 1.1 codes may be refined with dots ("Client.Authentication").
  const std::string_view base = local.substr(0, local.find('.'));
  if (base == "Sender" || base == "Client") return true;
  if (trimmed.empty() || trimmed == "307" || util::StartsWith(trimmed, "E-")) return false;
  size_t i = 0;
  while (i < trimmed.size() &&
         ((trimmed[i] >= 'A' && trimmed[i] <= 'Z') || (trimmed[i] >= 'a' && trimmed[i] <= 'z'))) {
    ++i;
  }
  if (i > 0 && i < trimmed.size() && trimmed[i] == '-') ++i;
  if (i == trimmed.size()) return false;  // no digits
  for (; i < trimmed.size(); ++i) {
    if (trimmed[i] < '0' || trimmed[i] > '9') return false;
  }
  return true;
}

std::string QuitarNamespaceCartaPorte20(std::string_view cfdi) {
  const std::string decl = "xmlns:cartaporte20=\"" + std::string(kNamespaceCartaPorte20) + "\"";
  size_t from = cfdi.find("<cartaporte20");
  if (from == std::string_view::npos) {
    from = 0;
  } else if (cfdi.substr(0, from).find(decl) == std::string_view::npos) {
    // Declared nowhere above: the declaration in the complement is the
    // only one, and the document needs it.
    return std::string(cfdi);
  }
  std::string out(cfdi.substr(0, from));
  std::string_view rest = cfdi.substr(from);
  for (size_t at; (at = rest.find(decl)) != std::string_view::npos;) {
    std::string_view before = rest.substr(0, at);
    if (!before.empty() && (before.back() == ' ' || before.back() == '\t' ||
                            before.back() == '\r' || before.back() == '\n')) {
      before.remove_suffix(1);
    }
    out += before;
    rest.remove_prefix(at + decl.size());
  }
  out += rest;
  return out;
}

std::string CampoSobrePac(std::string_view tag, std::string_view type, std::string_view value) {
  std::string s = "<";
  s += tag;
  s += " xsi:type=\"";
  s += type;
  s += "\">";
  s += value;
  s += "</";
  s += tag;
  s += ">";
  return s;
}

std::string AperturaSobrePac(const ListaValores& ajustes, std::string_view operacion,
                             bool ocultar_clave) {
  const std::string clave = ocultar_clave && !ajustes.Valor("userPass").empty()
                                ? std::string(kClaveOculta)
                                : util::EscapeXml(ajustes.Valor("userPass"));
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  s += "<env:Envelope xmlns:env=\"" + std::string(kSoap12EnvelopeNs) + "\" xmlns:ns1=\"" +
       util::EscapeXml(ajustes.Valor("urlTimbrado")) + "\" xmlns:xsd=\"" +
       std::string(xml::kXmlSchemaNs) + "\" xmlns:xsi=\"" + std::string(xml::kXmlSchemaInstanceNs) +
       "\" xmlns:enc=\"" + std::string(kSoap12EncodingNs) + "\">";
  s += "<env:Body>";
  s += "<ns1:" + std::string(operacion) + " env:encodingStyle=\"" + std::string(kSoap12EncodingNs) +
       "\">";
  s += "<param0 xsi:type=\"enc:Struct\">";
  s += CampoSobrePac("UserPass", "xsd:string", clave);
  s += CampoSobrePac("UserID", "xsd:string", util::EscapeXml(ajustes.Valor("userId")));
  s += CampoSobrePac("emisorRFC", "xsd:string", util::EscapeXml(ajustes.Valor("emisorRFC")));
  return s;
}

std::string CierreSobrePac(std::string_view operacion) {
  return "</param0></ns1:" + std::string(operacion) + "></env:Body></env:Envelope>";
}

std::string SobreTimbrarCFDI(const ListaValores& ajustes, std::string_view cfdi_base64,
                             bool ocultar_clave) {
  std::string s = AperturaSobrePac(ajustes, "requestTimbrarCFDI", ocultar_clave);
  s += CampoSobrePac("text2CFDI", "xsd:string", cfdi_base64);
  s += CampoSobrePac("generarTXT", "xsd:boolean", util::EscapeXml(ajustes.Valor("generarTXT")));
  s += CampoSobrePac("generarPDF", "xsd:boolean", util::EscapeXml(ajustes.Valor("generarPDF")));
  s += CampoSobrePac("generarCBB", "xsd:boolean", util::EscapeXml(ajustes.Valor("generarCBB")));
  s += CierreSobrePac("requestTimbrarCFDI");
  return s;
}

ListaValores LeerRespuesta(std::string_view respuesta, const ListaValores& ajustes) {
  xml::Document doc;
  if (!doc.LoadXml(respuesta) || !doc.Root()) {
    return Error(kCodigoRespuestaIlegible, kMensajeRespuestaIlegible);
  }
  const xml::Element root = doc.Root();
  if (std::optional<ListaValores> falla = LeerFalla(root)) return *std::move(falla);

  xml::Element xml_element = BuscarSinPrefijo(root, "xml");
  const std::string xmlb64 = TextoDe(xml_element);
  if (util::Trim(xmlb64).empty()) return Error(kCodigoSinXml, kMensajeSinXml);
  const std::vector<uint8_t> stamped = util::Base64ToBytes(xmlb64);
  if (stamped.empty()) return Error(kCodigoXmlNoBase64, kMensajeXmlNoBase64);

  ListaValores r;
  r.Agregar("xmlb64", xmlb64);
  r.Agregar("uuid", UuidDe(std::string_view(reinterpret_cast<const char*>(stamped.data()),
                                            stamped.size())));
  if (ajustes.Valor("generarPDF") == "true") {
    r.Agregar("pdfb64", TextoDe(BuscarSinPrefijo(root, "pdf")));
  }
  if (ajustes.Valor("generarTXT") == "true") {
    r.Agregar("txtb64", TextoDe(BuscarSinPrefijo(root, "txt")));
  }
  if (ajustes.Valor("generarCBB") == "true") {
    r.Agregar("cbbb64", TextoDe(BuscarSinPrefijo(root, "png")));
  }
  return r;
}

std::optional<ListaValores> FallaDeRespuesta(std::string_view respuesta, long estado) {
  xml::Document doc;
  if (!doc.LoadXml(respuesta) || !doc.Root()) {
    return Error(kCodigoRespuestaIlegible, std::string(kMensajeRespuestaIlegible) +
                                               ", con estado HTTP " + std::to_string(estado));
  }
  return LeerFalla(doc.Root());
}

ListaValores FallaDeTransporte(const RespuestaHttp& http) {
  const std::string_view code = http.fallo == FalloHttp::tiempo_agotado ? kCodigoTiempoAgotado
                                : http.fallo == FalloHttp::no_enviado   ? kCodigoNoEnviado
                                                                        : kCodigoSinConexion;
  return Error(code, http.error);
}

ResultadoTimbrado TimbrarCFDI(std::string_view cfdi, const ListaValores& ajustes,
                              HttpTransport& transporte) {
  ResultadoTimbrado resultado;

  std::string documento;
  std::error_code ec;
  const std::filesystem::path path = util::RutaDeUtf8(cfdi);
  if (!cfdi.empty() && std::filesystem::is_regular_file(path, ec)) {
    std::string motivo;
    std::optional<std::string> bytes = util::ReadInputFile(path, &motivo);
    if (!bytes) {
      resultado.respuesta =
          Error(kCodigoArchivoIlegible, "No se pudo leer el archivo del CFDI: " + motivo);
      return resultado;
    }
    documento = std::move(*bytes);
  } else {
    documento = std::string(cfdi);
  }
  const std::string base64 = util::EncodeBase64(QuitarNamespaceCartaPorte20(documento));

  const std::string url = ajustes.Valor("urlTimbrado");
  const std::string sobre = SobreTimbrarCFDI(ajustes, base64, /*ocultar_clave=*/false);
  resultado.texto_peticion = SobreTimbrarCFDI(ajustes, base64, /*ocultar_clave=*/true);

  const EncabezadosHttp encabezados = {{"Content-Type", "text/xml; charset=utf-8"},
                                       {"SOAPAction", url}};
  RespuestaHttp http = transporte.Post(url, encabezados, sobre);
  if (!http.HayRespuesta()) {
    resultado.respuesta = FallaDeTransporte(http);
    return resultado;
  }
  resultado.texto_respuesta = std::move(http.cuerpo);
  resultado.respuesta = LeerRespuesta(resultado.texto_respuesta, ajustes);
  if (resultado.respuesta.Valor("code") == kCodigoRespuestaIlegible) {
    resultado.respuesta =
        Error(kCodigoRespuestaIlegible, std::string(kMensajeRespuestaIlegible) +
                                            ", con estado HTTP " + std::to_string(http.estado));
  }
  return resultado;
}

}  // namespace zorbel::stamping
