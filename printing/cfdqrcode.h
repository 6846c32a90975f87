#pragma once
// The SAT verification codes of the printed invoice: the CFDI verification
// text (and, for a Carta Porte 3.0 or 3.1 complement, the Carta Porte one),
// built from values of the stamped document and painted as QR symbols.
//
// Texts in and out are UTF-8; the symbols carry them as Windows-1252, one
// byte a character, without an ECI header, in numeric, alphanumeric and
// byte segments (never Kanji). Both codes are painted at error correction
// level M, the least that the SAT's published standard for the verification
// code asks for.

#include <string>
#include <string_view>
#include <utility>

#include "printing/qrcode.h"
#include "printing/raster.h"

namespace zorbel::cfdi {
class TCFD;
}
namespace zorbel::util {
class Settings;
}

namespace zorbel::printing {

// Scheme and host of the SAT's CFDI verification pages, the default of the
// setting "qr.url_verificacion".
inline constexpr std::string_view kHostVerificacionSat =
    "https://verificacfdi.facturaelectronica.sat.gob.mx";

// The host in force: the setting, else kHostVerificacionSat; a trailing "/"
// is dropped.
std::string HostVerificacion(const util::Settings& settings);
// The CFDI verification page, ending with the "?" that opens its query.
std::string DireccionVerificacionCFDI(std::string_view host);
// The Carta Porte verification page, without "?".
std::string DireccionVerificacionCartaPorte(std::string_view host);

// The receiver's tax id of the code: `num_reg_id_trib` as given when it is
// not blank once trimmed (a foreign receiver), else `rfc`.
std::string IdReceptorQR(std::string_view rfc, std::string_view num_reg_id_trib);
// The last eight characters of the seal (the whole seal when shorter).
std::string ColaSelloQR(std::string_view sello_cfd);
// The total as "%17.6f" with every blank turned into "0" (1160.5 gives
// "0000001160.500000"). A text that is not a number (point as decimal
// separator) counts as 0; a number of more than ten integer digits gives a
// longer text.
std::string TotalQR(std::string_view total);

// address + "id=" UUID "&re=" issuer RFC "&rr=" receiver id "&tt=" total
// (formatted by TotalQR) "&fe=" seal tail. An "&" inside the two RFC values
// is written "&amp;" (else the verification page would read what follows as
// its next parameter); nothing else is escaped.
std::string TextoQRCFDI(std::string_view address, std::string_view uuid,
                        std::string_view rfc_emisor, std::string_view id_receptor,
                        std::string_view total, std::string_view cola_sello);
// address "?IdCCP=" id "&FechaOrig=" origin date "&FechaTimb=" stamping date.
std::string TextoQRCartaPorte(std::string_view address, std::string_view id_ccp,
                              std::string_view fecha_origen, std::string_view fecha_timbrado);

// The values of a stamped document that the codes carry.
struct DatosQR {
  // The document is CFDI 3.0, 3.2, 3.3 or 4.0 and carries the stamp.
  bool cfdi = false;
  std::string uuid;
  std::string rfc_emisor;
  std::string id_receptor;  // by IdReceptorQR
  std::string total;        // as written in the document
  std::string cola_sello;   // by ColaSelloQR
  // The document carries the stamp and a Carta Porte 3.0 or 3.1 complement
  // (the last one when there are several).
  bool carta_porte = false;
  std::string id_ccp;
  std::string fecha_origen;  // of the last location whose TipoUbicacion is "Origen"
  std::string fecha_timbrado;
};

// Reads the values from a loaded document: the stamp as TCFD::LeerTimbre
// reads it, a Carta Porte through the
// CartaPorte30() or CartaPorte31() holder, the rest from the Comprobante.
// Missing attributes read empty; the document itself is not changed. A
// stamp or Carta Porte that its binding refuses counts as absent.
DatosQR LeeDatosQR(const cfdi::TCFD& cfd);

// The two symbols of the printed invoice and their 200 x 200 images: each
// call replaces the text and the image of its pair. An image is made when
// its symbol is painted (empty until then), so the one a document does not
// carry costs nothing, and a printed image may be moved out (TomaImagen).
class TCodigoDeBarras {
 public:
  TCodigoDeBarras();

  static constexpr int kLado = 200;  // pixels a side
  Raster BitmapCFDI{0, 0};
  TQRCode QRCFDI;
  Raster BitmapCartaPorte{0, 0};
  TQRCode QRCartaPorte;

  // The image, moved out and left empty: the next Genera... paints a new one.
  static Raster TomaImagen(Raster& imagen) { return std::exchange(imagen, Raster(0, 0)); }

  // Builds the CFDI verification text (TextoQRCFDI), stores it in
  // QRCFDI.code and paints the symbol edge to edge over BitmapCFDI. False
  // with `*err` when the text fits no symbol (BitmapCFDI is then blank).
  bool GeneraQRCFDI(std::string_view address, std::string_view uuid, std::string_view rfc_emisor,
                    std::string_view id_receptor, std::string_view total,
                    std::string_view cola_sello, std::string* err = nullptr);
  // The same for the Carta Porte text, QRCartaPorte and BitmapCartaPorte.
  bool GeneraQRCartaPorte(std::string_view address, std::string_view id_ccp,
                          std::string_view fecha_origen, std::string_view fecha_timbrado,
                          std::string* err = nullptr);
};

// This thread's instance, made on first use.
TCodigoDeBarras& CodigoDeBarras();

}  // namespace zorbel::printing
