#include "printing/cfdqrcode.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>

#include "cfdi/cfd.h"
#include "cfdi/holders.h"
#include "cfdi/xml.h"
#include "util/locale_numerico.h"
#include "util/por_hilo.h"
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

// A Carta Porte complement of one version: its prefixed name contains
// `nombre` (as the SAT's documents write it), or it is in that version's
// namespace under another prefix.
bool EsCartaPorte(const cfdi::xml::Element& e, std::string_view nombre, std::string_view ns) {
  return e.QualifiedName().find(nombre) != std::string::npos || e.NamespaceUri() == ns;
}

// Loads the complement into its holder and takes the Carta Porte id and the
// date of the last location of type "Origen" (exactly), empty when none.
template <class Holder>
void LeeCartaPorte(Holder& holder, const cfdi::xml::Element& complemento, DatosQR* d) {
  holder.LoadElement(complemento);
  const auto carta_porte = holder.Root();
  d->id_ccp = carta_porte.IdCCP();
  d->fecha_origen.clear();
  for (const auto& ubicacion : carta_porte.Ubicaciones().Items()) {
    if (ubicacion.TipoUbicacion() == "Origen") d->fecha_origen = ubicacion.FechaHoraSalidaLlegada();
  }
}

bool Pinta(TQRCode& qr, Raster& bitmap, std::string_view texto, std::string* err) {
  qr.set_code(util::Utf8ToCp1252(texto));
  bitmap = Raster(TCodigoDeBarras::kLado, TCodigoDeBarras::kLado);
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
  // "%17.6f" with the padding blanks as zeros.
  std::string out = util::FormatoDouble(value, std::chars_format::fixed, 6);
  if (out.size() < 17) out.insert(0, 17 - out.size(), '0');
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
  const cfdi::IXMLComprobante raiz = cfd.Root();
  if (!raiz) return d;
  std::optional<cfdi::DatosTimbre> timbre;
  try {
    timbre = cfd.LeerTimbre();
  } catch (const std::exception&) {
    return d;  // a stamp that is not what its name says: no code
  }
  if (!timbre) return d;

  const uint8_t version = cfd.VersionCode();
  if (version >= cfdi::kCfdi30 && version <= cfdi::kCfdi40) {
    d.cfdi = true;
    // Through FindChild and GetAttribute: reading adds nothing to the document.
    const cfdi::xml::Element emisor = raiz.FindChild("Emisor");
    const cfdi::xml::Element receptor = raiz.FindChild("Receptor");
    d.uuid = timbre->UUID;
    d.rfc_emisor = Atributo(emisor, "Rfc", "rfc");
    d.id_receptor = IdReceptorQR(Atributo(receptor, "Rfc", "rfc"),
                                 receptor ? receptor.GetAttribute("NumRegIdTrib") : "");
    d.total = Atributo(raiz.Element(), "Total", "total");
    // Stamp 1.0's selloCFD when SelloCFD is absent.
    d.cola_sello = ColaSelloQR(timbre->SelloCFD);
  }

  const cfdi::xml::Element complemento = raiz.FindChild("Complemento");
  for (const cfdi::xml::Element& hijo : complemento.Children()) {
    try {
      if (EsCartaPorte(hijo, "cartaporte31", cfdi::cartaporte31::kNamespace)) {
        LeeCartaPorte(cfdi::CartaPorte31(), hijo, &d);
      } else if (EsCartaPorte(hijo, "cartaporte30", cfdi::cartaporte30::kNamespace)) {
        LeeCartaPorte(cfdi::CartaPorte30(), hijo, &d);
      } else {
        continue;
      }
    } catch (const std::exception&) {
      continue;  // named like a Carta Porte but not one
    }
    d.carta_porte = true;
    d.fecha_timbrado = timbre->FechaTimbrado;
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
  // One per thread: documents printed at once each paint their own symbols.
  return util::DelHilo<TCodigoDeBarras>();
}

}  // namespace zorbel::printing
