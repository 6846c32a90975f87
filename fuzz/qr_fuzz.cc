// The QR encoder of the printed invoice: any text at any correction level,
// each way of segmenting it, painted as the invoice paints it. The first
// byte chooses level (bits 0-1), segmentation (bits 2-4) and whether Kanji
// may be used (bit 5); the rest is the text. A successful encoding must give
// a symbol; a failed one must say why and leave no symbol. Also the total's
// field of the verification text, from the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "printing/cfdqrcode.h"
#include "printing/qrcode.h"
#include "printing/raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::printing;
  if (size < 1) return 0;
  const uint8_t opciones = data[0];
  const std::string_view texto(reinterpret_cast<const char*>(data + 1), size - 1);

  TQRCode qr;
  qr.correctionLevel = static_cast<TQRCodeECLevel>(opciones & 3);
  qr.encoding = static_cast<TQRCodeEncoding>(((opciones >> 2) & 7) % 5);
  qr.autoKanji = (opciones & 0x20) != 0;
  qr.moduleWidth = 1;
  qr.marginPixels = 4;
  qr.set_code(texto);
  Raster lienzo(200, 200);
  std::string err;
  const bool ok = qr.paintBarcode(&lienzo, &err);
  if (ok != (qr.matrix() != nullptr)) std::abort();
  if (!ok && err.empty()) std::abort();
  if (ok && (qr.selectedVersion() < 1 || qr.selectedVersion() > TQRCode::kMaxAutoVersion)) {
    std::abort();
  }

  (void)TotalQR(texto);
  (void)TextoQRCFDI("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?", texto,
                    texto, IdReceptorQR(texto, texto), texto, ColaSelloQR(texto));
  return 0;
}
