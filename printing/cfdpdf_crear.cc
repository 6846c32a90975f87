// TPDFEngine::CrearPDF: the copy of the document, the images and codes, the
// parameters, the complements, and the report run.
#include <memory>
#include <optional>

#include "cfdi/cfd.h"
#include "cfdi/comercioexterior20_intf.h"
#include "cfdi/holders.h"
#include "db/consultas_impresion.h"
#include "db/database.h"
#include "printing/cfdpdf.h"
#include "printing/formatos.h"
#include "util/atexto.h"
#include "util/file.h"
#include "util/strings.h"

namespace zorbel::printing {

namespace {

using cfdi::xml::Element;

bool EsArchivo(const std::filesystem::path& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::string TPDFEngine::DecodificarEntidades(std::string_view texto) {
  std::string s(texto);
  s = util::ReplaceText(s, "&amp;", "&");
  s = util::ReplaceText(s, "&quot;", "\"");
  s = util::ReplaceText(s, "&lt;", "<");
  s = util::ReplaceText(s, "&gt;", ">");
  s = util::ReplaceText(s, "&apos;", "'");
  return s;
}

void TPDFEngine::PonerParametro(std::string_view nombre, std::string_view valor) {
  RvReport.SetParam(nombre, DecodificarEntidades(valor));
}

std::string TPDFEngine::NombreFormaPago(const std::string& clave) {
  if (!cnnAdministrativo) return {};
  auto fila = cnnAdministrativo->QueryOne(db::sql::kFormaPagoPorClave, {{"cveformapago", clave}});
  if (!fila || fila->IsNull("idcatformapago")) return {};
  return fila->Text("descripcion");
}

std::optional<db::Row> TPDFEngine::EmpresaEmisora(const cfdi::TCFD& cfd) {
  if (!cnnAdministrativo) return std::nullopt;
  const Element emisor = cfd.Root().Element().FirstChildSameNs("Emisor");
  const std::string rfc = util::ToUpperAscii(util::Trim(emisor ? emisor.GetAttribute("Rfc") : ""));
  if (rfc.empty()) return std::nullopt;
  std::optional<db::Row> empresa = cnnAdministrativo->QueryOne(
      db::sql::kEmpresasPorID, {{"pIDEmpresa", static_cast<int64_t>(IdEmpresa)}});
  if (!empresa || util::ToUpperAscii(util::Trim(empresa->Text("rfcempresa"))) != rfc) {
    return std::nullopt;
  }
  return empresa;
}

void TPDFEngine::PonerImagenes(const cfdi::TCFD& cfd, const std::filesystem::path& imagen1,
                               const std::filesystem::path& imagen2, bool propio) {
  if (!propio) {
    // Our logo under another issuer's name would say we issued it.
    RvReport.VaciarImagenes("Bitmap1");
    RvReport.VaciarImagenes("Bitmap2");
  }
  PaginaDiseno* pagina = RvReport.FindPage("Report2.MainPage");
  if (!pagina) return;
  if (Elemento* e = pagina->BuscarImagen("Bitmap1"); e && propio && EsArchivo(imagen1)) {
    e->imagen = ContenidoImagen{imagen1, nullptr};
  }
  if (Elemento* e = pagina->BuscarImagen("Bitmap2"); e && propio && EsArchivo(imagen2)) {
    e->imagen = ContenidoImagen{imagen2, nullptr};
  }
  if (cfd.VersionCode() < cfdi::kCfdi30 || cfd.VersionCode() > cfdi::kCfdi40) return;
  Elemento* qr = pagina->BuscarImagen("QRCode");
  if (!qr || !cfd.IsStamped()) return;
  DatosQR d = LeeDatosQR(cfd);
  std::string error;
  TCodigoDeBarras& codigos = CodigoDeBarras();
  if (!codigos.GeneraQRCFDI(DireccionVerificacionCFDI(HostQR), d.uuid, d.rfc_emisor, d.id_receptor,
                            d.total, d.cola_sello, &error)) {
    throw ReportError("No se pudo generar el código QR del CFDI: " + error);
  }
  qr->imagen = ContenidoImagen{
      {}, std::make_shared<Raster>(TCodigoDeBarras::TomaImagen(codigos.BitmapCFDI))};
}

// A definitive export's ComercioExterior 2.0: its terms and one line per
// merchandise (key, tariff code, customs quantity and unit, value in
// dollars); all empty without it.
void TPDFEngine::ParametrosComercioExterior(const Element& cce) {
  auto de = [&](const char* a) { return cce ? util::Trim(cce.GetAttribute(a)) : std::string(); };
  PonerParametro("CceIncoterm", de("Incoterm"));
  PonerParametro("CceClavePedimento", de("ClaveDePedimento"));
  PonerParametro("CceTipoCambioUSD", de("TipoCambioUSD"));
  PonerParametro("CceTotalUSD", de("TotalUSD"));
  PonerParametro("CceCertificadoOrigen",
                 de("CertificadoOrigen") == "1"
                     ? "Certificado de origen: " + de("NumCertificadoOrigen")
                     : std::string());
  PonerParametro("CceObservaciones", de("Observaciones"));
  std::string lineas;
  const Element mercancias = cce ? cce.FirstChildSameNs("Mercancias") : Element();
  for (const Element& m : mercancias ? mercancias.Children() : std::vector<Element>()) {
    const std::string fraccion = util::Trim(m.GetAttribute("FraccionArancelaria"));
    lineas += (lineas.empty() ? "" : "\n") + util::Trim(m.GetAttribute("NoIdentificacion")) +
              "    Fracción arancelaria: " + (fraccion.empty() ? "(servicio)" : fraccion) +
              "    Cantidad en aduana: " + util::Trim(m.GetAttribute("CantidadAduana")) +
              " (unidad " + util::Trim(m.GetAttribute("UnidadAduana")) + ")" +
              "    Valor en dólares: " + util::Trim(m.GetAttribute("ValorDolares"));
  }
  PonerParametro("CceMercancias", lineas);
}

void TPDFEngine::ParametrosComplementos(const cfdi::TCFD& cfd) {
  Element cce;
  for (const Element& hijo : Complementos()) {
    if (hijo.LocalName() == "ComercioExterior" && hijo.NamespaceUri() == cfdi::cce20::kNamespace) {
      cce = hijo;
    }
  }
  ParametrosComercioExterior(cce);
  for (const Element& hijo : Complementos()) {
    const std::string nombre = hijo.QualifiedName();
    // The printed payment is the first `Pago` of the complement, the one
    // whose related documents cxnComplPagos lists.
    Element pago;
    if (nombre.find("pago10") != std::string::npos) {
      cfdi::ComplementoPagos().LoadElement(hijo);
      pago = cfdi::ComplementoPagos().Root().Element().FirstChildSameNs("Pago");
    }
    if (nombre.find("pago20") != std::string::npos) {
      cfdi::ComplementoPagos2().LoadElement(hijo);
      pago = cfdi::ComplementoPagos2().Root().Element().FirstChildSameNs("Pago");
    }
    if (nombre.find("pago10") != std::string::npos || nombre.find("pago20") != std::string::npos) {
      for (const char* a : {"FechaPago", "FormaDePagoP", "MonedaP", "TipoCambioP", "NumOperacion",
                            "RfcEmisorCtaOrd", "NomBancoOrdExt", "CtaOrdenante", "RfcEmisorCtaBen",
                            "CtaBeneficiario"}) {
        const std::string valor = pago ? pago.GetAttribute(a) : "";
        PonerParametro(a, std::string_view(a) == "FechaPago" ? FechaImpresa(valor) : valor);
      }
      const std::string forma = pago ? pago.GetAttribute("FormaDePagoP") : "";
      PonerParametro("NomFormaPagoP", NombreFormaPago(forma));
      const std::string monto = pago ? pago.GetAttribute("Monto") : "";
      PonerParametro("Monto", FormatoImporte(ImporteImprimible(monto, "Monto")));
      const std::string moneda = pago ? pago.GetAttribute("MonedaP") : "";
      PonerParametro("TotalTxtPago", ImporteEnLetras(ComoDouble(LeerNumero(monto)), moneda, 2));
      // A payment is made: nothing is left to settle in pesos, whatever its
      // currency (its exchange rate prints with it).
      PonerParametro("LeyendaDOF", "");
      PonerParametro("TotalesImpuestosP", TotalesImpuestosPago(pago));
      const Element totales = pago ? pago.Parent().FirstChildSameNs("Totales") : Element();
      const std::string total = totales ? totales.GetAttribute("MontoTotalPagos") : "";
      PonerParametro(
          "MontoTotalPagos",
          total.empty() ? "" : FormatoImporte(ImporteImprimible(total, "MontoTotalPagos")));
    }
    const bool cp30 = nombre.find("cartaporte30") != std::string::npos;
    const bool cp31 = nombre.find("cartaporte31") != std::string::npos;
    if (!cp30 && !cp31) continue;
    Element carta;
    if (cp30) {
      cfdi::CartaPorte30().LoadElement(hijo);
      carta = cfdi::CartaPorte30().Root().Element();
    } else {
      cfdi::CartaPorte31().LoadElement(hijo);
      carta = cfdi::CartaPorte31().Root().Element();
    }
    PonerParametro("VersionCP", carta.GetAttribute("Version"));
    PonerParametro("IdCCP", carta.GetAttribute("IdCCP"));
    PaginaDiseno* pagina = RvReport.FindPage("Report2.Page1");
    if (!pagina || !cfd.IsStamped()) continue;
    Elemento* qr = pagina->BuscarImagen("QRCodeCP");
    if (!qr) continue;
    DatosQR d = LeeDatosQR(cfd);
    std::string error;
    TCodigoDeBarras& codigos = CodigoDeBarras();
    if (!codigos.GeneraQRCartaPorte(DireccionVerificacionCartaPorte(HostQR), d.id_ccp,
                                    d.fecha_origen, d.fecha_timbrado, &error)) {
      throw ReportError("No se pudo generar el código QR de la Carta Porte: " + error);
    }
    qr->imagen = ContenidoImagen{
        {}, std::make_shared<Raster>(TCodigoDeBarras::TomaImagen(codigos.BitmapCartaPorte))};
  }
}

void TPDFEngine::CrearPDF(const cfdi::TCFD& cfd, const std::filesystem::path& pdf,
                          const std::filesystem::path& reporte,
                          const std::filesystem::path& imagen1, int destino,
                          const std::filesystem::path& imagen2, int64_t id_factura, int copias,
                          const util::DateTime& fecha, bool ocultar_receptor,
                          const DatosSinRegistro& sin_registro) {
  // 1. The document as bound by its version. Printing only reads it, so no
  // copy is made: a copy of a document of tens of thousands of concepts
  // doubled the memory of the whole print.
  ComprobanteCopia = cfd.Root();
  // 2. Only file output exists here.
  if (destino != kDestinoArchivo) {
    throw ReportError("El PDF solo se puede escribir a un archivo (destino " +
                      std::to_string(kDestinoArchivo) + "), no al destino " +
                      std::to_string(destino));
  }
  // 3. The layout, with no parameter left from an earlier call.
  RvReport.Open(reporte);
  RvReport.ClearParams();
  RvReport.SetMarca(cfd.IsStamped() ? "" : kMarcaSinTimbre);
  // 4. Whose document it is: our company's record, our invoice record and
  // our pictures only for a document whose issuer is our company.
  const std::optional<db::Row> empresa = EmpresaEmisora(cfd);
  const bool propio = empresa.has_value();
  if (!propio) id_factura = 0;
  // 5. Images and the verification code.
  PonerImagenes(cfd, imagen1, imagen2, propio);
  // 6. Tables A to H.
  const bool v40 = cfd.VersionCode() == cfdi::kCfdi40;
  ParametrosComprobante(v40);
  ParametrosImpuestos();
  ParametrosRegistros(id_factura, fecha, ocultar_receptor, sin_registro, empresa);
  // A global invoice's receiver is the general public: the address of the
  // customer record behind its RFC is not printed under it.
  if (ComprobanteCopia.Element().FirstChildSameNs("InformacionGlobal")) {
    for (const char* p : {"ReceptorCalle", "ReceptorNoExterior", "ReceptorNoInterior",
                          "ReceptorColonia", "ReceptorLocalidad", "ReceptorMunicipio",
                          "ReceptorEstado", "ReceptorPais", "TelCte", "EmailCte"}) {
      PonerParametro(p, "");
    }
  }
  ParametrosDomicilios();
  ParametrosNombres();
  ParametrosRelacionados();
  ParametrosSustitucion(id_factura);
  ParametrosTimbre(cfd);
  // 7. Payments and Carta Porte.
  ParametrosComplementos(cfd);
  // 8. The stamp's cadena original.
  PonerParametro("CadOriginal", cfd.CadenaOriginalTimbre());
  // 9. The report, written whole or not at all.
  RvReport.RenderArchivo([this](std::string_view n) { return Conexion(n); }, pdf,
                         copias < 1 ? 1 : copias);
  RvReport.Close();
  conceptos_.clear();
  documentos_.clear();
}

}  // namespace zorbel::printing
