#include "app/emision.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/emision_texto.h"
#include "app/registros.h"
#include "app/sellado.h"
#include "cfdi/cfd.h"
#include "cfdi/holders.h"
#include "cfdi/xml.h"
#include "db/consultas.h"
#include "stamping/ws.h"
#include "util/file.h"
#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::app {

namespace {

namespace fs = std::filesystem;
using util::Currency;
using util::Trim;

constexpr int kEsperaPrograma = 5000;  // ms before and after starting the stamping program

// A message closed by ". ", or by " " alone when its text already ends in a
// period (the PAC's and the library's texts often do).
std::string Cerrado(const std::string& texto) {
  return texto + (!texto.empty() && texto.back() == '.' ? " " : ". ");
}

// The currency code and exchange-rate text of the document.
void Moneda(const RunState& e, std::string* codigo, std::string* tipo_cambio) {
  const std::string m = util::ReplaceText(util::ToUpperAscii(Trim(e.constantes.Moneda)), "ó", "Ó");
  if (m == "PESOS") {
    *codigo = "MXN";
  } else if (m == "DÓLARES" || m == "DOLARES") {
    *codigo = "USD";
    *tipo_cambio = NumeroSeisDecimales(e.constantes.TipoCambio.ToDouble());
  }
}

// A grid cell as the grid reads numbers; a cell that is not a number fails
// the run with the grid's message.
std::optional<double> Celda(Corrida& c, int col, int row) {
  std::optional<double> n = c.pantalla.grdProductos.Numero(col, row);
  if (!n) c.estado.Fallo(c.pantalla.grdProductos.MensajeNoNumero(col, row));
  return n;
}

std::string TasaOCuota(double porcentaje) {
  return NumeroSeisDecimales(porcentaje / 100);
}

// One Concepto per grid row, with its IVA transfer. Sets `*objeto_impuesto`
// when some line is a tax object. False when a cell is not a number.
bool AgregarConceptos(Corrida& c, const cfdi::IXMLComprobante& root, bool* objeto_impuesto) {
  RunState& e = c.estado;
  const GridProductos& grid = c.pantalla.grdProductos;
  cfdi::IXMLConceptos conceptos = root.Conceptos();
  *objeto_impuesto = false;
  for (int r = 1; r < grid.RowCount(); ++r) {
    const std::string clave = Trim(grid.Cell(kColClave, r));
    e.producto.Descripcion = LimpiarRetornos(LimpiarTexto(Trim(grid.Cell(kColDescripcion, r))));
    auto cantidad = Celda(c, kColCantidad, r);
    auto precio = cantidad ? Celda(c, kColPrecio, r) : std::nullopt;
    auto subtotal = precio ? Celda(c, kColSubtotal, r) : std::nullopt;
    auto iva = subtotal ? Celda(c, kColIVA, r) : std::nullopt;
    if (!iva) return false;
    Importes& im = e.importes;
    im.Cantidad = Currency::FromDouble(*cantidad);
    im.PrecioUnitario = *precio;
    im.Subtotal = Currency::FromDouble(*subtotal);
    im.Descuento = Currency();
    im.Importe = im.Subtotal;
    im.IVA = Currency::FromDouble(*iva);
    im.IEPS = im.RetIVA = im.RetISR = Currency();
    im.PorcentajeRetIVA = im.PorcentajeRetISR = im.PorcentajeIEPS = 0;
    e.producto.NomUnidad = Trim(grid.Cell(kColUnidadMed, r));
    e.producto.ClaveUnidad = Trim(grid.Cell(kColCveUnidadMed, r));
    e.producto.ClaveProdServ = Trim(grid.Cell(kColCveProdServ, r));
    const std::string& objeto = e.catalogos.CveObjetoImp;
    if (objeto != "01") *objeto_impuesto = true;

    cfdi::IXMLConcepto concepto = conceptos.Add();
    concepto.Set_ClaveProdServ(e.producto.ClaveProdServ);
    concepto.Set_NoIdentificacion(clave);
    concepto.Set_Cantidad(NumeroGeneral(im.Cantidad));
    concepto.Set_ClaveUnidad(e.producto.ClaveUnidad);
    concepto.Set_Unidad(e.producto.NomUnidad);
    concepto.Set_Descripcion(LimpiarTexto(Trim(e.producto.Descripcion)));
    concepto.Set_ValorUnitario(NumeroGeneral(im.PrecioUnitario));
    concepto.Set_Importe(util::FormatTwoDecimals(im.Importe));
    concepto.Set_Descuento(NumeroGeneral(Currency()));
    concepto.Set_ObjetoImp(objeto);
    if (im.IVA > Currency() || objeto == "02") {
      cfdi::IXMLTrasladoC t = concepto.Impuestos().Traslados().Add();
      t.Set_Base(NumeroGeneral(im.Subtotal));
      t.Set_Impuesto("002");
      t.Set_TipoFactor("Tasa");
      t.Set_TasaOCuota(TasaOCuota(e.catalogos.PorcentajeIVA.ToDouble()));
      t.Set_Importe(NumeroGeneral(im.IVA));
    }
  }
  return true;
}

// The document's taxes: the total and one transfer per IVA rate of the
// stored lines; the last rate takes what is left of IVAFactura, so the
// transfers add up to it exactly.
void AgregarImpuestos(db::Database& bd, RunState& e, const cfdi::IXMLComprobante& root) {
  cfdi::IXMLImpuestos impuestos = root.Impuestos();
  impuestos.Set_TotalImpuestosTrasladados(NumeroGeneral(e.importes.TotalTraslados));
  Currency restante = e.importes.IVAFactura;
  if (e.factura.IDFactura <= 0) return;
  const std::vector<db::Row> filas =
      bd.Query(db::sql::kTasasIVAFac, {{"pIDFactura", int64_t{e.factura.IDFactura}}});
  if (e.importes.IVAFactura > Currency() && filas.empty()) {
    e.control.Mensajes = " Hay errores en el iva de la factura. ";
    e.control.HayError = true;
  }
  for (size_t i = 0; i < filas.size(); ++i) {
    const db::Row& f = filas[i];
    const double iva = f.DoubleOr("iva", 0);
    cfdi::IXMLTraslado t = impuestos.Traslados().Add();
    t.Set_Base(util::FormatTwoDecimals(f.DoubleOr("subtotal", 0)));
    t.Set_Impuesto("002");
    t.Set_TipoFactor("Tasa");
    t.Set_TasaOCuota(TasaOCuota(f.DoubleOr("porcentajeiva", 0)));
    t.Set_Importe(i + 1 == filas.size() ? NumeroGeneral(restante) : NumeroGeneral(iva));
    restante -= Currency::FromDouble(iva);
  }
}

// The Comprobante with its attributes, issuer, receiver, concepts and
// taxes. False when the run must stop (the reason is in Mensajes).
bool ConstruirComprobante(Corrida& c, db::Database& bd, const cfdi::IXMLComprobante& root) {
  RunState& e = c.estado;
  std::string moneda, tipo_cambio;
  Moneda(e, &moneda, &tipo_cambio);
  root.Set_Serie(e.folio.Serie);
  root.Set_Folio(std::to_string(e.factura.NumFactura));
  root.Set_Fecha(c.pantalla.dtpFecha.Iso());
  root.Set_FormaPago(LimpiarTexto(Trim(e.catalogos.CveFormaPago)));
  root.Set_CondicionesDePago(LimpiarTexto(Trim(e.catalogos.CondicionesPago)));
  root.Set_SubTotal(NumeroGeneral(e.importes.ImporteFactura));
  root.Set_Descuento(NumeroGeneral(e.importes.DescuentoFactura));
  root.Set_Moneda(moneda);
  root.Set_TipoCambio(tipo_cambio);
  root.Set_Total(NumeroGeneral(e.importes.TotalFactura));
  root.Set_TipoDeComprobante(e.catalogos.ClaveTipoDeComprobante);
  root.Set_Exportacion(e.catalogos.CveExportacion);
  root.Set_MetodoPago(LimpiarTexto(Trim(e.catalogos.CveMetodoPago)));
  root.Set_LugarExpedicion(Trim(e.empresa.LugarExpedicion));

  cfdi::IXMLEmisor emisor = root.Emisor();
  emisor.Set_Rfc(e.empresa.RFCEmpresa);
  emisor.Set_Nombre(LimpiarTexto(e.empresa.RazonSocial));
  emisor.Set_RegimenFiscal(Trim(e.empresa.CveRegimenEmpresa));

  cfdi::IXMLReceptor receptor = root.Receptor();
  receptor.Set_Rfc(LimpiarTexto(Trim(e.cliente.RFCCliente)));
  receptor.Set_Nombre(LimpiarTexto(Trim(e.cliente.NomCliente)));
  receptor.Set_DomicilioFiscalReceptor(e.cliente.CodigoPostalCliente);
  receptor.Set_RegimenFiscalReceptor(Trim(e.cliente.CveRegimenCliente));
  receptor.Set_UsoCFDI(e.catalogos.CveUsoCFDI);

  bool objeto_impuesto = false;
  if (!AgregarConceptos(c, root, &objeto_impuesto)) return false;
  if (e.importes.TotalTraslados > Currency() || objeto_impuesto) AgregarImpuestos(bd, e, root);
  return !e.control.HayError;
}

// The sealed file: the XML declaration and the root element, with a
// CartaPorte 2.0 start tag's own repeated namespace declaration taken out.
bool EscribirSellado(RunState& e, const cfdi::IXMLComprobante& root) {
  std::string texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + root.Element().Xml();
  texto = util::ReplaceText(texto,
                            std::string("cartaporte20:CartaPorte xmlns:cartaporte20=\"") +
                                std::string(stamping::kNamespaceCartaPorte20) + "\" ",
                            "cartaporte20:CartaPorte ");
  cfdi::xml::Document doc;
  std::string error;
  if (!doc.LoadXml(texto, &error)) {
    e.Fallo(Cerrado("No se pudo formar el XML sellado: " + error));
    return false;
  }
  if (!util::WriteFileAtomic(e.emision.RutaXMLSellado, doc.Xml())) {
    e.Fallo("No se pudo escribir el archivo: " + e.emision.RutaXMLSellado + ". ");
    return false;
  }
  return true;
}

stamping::ListaValores AjustesTimbrado(const RunState& e, const std::string& url) {
  stamping::ListaValores l;
  l.Agregar("emisorRFC", Trim(e.empresa.RFCEmpresa));
  l.Agregar("userPass", Trim(e.folio.UserPass));
  l.Agregar("userId", Trim(e.folio.UserID));
  l.Agregar("urlTimbrado", Trim(url));
  l.Agregar("generarPDF", "false");
  l.Agregar("generarTXT", "false");
  l.Agregar("generarCBB", "false");
  return l;
}

// The external stamping program: started on the sealed file and not waited
// for. False when it cannot be started.
bool TimbrarConPrograma(Corrida& c, ServiciosEmision& s) {
  RunState& e = c.estado;
  if (!AgregarBOM(e.emision.RutaXMLSellado)) {
    e.Fallo("No se pudo escribir el archivo: " + e.emision.RutaXMLSellado + ". ");
    return false;
  }
  s.espera.Esperar(kEsperaPrograma);
  const fs::path programa =
      fs::path(e.constantes.CarpetaPrograma) / "KTM991231QZ7" / "Timbrado.exe";
  const std::string parametros = e.emision.RutaXMLSellado + "," +
                                 (fs::path(e.folio.RutaFacturas) / "").string() + "," +
                                 Trim(e.emision.NombreXML);
  std::string error;
  if (!s.arranque.Abrir(programa, parametros, &error)) {
    e.Fallo(
        Cerrado("No se pudo iniciar el programa de timbrado " + programa.string() + ": " + error));
    return false;
  }
  s.espera.Esperar(kEsperaPrograma);
  e.emision.NombreXML += "__Timbrado";
  return true;
}

// The PAC's stamping service, retried once at its second address. On
// success the stamped file is written and loaded into `cfd`; `*xml` is the
// text to store when the stamped XML cannot be read back. False when both
// calls failed.
bool TimbrarConServicio(Corrida& c, ServiciosEmision& s, cfdi::TCFD& cfd, bool* cargado,
                        std::string* xml) {
  RunState& e = c.estado;
  Pantalla& p = c.pantalla;
  e.emision.NombreXML += "__Timbrado";
  stamping::ResultadoTimbrado r = stamping::TimbrarCFDI(
      e.emision.RutaXMLSellado, AjustesTimbrado(e, e.folio.URLTimbrado), s.transporte);
  p.mmoPeticion = r.texto_peticion;
  p.mmoRespuesta = r.texto_respuesta;
  if (r.respuesta.Tiene("code")) {
    r = stamping::TimbrarCFDI(e.emision.RutaXMLSellado, AjustesTimbrado(e, e.folio.URLTimbradoResp),
                              s.transporte);
    p.mmoPeticion = r.texto_peticion;
    p.mmoRespuesta = r.texto_respuesta;
    if (r.respuesta.Tiene("code")) {
      const std::string falla = r.respuesta.Valor("code") + " " + r.respuesta.Valor("message");
      e.Fallo(Cerrado(falla));
      p.mmoXML = " Respuesta SOAP: " + r.texto_respuesta + ". " + falla;
      p.btnGuardarErrorVisible = true;
      return false;
    }
  }
  e.emision.UUID = r.respuesta.Valor("uuid");
  const std::vector<uint8_t> bytes = util::Base64ToBytes(r.respuesta.Valor("xmlb64"));
  const std::string timbrado(bytes.begin(), bytes.end());
  const fs::path archivo = fs::path(e.folio.RutaFacturas) / (e.emision.NombreXML + ".xml");
  if (!util::WriteFileAtomic(archivo, timbrado + "\r\n")) {
    e.Fallo("No se pudo escribir el archivo: " + archivo.string() + ". ");
  }
  *cargado = cfd.LoadXML(timbrado);
  if (!*cargado) {
    // Stamped by the PAC but unreadable here: its text is kept as it came.
    e.Fallo(Cerrado("No se pudo leer el XML timbrado: " + cfd.LastError()));
    *xml = timbrado;
  }
  return true;
}

// The stamp now in the document: its data into the run state, the fiscal
// folio into the invoice, one stamp consumed.
void RegistrarTimbre(ServiciosEmision& s, RunState& e) {
  const cfdi::timbre::IXMLTimbreFiscalDigital tfd = cfdi::Timbre().Root();
  e.emision.UUID = tfd.UUID();
  e.emision.FechaTimbrado = tfd.FechaTimbrado();
  e.emision.Sello = tfd.SelloCFD();
  e.emision.NoCertificadoSAT = tfd.NoCertificadoSAT();
  e.emision.SelloSAT = tfd.SelloSAT();
  ActualizarFac(s.bd, e);
  e.emision.FechaTimbre = util::DateTime{};
  LeerFechaTimbrado(e.emision.FechaTimbrado, &e.emision.FechaTimbre);
  e.emision.ResultadoTimbreUsado = AltaEmpresasTimbresDet(s.bd, e);
}

}  // namespace

