#include "tools/pac_simulador_soap.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

#include "cfdi/timbre_intf.h"
#include "cfdi/xml.h"
#include "util/plataforma.h"
#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::tools {
namespace {

namespace xml = cfdi::xml;

constexpr std::string_view kSoapEnvNs = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view kSoapEncNs = "http://www.w3.org/2003/05/soap-encoding";
constexpr std::string_view kCfdi40Ns = "http://www.sat.gob.mx/cfd/4";
constexpr std::string_view kCfdi33Ns = "http://www.sat.gob.mx/cfd/3";
constexpr std::string_view kTimbreXsd =
    "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd";
// Plainly not a signature; Base64 so that readers of SelloSAT still decode it.
constexpr std::string_view kSelloSatFicticio = "Sello SAT ficticio del simulador local de PAC";

std::string Escapar(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

RespuestaSoap Falla(std::string_view code, std::string_view message) {
  RespuestaSoap r;
  r.estado = 500;
  r.cuerpo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"" +
             std::string(kSoapEnvNs) + "\"><env:Body><env:Fault><env:Code><env:Value>" +
             Escapar(code) + "</env:Value></env:Code><env:Reason><env:Text xml:lang=\"es\">" +
             Escapar(message) + "</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>";
  return r;
}

// A fault with a SOAP 1.2 code and a subcode.
RespuestaSoap FallaConSubcodigo(std::string_view code, std::string_view subcode,
                                std::string_view message) {
  RespuestaSoap r = Falla(code, message);
  r.cuerpo.insert(r.cuerpo.find("</env:Code>"),
                  "<env:Subcode><env:Value>" + Escapar(subcode) + "</env:Value></env:Subcode>");
  return r;
}

RespuestaSoap FallaSoap11(std::string_view code, std::string_view message) {
  RespuestaSoap r;
  r.estado = 500;
  r.cuerpo =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
      "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode>" +
      Escapar(code) + "</faultcode><faultstring>" + Escapar(message) +
      "</faultstring></s:Fault></s:Body></s:Envelope>";
  return r;
}

// `fecha` ("yyyy-mm-ddThh:nn:ss") plus `horas`; itself when it is not a date.
std::string MasHoras(const std::string& fecha, int horas) {
  std::tm t{};
  if (std::sscanf(fecha.c_str(), "%d-%d-%dT%d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &t.tm_sec) != 6) {
    return fecha;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_hour += horas;
  const std::tm out = zorbel::util::HoraUtc(zorbel::util::InstanteDeUtc(t));
  char texto[64];
  std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d", out.tm_year + 1900,
                out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec);
  return texto;
}

// "Previously stamped", with the original stamped document in the detail.
RespuestaSoap TimbrePrevio(const std::string& timbrado) {
  RespuestaSoap r = Falla(kFallaTimbrePrevio, "El CFDI ya fue timbrado previamente.");
  const std::string detalle =
      "<env:Detail><xml>" + util::EncodeBase64(timbrado) + "</xml></env:Detail>";
  r.cuerpo.insert(r.cuerpo.find("</env:Fault>"), detalle);
  return r;
}

RespuestaSoap Timbrado(std::string_view service_ns, std::string_view stamped_xml) {
  RespuestaSoap r;
  r.cuerpo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"" +
             std::string(kSoapEnvNs) + "\" xmlns:ns1=\"" + Escapar(service_ns) + "\" xmlns:xsd=\"" +
             std::string(xml::kXmlSchemaNs) + "\" xmlns:xsi=\"" +
             std::string(xml::kXmlSchemaInstanceNs) + "\" xmlns:enc=\"" + std::string(kSoapEncNs) +
             "\"><env:Body><ns1:requestTimbrarCFDIResponse><return " +
             "xsi:type=\"enc:Struct\"><xml xsi:type=\"xsd:string\">" +
             util::EncodeBase64(stamped_xml) +
             "</xml></return></ns1:requestTimbrarCFDIResponse></env:Body></env:Envelope>";
  return r;
}

// Adds the stamp to the Comprobante, in its Complemento (made before any
// Addenda when missing); returns its UUID.
std::string Timbrar(const xml::Element& comprobante, const util::Clock& reloj) {
  const std::string ns = comprobante.NamespaceUri();
  const std::string prefix = comprobante.Prefix();
  const std::string tag = prefix.empty() ? "Complemento" : prefix + ":Complemento";
  xml::Element complemento = comprobante.FirstChild("Complemento", ns);
  if (!complemento) {
    xml::Element addenda = comprobante.FirstChild("Addenda", ns);
    complemento = addenda ? comprobante.InsertChildBefore(addenda, tag, ns)
                          : comprobante.AppendChild(tag, ns);
  }
  xml::Element tfd = complemento.AppendChild("tfd:TimbreFiscalDigital", cfdi::timbre::kNamespace);
  bool xsi_in_scope = false;
  for (const xml::NamespaceDecl& d : comprobante.NamespaceDeclarations()) {
    if (d.prefix == "xsi" && d.uri == xml::kXmlSchemaInstanceNs) xsi_in_scope = true;
  }
  if (!xsi_in_scope) tfd.DeclareNamespace("xsi", xml::kXmlSchemaInstanceNs);
  tfd.SetAttribute("xsi:schemaLocation",
                   std::string(cfdi::timbre::kNamespace) + " " + std::string(kTimbreXsd));
  cfdi::timbre::IXMLTimbreFiscalDigital timbre(tfd);
  tfd.SetAttribute("Version", "1.1");
  const std::string uuid = NuevoUuid();
  timbre.Set_UUID(uuid);
  timbre.Set_FechaTimbrado(reloj.Now().Iso());
  timbre.Set_RfcProvCertif(kRfcProvCertif);
  timbre.Set_SelloCFD(comprobante.GetAttribute("Sello"));
  timbre.Set_NoCertificadoSAT(kNoCertificadoSat);
  timbre.Set_SelloSAT(util::EncodeBase64(kSelloSatFicticio));
  return uuid;
}

// Spoils a stamped document with an addition (the modes from `addenda` on);
// false for the other modes.
bool Estropear(tools::ModoFalla falla, const xml::Element& raiz, const xml::Element& tfd,
               const std::string& uuid_anterior, const std::string& uuid_ajeno) {
  const std::string fecha = raiz.GetAttribute("Fecha");
  switch (falla) {
    case tools::ModoFalla::addenda: {
      const std::string prefijo = raiz.Prefix().empty() ? "" : raiz.Prefix() + ":";
      xml::Element addenda = raiz.AppendChild(prefijo + "Addenda", raiz.NamespaceUri());
      xml::Element script = addenda.AppendChild("script");
      script.SetText("alert('x');" + std::string(1024 * 1024, ' '));
      return true;
    }
    case tools::ModoFalla::atributo_extra:
      raiz.SetAttribute("Extra", "1");
      return true;
    case tools::ModoFalla::doble_timbre: {
      xml::Element otro =
          tfd.Parent().AppendChild("tfd:TimbreFiscalDigital", cfdi::timbre::kNamespace);
      for (const xml::Attribute& a : tfd.Attributes()) otro.SetAttribute(a.name, a.value);
      otro.SetAttribute("UUID", NuevoUuid());
      return true;
    }
    case tools::ModoFalla::timbre_atributo:
      tfd.SetAttribute("Nonce", "42");
      return true;
    case tools::ModoFalla::fecha_futura:
      tfd.SetAttribute("FechaTimbrado", "2099-01-01T00:00:00");
      return true;
    case tools::ModoFalla::fecha_pasada:
      tfd.SetAttribute("FechaTimbrado", "2001-01-01T00:00:00");
      return true;
    case tools::ModoFalla::fecha_73h:
      tfd.SetAttribute("FechaTimbrado", MasHoras(fecha, 73));
      return true;
    case tools::ModoFalla::uuid_minusculas:
      if (uuid_anterior.empty()) return false;
      tfd.SetAttribute("UUID", util::ToLowerAscii(uuid_anterior));
      return true;
    case tools::ModoFalla::uuid_ajeno:
      if (uuid_ajeno.empty()) return false;
      tfd.SetAttribute("UUID", util::ToLowerAscii(uuid_ajeno));
      return true;
    default:
      return false;
  }
}

}  // namespace

bool LeerFalla(std::string_view nombre, tools::ModoFalla* falla) {
  static const std::pair<std::string_view, tools::ModoFalla> kModos[] = {
      {"otro-documento", tools::ModoFalla::otro_documento},
      {"total-alterado", tools::ModoFalla::total_alterado},
      {"sin-timbre", tools::ModoFalla::sin_timbre},
      {"no-xml", tools::ModoFalla::no_xml},
      {"colgar", tools::ModoFalla::colgar},
      {"colgar-307", tools::ModoFalla::colgar_307},
      {"http500", tools::ModoFalla::http500},
      {"receptor", tools::ModoFalla::receptor},
      {"servidor-soap11", tools::ModoFalla::servidor_soap11},
      {"http503", tools::ModoFalla::http503},
      {"emisor", tools::ModoFalla::emisor},
      {"addenda", tools::ModoFalla::addenda},
      {"atributo-extra", tools::ModoFalla::atributo_extra},
      {"doble-timbre", tools::ModoFalla::doble_timbre},
      {"timbre-atributo", tools::ModoFalla::timbre_atributo},
      {"fecha-futura", tools::ModoFalla::fecha_futura},
      {"fecha-pasada", tools::ModoFalla::fecha_pasada},
      {"fecha-73h", tools::ModoFalla::fecha_73h},
      {"uuid-minusculas", tools::ModoFalla::uuid_minusculas},
      {"uuid-ajeno", tools::ModoFalla::uuid_ajeno},
  };
  for (const auto& [n, f] : kModos) {
    if (n == nombre) {
      *falla = f;
      return true;
    }
  }
  return false;
}

namespace {
constexpr std::string_view kLineaCancelacion = "cancelacion\t";
}  // namespace

MemoriaTimbres::MemoriaTimbres(std::filesystem::path archivo) : archivo_(std::move(archivo)) {
  std::ifstream in(archivo_);
  std::string linea;
  while (std::getline(in, linea)) {
    if (util::StartsWith(linea, kLineaCancelacion)) {
      // cancelacion, UUID, estatus, desenlace, vista
      std::vector<std::string> campos;
      size_t desde = 0;
      for (size_t tab; (tab = linea.find('\t', desde)) != std::string::npos; desde = tab + 1) {
        campos.push_back(linea.substr(desde, tab - desde));
      }
      campos.push_back(linea.substr(desde));
      if (campos.size() == 5) cancelaciones_[campos[1]] = {campos[2], campos[3], campos[4] == "1"};
      continue;
    }
    const size_t tab = linea.find('\t');
    if (tab == std::string::npos) continue;
    const std::vector<uint8_t> bytes = util::Base64ToBytes(linea.substr(tab + 1));
    const std::string& timbrado = timbrados_[linea.substr(0, tab)] =
        std::string(bytes.begin(), bytes.end());
    Indexar(timbrado);
  }
}

void MemoriaTimbres::Indexar(const std::string& timbrado) {
  xml::Document doc;
  if (!doc.LoadXml(timbrado) || !doc.Root()) return;
  const xml::Element raiz = doc.Root();
  const xml::Element tfd = raiz.FirstChild("Complemento", raiz.NamespaceUri())
                               .FirstChild("TimbreFiscalDigital", cfdi::timbre::kNamespace);
  if (tfd)
    sello_de_uuid_[util::ToUpperAscii(tfd.GetAttribute("UUID"))] = raiz.GetAttribute("Sello");
}

const std::string* MemoriaTimbres::Buscar(const std::string& sello) const {
  auto it = timbrados_.find(sello);
  return it == timbrados_.end() ? nullptr : &it->second;
}

std::string MemoriaTimbres::UuidAjeno(const std::string& sello) const {
  for (const auto& [uuid, de] : sello_de_uuid_) {
    if (de != sello) return uuid;
  }
  return {};
}

const std::string* MemoriaTimbres::BuscarUuid(const std::string& uuid) const {
  auto it = sello_de_uuid_.find(util::ToUpperAscii(uuid));
  return it == sello_de_uuid_.end() ? nullptr : Buscar(it->second);
}

void MemoriaTimbres::Recordar(const std::string& sello, const std::string& timbrado) {
  timbrados_[sello] = timbrado;
  Indexar(timbrado);
  if (archivo_.empty()) return;
  std::ofstream out(archivo_, std::ios::app | std::ios::binary);
  out << sello << '\t' << util::EncodeBase64(timbrado) << '\n';
}

const CancelacionSimulada* MemoriaTimbres::Cancelacion(const std::string& uuid) const {
  auto it = cancelaciones_.find(util::ToUpperAscii(uuid));
  return it == cancelaciones_.end() ? nullptr : &it->second;
}

void MemoriaTimbres::GuardarCancelacion(const std::string& uuid, const CancelacionSimulada& c) {
  cancelaciones_[util::ToUpperAscii(uuid)] = c;
  if (archivo_.empty()) return;
  std::ofstream out(archivo_, std::ios::app | std::ios::binary);
  out << kLineaCancelacion << util::ToUpperAscii(uuid) << '\t' << c.estatus << '\t' << c.desenlace
      << '\t' << (c.vista ? "1" : "0") << '\n';
}

RespuestaSoap FallaSoap12(std::string_view code, std::string_view message) {
  return Falla(code, message);
}

std::string NuevoUuid() {
  std::random_device device;
  std::array<uint8_t, 16> b{};
  for (size_t i = 0; i < b.size(); i += 4) {
    uint32_t v = device();
    for (size_t k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 0x0F];
  }
  return out;
}

RespuestaSoap AtenderTimbrado(std::string_view peticion, const CuentaPac& cuenta,
                              const util::Clock& reloj, MemoriaTimbres& memoria,
                              tools::ModoFalla falla) {
  if (falla == tools::ModoFalla::http500) {
    return RespuestaSoap{500, "<html><body><h1>500 Internal Server Error</h1></body></html>"};
  }
  try {
    xml::Document soap;
    if (!soap.LoadXml(peticion) || !soap.Root()) {
      return Falla(kFallaSolicitud, "La solicitud no es XML.");
    }
    xml::Element body = soap.Root().FirstChild("Body", kSoapEnvNs);
    xml::Element request = body ? body.FirstChild("requestTimbrarCFDI") : xml::Element();
    xml::Element param = request ? request.FirstChild("param0") : xml::Element();
    if (!param || !param.FirstChild("text2CFDI")) {
      return Falla(kFallaSolicitud, "La solicitud no es un requestTimbrarCFDI de SOAP 1.2.");
    }
    auto value = [&](std::string_view name) {
      xml::Element e = param.FirstChild(name);
      return e ? e.Text() : std::string();
    };
    if (value("UserID") != cuenta.usuario || value("UserPass") != cuenta.clave) {
      return Falla(kFallaCredenciales, "El usuario o la contraseña no son válidos.");
    }

    const std::vector<uint8_t> bytes = util::Base64ToBytes(value("text2CFDI"));
    xml::Document cfdi_doc;
    if (bytes.empty() || !cfdi_doc.LoadXml(std::string_view(
                             reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      return Falla(kFallaXml, "XML mal formado.");
    }
    xml::Element comprobante = cfdi_doc.Root();
    if (!comprobante || comprobante.LocalName() != "Comprobante" ||
        (comprobante.NamespaceUri() != kCfdi40Ns && comprobante.NamespaceUri() != kCfdi33Ns)) {
      return Falla(kFallaXml, "XML mal formado: el documento no es un Comprobante CFDI.");
    }
    const std::string sello = comprobante.GetAttribute("Sello");
    if (sello.empty()) {
      return Falla(kFallaSello, "Sello mal formado o inválido.");
    }
    const std::string* previo = memoria.Buscar(sello);
    if (previo == nullptr) {
      xml::Element complemento = comprobante.FirstChild("Complemento", comprobante.NamespaceUri());
      if (complemento && complemento.FirstChild("TimbreFiscalDigital", cfdi::timbre::kNamespace)) {
        return Falla(kFallaTimbrePrevio, "El CFDI contiene un timbre previo.");
      }
    }
    if (falla == tools::ModoFalla::colgar) return RespuestaSoap{0, ""};
    if (falla == tools::ModoFalla::emisor && previo == nullptr) {
      return FallaConSubcodigo("env:Sender", kFallaXml, "XML mal formado.");
    }
    std::string timbrado;
    const std::string uuid_anterior = memoria.UltimoUuid();
    const std::string uuid_ajeno = memoria.UuidAjeno(sello);
    if (previo != nullptr) {
      timbrado = *previo;
    } else {
      memoria.RecordarUuid(Timbrar(comprobante, reloj));
      timbrado = cfdi_doc.Xml();
      memoria.Recordar(sello, timbrado);
      switch (falla) {
        case tools::ModoFalla::colgar_307:
          return RespuestaSoap{0, ""};  // answer lost
        case tools::ModoFalla::receptor:
          return Falla("env:Receiver", "Error interno del servidor de timbrado.");
        case tools::ModoFalla::servidor_soap11:
          return FallaSoap11("s:Server", "Error interno del servidor de timbrado.");
        case tools::ModoFalla::http503: {
          RespuestaSoap r = Falla("ServicioNoDisponible", "Servicio no disponible.");
          r.estado = 503;
          return r;
        }
        default:
          break;
      }
    }
    // The answer, spoilt as the fault mode says (repeats too).
    std::string respuesta = timbrado;
    xml::Document doc;
    doc.LoadXml(timbrado);
    xml::Element raiz = doc.Root();
    switch (falla) {
      case tools::ModoFalla::otro_documento: {
        raiz.SetAttribute("Sello", util::EncodeBase64("otro documento"));
        raiz.FirstChild("Complemento", raiz.NamespaceUri())
            .FirstChild("TimbreFiscalDigital", cfdi::timbre::kNamespace)
            .SetAttribute("SelloCFD", util::EncodeBase64("otro documento"));
        respuesta = doc.Xml();
        break;
      }
      case tools::ModoFalla::total_alterado:
        raiz.SetAttribute("Total", raiz.GetAttribute("Total") + "1");
        respuesta = doc.Xml();
        break;
      case tools::ModoFalla::sin_timbre: {
        xml::Document original;
        original.LoadXml(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        respuesta = original.Xml();
        break;
      }
      case tools::ModoFalla::no_xml:
        respuesta = "esto no es XML";
        break;
      default:
        if (xml::Element tfd = raiz.FirstChild("Complemento", raiz.NamespaceUri())
                                   .FirstChild("TimbreFiscalDigital", cfdi::timbre::kNamespace)) {
          if (Estropear(falla, raiz, tfd, uuid_anterior, uuid_ajeno)) respuesta = doc.Xml();
        }
        break;
    }
    return previo != nullptr ? TimbrePrevio(respuesta)
                             : Timbrado(request.NamespaceUri(), respuesta);
  } catch (const std::exception&) {
    return Falla(kFallaXml, "XML mal formado.");
  }
}

}  // namespace zorbel::tools
