#pragma once
// TPDFEngine: the PDF module of the printed representation. CrearPDF feeds
// our report engine (printing/informe.h) with the parameters of a stamped
// document and of its records, the images and the SAT codes, and the data
// connections that feed the report (concept lines, related documents of a
// payment, and the band counts of the notary and Carta Porte sections),
// which read the bound copy of the stamped Comprobante and the version text
// that selects the column sets.
//
// The connections read `ComprobanteCopia` afresh on every open (the concept
// lines are listed once there and each row reads its own) and load
// the complements they meet into the process-wide holders (cfdi/holders.h),
// so the last complement loaded stays in its holder. A holder that refuses
// a complement throws (cfdi::EXMLParseError, cfdi::EXMLBindingError) out of
// the request. Single-threaded, like the holders.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cfdi/cfdv3340.h"
#include "cfdi/xml.h"
#include "db/database.h"
#include "printing/cfdqrcode.h"
#include "printing/conexiones.h"
#include "printing/formatos.h"
#include "printing/informe.h"
#include "util/clock.h"

namespace zorbel::cfdi {
class TCFD;
}
namespace zorbel::db {
class Database;
}

namespace zorbel::printing {

// The texts that a caller may give for use when there is no invoice
// record; the issuing run gives them all empty.
struct DatosSinRegistro {
  std::string OrdenCompra, NumRequisicion, NumProvCompra, NumPredial, Ubicacion, Observaciones;
  std::string TelCte, EmailCte;
  std::string NomUsoCFDI, NomFormaPago, NomMetodoPago;
  std::string ReceptorCalle, ReceptorNoExterior, ReceptorNoInterior, ReceptorColonia,
      ReceptorLocalidad, ReceptorMunicipio, ReceptorEstado, ReceptorCodigoPostal, ReceptorPais;
  std::string NomRegimen;
  std::string EmisorCalle, EmisorNoExterior, EmisorNoInterior, EmisorColonia, EmisorLocalidad,
      EmisorMunicipio, EmisorEstado, EmisorCodigoPostal, EmisorPais;
  std::string ClaveProdServ, ClaveUnidad, NomUnidad;
  std::string SinUso;  // a text that nothing reads
  std::string NomRegimenCte, NomExportacion, NomTipoComprobante;
};

// The legend of an invoice in another currency than pesos to a customer in
// Mexico: it is paid in pesos at the official rate of the day of payment. A
// credit note, a payment receipt and an invoice to a customer abroad carry
// none.
inline constexpr const char kLeyendaDOF[] =
    "Esta factura se liquidará en moneda nacional de acuerdo con el tipo de cambio vigente "
    "publicado en el Diario Oficial de la Federación el día de su pago";

// The dates of the printed document, all in one form: "2024-01-15T10:20:30"
// (as the CFDI writes them) or "2024-01-15 10:20:30" (as stored) give
// "2024-01-15 10:20:30"; any other text is returned trimmed.
std::string FechaImpresa(std::string_view fecha);

// The amount in words of `importe` in `moneda` with `decimales` decimals:
// "(MIL PESOS 00/100 M.N.)", "(MIL DÓLARES 50/100 USD)", "(CUATRO MIL YENES
// JPY)" (no cents for a currency without decimals); a currency without a
// name of its own here is named by the SAT's catalogue.
std::string ImporteEnLetras(double importe, const std::string& moneda, int decimales);

// The taxes of a payment (its `ImpuestosP`) and of a paid document (its
// `ImpuestosDR`), one line each: "IVA Tasa 16% · base 1,000.00 · 160.00",
// "Ret. ISR · 100.00", "IVA Exento · base 50.00"; empty without them.
std::string ImpuestosPago(const cfdi::xml::Element& pago);
std::string ImpuestosDocumento(const cfdi::xml::Element& documento);
// The totals of the payments complement (`Totales`) that are taxes, one
// line each ("IVA 16%: base 1,000.00 · impuesto 160.00", "Retenciones
// ISR: 100.00"); empty without them. `pago`: any `Pago` of it.
std::string TotalesImpuestosPago(const cfdi::xml::Element& pago);

// Across every sheet of a document without a stamp.
inline constexpr const char kMarcaSinTimbre[] = "SIN VALIDEZ FISCAL: NO TIMBRADO";

// Output destination of the report: only a file is made here.
inline constexpr int kDestinoArchivo = 2;

class TPDFEngine {
 public:
  TPDFEngine();
  TPDFEngine(const TPDFEngine&) = delete;
  TPDFEngine& operator=(const TPDFEngine&) = delete;

