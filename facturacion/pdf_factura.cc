/*
 * Renders the printed invoice for a run's stamped XML. It picks the CFDI version code from the
 * run's constants and deletes the sealed pre-stamp file once the stamped XML exists. It then loads
 * the XML and has the print engine write the PDF beside it, using the series template from
 * PlantillaSerie. Exceptions from loading or rendering, and a load failure, become a reason. That
 * reason is turned into a message with a ready `zorbel-admin pdf` command, shown through `prompt`,
 * and returned as a failure. EtapasBD::GenerarPDF passes its own database, settings and prompt in.
 */
#include "facturacion/pdf_factura.h"

#include <exception>

#include "cfdi/cfd.h"
#include "facturacion/etapas_bd.h"
#include "facturacion/facturador.h"
#include "printing/cfdpdf.h"
#include "printing/cfdqrcode.h"
#include "printing/disenos.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace fs = std::filesystem;

fs::path PlantillaSerie(const RunState& e) {
  // The replacements run in order and only match lowercase text. For example, "Factura2.rav"
  // becomes "Factura3.rav", while "Otra2.RAV" is left as it is; RutaDiseno then gives the layout
  // name the tests expect.
  std::string nombre = util::ReplaceText(e.folio.NomArchivoRave, "2.rav", "3.rav");
  nombre = util::ReplaceText(nombre, "V32", "V33");
  return printing::RutaDiseno(util::RutaDeUtf8(e.constantes.CarpetaPrograma) /
                              util::RutaDeUtf8(nombre));
}

namespace {

std::string Comillas(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

Resultado GenerarPDFFactura(Corrida& c, db::Database& bd, const util::Settings& ajustes,
                            Prompt& prompt) {
  RunState& e = c.estado;
  // A name of only spaces counts as none. The default Resultado returned here is ok with an empty
  // message.
  if (util::Trim(e.emision.NombreXML).empty()) {
    prompt.Mostrar("No está seleccionado ningún Archivo XML");
    return {};
  }
  const fs::path carpeta = util::RutaDeUtf8(e.folio.RutaFacturas);
  const fs::path xml = carpeta / util::RutaDeUtf8(e.emision.NombreXML + ".xml");
  const fs::path pdf = carpeta / util::RutaDeUtf8(e.emision.NombreXML + ".pdf");
  uint8_t codigo;
  if (e.constantes.Version == "4.0") {
    codigo = cfdi::kCfdi40;
  } else if (e.constantes.Version == "3.3") {
    codigo = cfdi::kCfdi33;
  } else {
    // An unknown version makes nothing and still reports ok.
    return {};
  }
  // The sealed file before stamping is no longer needed once the stamped
  // one stands.
  std::error_code ec;
  const fs::path sellado = util::RutaDeUtf8(e.emision.RutaXMLSellado);
  // The sealed file is removed only when it differs from the stamped path and both are regular
  // files, so the stamped XML itself is never deleted. Errors land in `ec` and never stop the PDF.
  if (!sellado.empty() && sellado != xml && fs::is_regular_file(xml, ec) &&
      fs::is_regular_file(sellado, ec)) {
    fs::remove(sellado, ec);
  }

  std::string motivo;
  try {
    cfdi::TCFD cfd(codigo);
    if (!cfd.LoadFile(xml)) {
      motivo = "no se pudo leer el XML timbrado " + util::Utf8DeRuta(xml) + ": " + cfd.LastError();
    } else if (cfd.VersionCode() >= cfdi::kCfdi30 && cfd.VersionCode() <= cfdi::kCfdi40) {
      printing::TPDFEngine engine;
      // The engine keeps a raw pointer to `bd`, which lives past CrearPDF because it is the
      // caller's.
      engine.cnnAdministrativo = &bd;
      engine.HostQR = printing::HostVerificacion(ajustes);
      engine.VersionCFDI = e.constantes.Version;
      const fs::path programa = util::RutaDeUtf8(e.constantes.CarpetaPrograma);
      engine.CrearPDF(cfd, pdf, PlantillaSerie(e), programa, printing::kDestinoArchivo,
                      programa / util::RutaDeUtf8(e.folio.NomCedula), e.factura.IDFactura, 1,
                      e.factura.FechaFactura);
    }
  } catch (const std::exception& ex) {
    motivo = ex.what();
  }
  if (motivo.empty()) return {};
  const Nombrado d = Documento(e);
  // The paths are quoted so that names with spaces survive the shell. The test traces this for
  // invoice "A7" as "No se generó el PDF de la factura A7: … La factura quedó timbrada y guardada;
  // …".
  std::string mensaje = "No se generó el PDF " + d.de + " " + e.factura.Folio + ": " + motivo +
                        ". " + d.nombre + " quedó timbrad" + d.o + " y guardad" + d.o +
                        "; el PDF se puede generar de nuevo con: zorbel-admin pdf " +
                        Comillas(util::Utf8DeRuta(xml)) + " " + Comillas(util::Utf8DeRuta(pdf)) +
                        " --plantilla " + Comillas(util::Utf8DeRuta(PlantillaSerie(e)));
  // `--factura` is added only for a positive record id, so a zero id leaves it out.
  if (e.factura.IDFactura > 0) mensaje += " --factura " + std::to_string(e.factura.IDFactura);
  mensaje += ". ";
  SinPerderDicho(mensaje, [&] { prompt.Mostrar(mensaje); });
  return {0, mensaje};
}

Resultado EtapasBD::GenerarPDF(Corrida& c) {
  return GenerarPDFFactura(c, bd_, ajustes_, prompt_);
}

}  // namespace zorbel::facturacion