bool EmitirCFDI(Corrida& c, ServiciosEmision& s) {
  AbrirLlave(c, s.cripto, s.prompt);
  if (c.estado.control.HayError) return false;
  if (c.estado.constantes.Version != "4.0") return true;
  return GenerarCFDI40(c, s);
}

bool GenerarCFDI40(Corrida& c, ServiciosEmision& s) {
  RunState& e = c.estado;
  const fs::path certificado =
      fs::path(e.certificado.RutaCertificados) / Trim(e.empresa.NomArchivoCSD);
  const fs::path llave = fs::path(e.certificado.RutaCertificados) / Trim(e.empresa.NomArchivoLlave);

  cfdi::TCFD cfd(cfdi::kCfdi40);
  e.emision.SerieFolio = e.folio.Serie + std::to_string(e.factura.NumFactura);
  if (!ConstruirComprobante(c, s.bd, cfd.Root())) return false;

  if (!Trim(e.certificado.LlavePrivada).empty()) {
    const std::string estado = SealDocument(cfd, certificado, llave, e.certificado.ClaveLlave);
    if (estado != "OK") {
      e.Fallo(Cerrado("Hubo un error en el sellado\r\n" + estado));
      return false;
    }
  }
  try {
    e.emision.CadenaOriginal = cfd.CadenaOriginal();
  } catch (const std::exception& ex) {
    e.Fallo(Cerrado(std::string("No se pudo formar la cadena original: ") + ex.what()));
    return false;
  }

  e.emision.NombreXML = cfd.Root().Emisor().Rfc() + " - " + e.emision.SerieFolio;
  e.emision.RutaXMLSellado =
      (fs::path(e.folio.RutaFacturas) / (e.emision.NombreXML + "_.xml")).string();
  if (!EscribirSellado(e, cfd.Root())) return false;

  bool cargado = true;
  std::string xml_ilegible;
  if (e.folio.NomPac == kPacPrograma) {
    if (!TimbrarConPrograma(c, s)) return false;
  } else if (e.folio.NomPac == kPacServicio) {
    if (!TimbrarConServicio(c, s, cfd, &cargado, &xml_ilegible)) return false;
  }

  AltaFacturaXML(s.bd, e, cargado ? cfd.Root().Element().Xml() : xml_ilegible);

  if (cargado) {
    bool timbrado = false;
    try {
      timbrado = cfd.IsStamped();
    } catch (const std::exception& ex) {
      e.Fallo(Cerrado(std::string("No se pudo leer el timbre fiscal: ") + ex.what()));
    }
    if (timbrado) RegistrarTimbre(s, e);
  }
  return true;
}

}  // namespace zorbel::app