  // The module's database connection (the invoice and company records, the
  // payment form catalogue). Without one (nullptr), no record is read: the
  // fallback texts stand in for the company record too.
  db::Database* cnnAdministrativo = nullptr;
  int IdEmpresa = 1;
  // Scheme and host of the SAT verification pages (HostVerificacion).
  std::string HostQR{kHostVerificacionSat};

  TRvReport RvReport;

  // Renders the printed representation of the stamped document (version
  // code 4 or 5) into `pdf` with the layout file `reporte`. `imagen1` and
  // `imagen2` replace the layout's "Bitmap1" and "Bitmap2" when they name
  // existing files; `id_factura` > 0 reads the document's record (an
  // invoice's, a credit note's or a receipt's alike). A code's name that no
  // record gives comes from the SAT's catalogues. The company's record, the invoice record and
  // those two pictures (the company's logo and papers) print only on a document of ours: one whose
  // issuer RFC is the company record's. Another issuer's document prints its issuer from the
  // document alone (without a connection to tell, the fallback texts give its address), and
  // "Bitmap1" and "Bitmap2" empty. `fecha` gives
  // the year, month and day without a record; `ocultar_receptor` masks the
  // receiver of a cancelled invoice. A document without a stamp prints
  // with kMarcaSinTimbre across every sheet. Set VersionCFDI before. The
  // PDF is written whole through a temporary file, so on any failure
  // nothing new stands at `pdf`. Throws: ReportError
  // (layout, rendering, writing), db::DbError, cfdi::EXMLParseError /
  // EXMLBindingError, cfdi::CadenaError, std::out_of_range (an amount that
  // cannot be written in words).
  void CrearPDF(const cfdi::TCFD& cfd, const std::filesystem::path& pdf,
                const std::filesystem::path& reporte, const std::filesystem::path& imagen1,
                int destino, const std::filesystem::path& imagen2, int64_t id_factura, int copias,
                const util::DateTime& fecha, bool ocultar_receptor = false,
                const DatosSinRegistro& sin_registro = {});

  // Sets the report parameter to DecodificarEntidades(valor).
  void PonerParametro(std::string_view nombre, std::string_view valor);
  // "&amp;", "&quot;", "&lt;", "&gt;" and "&apos;" replaced, in this order,
  // by the characters they stand for.
  static std::string DecodificarEntidades(std::string_view texto);
  // True when `cfd` is a document of ours: its issuer RFC is the company
  // record's (case and blanks aside). False without a connection or a
  // company record. Throws db::DbError.
  bool EsPropio(const cfdi::TCFD& cfd) { return EmpresaEmisora(cfd).has_value(); }
  // The description of a payment form code in the catalogue; empty when the
  // code is not there or there is no connection.
  std::string NombreFormaPago(const std::string& clave);

  // Set by the caller before the report runs.
  // The stamped document's root (CrearPDF binds the root of the document it
  // prints; valid while that document lives).
  cfdi::IXMLComprobante ComprobanteCopia;
  std::string VersionCFDI;  // "3.3" or "4.0"; any other text reads as "3.3"

  TDataConnection RvDatasetConn{"RvDatasetConn"};
  TDataConnection cxnComplPagos{"cxnComplPagos"};
  TDataConnection cxnPagosD{"cxnPagosD"};
  TDataConnection cxnFacNotarios{"cxnFacNotarios"};
  TDataConnection cxnInmuebles{"cxnInmuebles"};
  TDataConnection cxnEnajenantes{"cxnEnajenantes"};
  TDataConnection cxnAdquirientes{"cxnAdquirientes"};
  TDataConnection cxnFacCartaPorte{"cxnFacCartaPorte"};
  TDataConnection cxnFacCPAutotransporte{"cxnFacCPAutotransporte"};
  TDataConnection cxnFacCPUbi{"cxnFacCPUbi"};
  TDataConnection cxnFacCPFigTrans{"cxnFacCPFigTrans"};
  TDataConnection cxnFacCPMerc{"cxnFacCPMerc"};

