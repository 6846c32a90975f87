#include "printing/cfdqrcode.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cfdi/cfd.h"
#include "cfdi/xml.h"
#include "util/settings.h"
#include "util/strings.h"

namespace zorbel::printing {

namespace {

std::string EscapaAmpersand(std::string_view rfc) {
  return util::ReplaceText(rfc, "&", "&amp;");
}

// An attribute written with a capital (CFDI 3.3 and 4.0) or, in the older
// documents, in lower case.
std::string Atributo(const cfdi::xml::Element& e, std::string_view nombre,
                     std::string_view nombre_anterior) {
  if (!e) return {};
  if (e.HasAttribute(nombre) || !e.HasAttribute(nombre_anterior)) return e.GetAttribute(nombre);
  return e.GetAttribute(nombre_anterior);
}

bool EsCartaPorte3x(const cfdi::xml::Element& e) {
  std::string nombre = e.QualifiedName();
  std::string ns = e.NamespaceUri();
  return nombre.find("cartaporte30") != std::string::npos ||
         nombre.find("cartaporte31") != std::string::npos ||
         ns == "http://www.sat.gob.mx/CartaPorte30" || ns == "http://www.sat.gob.mx/CartaPorte31";
}

bool Pinta(TQRCode& qr, Raster& bitmap, std::string_view texto, std::string* err) {
  qr.set_code(util::Utf8ToCp1252(texto));
  return qr.paintBarcodeAutoSize(&bitmap, err);
}

}  // namespace

std::string HostVerificacion(const util::Settings& settings) {
  std::string host = util::Trim(
      settings.Get(util::setting::kQrUrlVerificacion, std::string(kHostVerificacionSat)));
  if (host.empty()) host = kHostVerificacionSat;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

std::string DireccionVerificacionCFDI(std::string_view host) {
  return std::string(host) + "/default.aspx?";
}

std::string DireccionVerificacionCartaPorte(std::string_view host) {
  return std::string(host) + "/verificaccp/default.aspx";
}

std::string IdReceptorQR(std::string_view rfc, std::string_view num_reg_id_trib) {
  return util::Trim(num_reg_id_trib).empty() ? std::string(rfc) : std::string(num_reg_id_trib);
}

std::string ColaSelloQR(std::string_view sello_cfd) {
  size_t length = util::Utf8Length(sello_cfd);
  if (length <= 8) return std::string(sello_cfd);
  return std::string(sello_cfd.substr(util::Utf8Left(sello_cfd, length - 8).size()));
}

std::string TotalQR(std::string_view total) {
  std::string t = util::Trim(total);
  std::string_view digits = t;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                   std::chars_format::fixed | std::chars_format::scientific);
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value) ||
      digits.empty()) {
    value = 0;
  }
  int n = std::snprintf(nullptr, 0, "%17.6f", value);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%17.6f", value);
  out.resize(static_cast<size_t>(n));
  for (char& c : out) {
    if (c == ' ') c = '0';
  }
  return out;
}

std::string TextoQRCFDI(std::string_view address, std::string_view uuid,
                        std::string_view rfc_emisor, std::string_view id_receptor,
                        std::string_view total, std::string_view cola_sello) {
  std::string s(address);
  s += "id=";
  s += uuid;
  s += "&re=";
  s += EscapaAmpersand(rfc_emisor);
  s += "&rr=";
  s += EscapaAmpersand(id_receptor);
  s += "&tt=";
  s += TotalQR(total);
  s += "&fe=";
  s += cola_sello;
  return s;
}

std::string TextoQRCartaPorte(std::string_view address, std::string_view id_ccp,
                              std::string_view fecha_origen, std::string_view fecha_timbrado) {
  std::string s(address);
  s += "?IdCCP=";
  s += id_ccp;
  s += "&FechaOrig=";
  s += fecha_origen;
  s += "&FechaTimb=";
  s += fecha_timbrado;
  return s;
}

DatosQR LeeDatosQR(const cfdi::TCFD& cfd) {
  DatosQR d;
  const cfdi::xml::Element raiz = cfd.Root().Element();
  if (!raiz) return d;
  const cfdi::xml::Element complemento = raiz.FirstChild("Complemento", raiz.NamespaceUri());
  const cfdi::xml::Element timbre =
      complemento ? complemento.FirstChild("TimbreFiscalDigital") : cfdi::xml::Element();
  if (!timbre) return d;

  const uint8_t version = cfd.VersionCode();
  if (version >= cfdi::kCfdi30 && version <= cfdi::kCfdi40) {
    d.cfdi = true;
    const cfdi::xml::Element emisor = raiz.FirstChild("Emisor", raiz.NamespaceUri());
    const cfdi::xml::Element receptor = raiz.FirstChild("Receptor", raiz.NamespaceUri());
    d.uuid = timbre.GetAttribute("UUID");
    d.rfc_emisor = Atributo(emisor, "Rfc", "rfc");
    d.id_receptor = IdReceptorQR(Atributo(receptor, "Rfc", "rfc"),
                                 receptor ? receptor.GetAttribute("NumRegIdTrib") : "");
    d.total = Atributo(raiz, "Total", "total");
    d.cola_sello = ColaSelloQR(Atributo(timbre, "SelloCFD", "selloCFD"));
  }

  for (const cfdi::xml::Element& hijo : complemento.Children()) {
    if (!EsCartaPorte3x(hijo)) continue;
    d.carta_porte = true;
    d.id_ccp = hijo.GetAttribute("IdCCP");
    d.fecha_origen.clear();
    const cfdi::xml::Element ubicaciones = hijo.FirstChild("Ubicaciones", hijo.NamespaceUri());
    if (ubicaciones) {
      for (const cfdi::xml::Element& u : ubicaciones.Children()) {
        if (u.GetAttribute("TipoUbicacion") == "Origen") {
          d.fecha_origen = u.GetAttribute("FechaHoraSalidaLlegada");
        }
      }
    }
    d.fecha_timbrado = timbre.GetAttribute("FechaTimbrado");
  }
  return d;
}

TCodigoDeBarras::TCodigoDeBarras() {
  for (TQRCode* qr : {&QRCFDI, &QRCartaPorte}) {
    qr->marginPixels = 0;
    qr->correctionLevel = TQRCodeECLevel::LEVEL_M;
    // Numeric, alphanumeric and byte segments only: the text is Windows-1252.
    qr->autoKanji = false;
  }
}

bool TCodigoDeBarras::GeneraQRCFDI(std::string_view address, std::string_view uuid,
                                   std::string_view rfc_emisor, std::string_view id_receptor,
                                   std::string_view total, std::string_view cola_sello,
                                   std::string* err) {
  return Pinta(QRCFDI, BitmapCFDI,
               TextoQRCFDI(address, uuid, rfc_emisor, id_receptor, total, cola_sello), err);
}

bool TCodigoDeBarras::GeneraQRCartaPorte(std::string_view address, std::string_view id_ccp,
                                         std::string_view fecha_origen,
                                         std::string_view fecha_timbrado, std::string* err) {
  return Pinta(QRCartaPorte, BitmapCartaPorte,
               TextoQRCartaPorte(address, id_ccp, fecha_origen, fecha_timbrado), err);
}

TCodigoDeBarras& CodigoDeBarras() {
  static TCodigoDeBarras instance;
  return instance;
}

}  // namespace zorbel::printing
