// zorbel-admin qr TEXTO SALIDA.png | qr --cfdi ARCHIVO.xml SALIDA.png: paints
// a QR code as a PNG at 4 pixels a module with a quiet zone of 4 modules.
// With --cfdi, the code is the SAT verification code of a stamped document,
// with the text and error correction level of the printed invoice; the text
// is printed.
#include <ostream>
#include <string>

#include "admin/comandos.h"
#include "admin/entrada_xml.h"
#include "admin/version_cfdi.h"
#include "cfdi/cfd.h"
#include "printing/cfdqrcode.h"
#include "printing/qrcode.h"
#include "printing/raster.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

constexpr int kPixelesPorModulo = 4;
constexpr int kZonaSilenciosa = 4;  // modules of white around the symbol

// Encodes `qr` and writes it to `salida`; prints the version and level.
int Pintar(printing::TQRCode& qr, const std::string& salida, Contexto& ctx) {
  std::string err;
  if (!qr.Encode(&err)) {
    ctx.err << "zorbel-admin qr: " << err << '\n';
    return 1;
  }
  const int lado = qr.matrix()->getMaxX() + 2 * kZonaSilenciosa;
  qr.moduleWidth = kPixelesPorModulo;
  qr.marginPixels = kZonaSilenciosa * kPixelesPorModulo;
  qr.offsetX = qr.offsetY = 0;
  qr.Width = qr.Height = lado * kPixelesPorModulo;
  printing::Raster imagen(qr.Width, qr.Height);
  if (!qr.paintBarcode(&imagen, &err) || !imagen.WritePng(util::RutaDeUtf8(salida), &err)) {
    ctx.err << "zorbel-admin qr: " << err << '\n';
    return 1;
  }
  ctx.out << "version: " << qr.selectedVersion() << '\n'
          << "nivel: " << printing::LevelName(qr.correctionLevel) << '\n'
          << "archivo: " << salida << '\n';
  return 0;
}

int DesdeCfdi(const std::string& archivo, const std::string& salida, Contexto& ctx) {
  std::string error;
  if (!LeerXmlUtf8(archivo, &error)) {
    ctx.err << "zorbel-admin qr: " << error << '\n';
    return 1;
  }
  cfdi::TCFD cfd(cfdi::kCfdi40);
  if (!cfd.LoadFile(util::RutaDeUtf8(archivo))) {
    ctx.err << "zorbel-admin qr: no se pudo leer el CFDI " << archivo << ": " << cfd.LastError()
            << '\n';
    return 1;
  }
  if (VersionCfdiConocida(cfd.Root().Element()).empty()) {
    ctx.err << VersionDesconocida("qr", archivo, cfd.Root().Element());
    return 1;
  }
  printing::DatosQR d = printing::LeeDatosQR(cfd);
  if (!d.cfdi) {
    ctx.err << "zorbel-admin qr: el documento no es un CFDI timbrado (3.0 a 4.0 con "
               "TimbreFiscalDigital): "
            << archivo << '\n';
    return 1;
  }
  const std::string host = printing::HostVerificacion(ctx.settings);
  const std::string texto =
      printing::TextoQRCFDI(printing::DireccionVerificacionCFDI(host), d.uuid, d.rfc_emisor,
                            d.id_receptor, d.total, d.cola_sello);
  printing::TQRCode qr;
  const printing::TCodigoDeBarras factura;  // the settings of the printed invoice
  qr.correctionLevel = factura.QRCFDI.correctionLevel;
  qr.autoKanji = factura.QRCFDI.autoKanji;
  qr.set_code(util::Utf8ToCp1252(texto));
  ctx.out << "texto: " << texto << '\n';
  if (d.carta_porte) {
    ctx.out << "texto_carta_porte: "
            << printing::TextoQRCartaPorte(printing::DireccionVerificacionCartaPorte(host),
                                           d.id_ccp, d.fecha_origen, d.fecha_timbrado)
            << '\n';
  }
  return Pintar(qr, salida, ctx);
}

}  // namespace

int CmdQr(const Args& args, Contexto& ctx) {
  if (args.size() == 3 && args[0] == "--cfdi") return DesdeCfdi(args[1], args[2], ctx);
  if (args.size() != 2 || args[0] == "--cfdi") {
    ctx.err << "uso: zorbel-admin qr TEXTO SALIDA.png | qr --cfdi ARCHIVO.xml SALIDA.png\n";
    return 2;
  }
  printing::TQRCode qr;
  qr.autoKanji = false;  // the text becomes Windows-1252: single-byte characters
  qr.set_code(util::Utf8ToCp1252(args[0]));
  return Pintar(qr, args[1], ctx);
}

}  // namespace zorbel::admin