  // The connection of that component name; nullptr for an unknown name.
  TDataConnection* Conexion(std::string_view name);

  // The `Pago` whose data the payment parameters show (cxnComplPagos lists
  // the related documents of every `Pago` of its complement, each payment's
  // data on the row of its first document): the first `Pago` of the last
  // payments complement (a child of `Complemento` whose node name contains
  // "pago10" or "pago20"), after loading that complement into its holder.
  // The null handle when the document has no payments complement or it
  // holds no `Pago`.
  cfdi::xml::Element PagoImpreso() const;

 private:
  bool Version40() const { return VersionCFDI == "4.0"; }
  // An amount in the document's currency: its decimals (two for pesos, none
  // for yen), more only when the text carries them (up to two).
  std::string Monto(Decimal d) const;
  // Decimals of the document's currency (c_Moneda); 2 when unknown.
  int decimales_ = 2;
  // The company record (kEmpresasPorID) when `cfd` is ours (see EsPropio).
  std::optional<db::Row> EmpresaEmisora(const cfdi::TCFD& cfd);
  // The steps of CrearPDF (cfdpdf_crear.cc, cfdpdf_parametros.cc).
  void PonerImagenes(const cfdi::TCFD& cfd, const std::filesystem::path& imagen1,
                     const std::filesystem::path& imagen2, bool propio);
  void ParametrosComprobante(bool v40);
  void ParametrosReceptorExtranjero(const cfdi::xml::Element& receptor);
  void ParametrosImpuestos();
  // `empresa`: the company record when the document is ours, else nothing.
  void ParametrosRegistros(int64_t id_factura, const util::DateTime& fecha, bool ocultar_receptor,
                           const DatosSinRegistro& sin, const std::optional<db::Row>& empresa);
  void ParametrosTimbre(const cfdi::TCFD& cfd);
  // The names of the document's codes that no record gave, from the SAT's
  // catalogues; the related documents' folios; the replacing document of a
  // cancelled one; the address lines.
  void ParametrosNombres();
  void ParametrosRelacionados();
  void ParametrosSustitucion(int64_t id_factura);
  void ParametrosDomicilios();
  void ParametrosComplementos(const cfdi::TCFD& cfd);
  void ParametrosComercioExterior(const cfdi::xml::Element& cce);
  // The children of `Complemento` in document order (none without it).
  std::vector<cfdi::xml::Element> Complementos() const;
  // The last `NotariosPublicos` complement after loading it into its
  // holder; the null handle without one.
  cfdi::xml::Element NotariosPublicos() const;

  // The concepts of `ComprobanteCopia` as the last open of RvDatasetConn
  // listed them.
  std::vector<cfdi::xml::Element> conceptos_;
  // The related documents of every `Pago` of PagoImpreso's complement, in
  // order, as the last open of cxnComplPagos listed them.
  std::vector<cfdi::xml::Element> documentos_;
  // How many `Pago` the payments complement of that open holds.
  size_t pagos_ = 0;

  void RvDatasetConnOpen(TDataConnection& c);
  void RvDatasetConnGetCols(TDataConnection& c);
  void RvDatasetConnGetRow(TDataConnection& c);
  void cxnComplPagosOpen(TDataConnection& c);
  void cxnComplPagosGetCols(TDataConnection& c);
  void cxnComplPagosGetRow(TDataConnection& c);
  void cxnFacNotariosOpen(TDataConnection& c);
  void cxnFacNotariosGetCols(TDataConnection& c);
  void cxnInmueblesOpen(TDataConnection& c);
  void cxnInmueblesGetCols(TDataConnection& c);
  void cxnEnajenantesOpen(TDataConnection& c);
  void cxnEnajenantesGetCols(TDataConnection& c);
  void cxnAdquirientesOpen(TDataConnection& c);
  void cxnAdquirientesGetCols(TDataConnection& c);
  void cxnFacCartaPorteOpen(TDataConnection& c);
  void cxnFacCPAutotransporteOpen(TDataConnection& c);
  void cxnFacCPUbiOpen(TDataConnection& c);
  void cxnFacCPFigTransOpen(TDataConnection& c);
  void cxnFacCPMercOpen(TDataConnection& c);
};

}  // namespace zorbel::printing
