#pragma once
// The comprobante: everything the issuance of one CFDI needs, as one typed
// value. Its fiscal part holds the document's values as they are written
// (keys, cleaned texts, exact figures); what the records and postings need
// besides (master-data ids) is kept apart in the `registro` sub-structs.
// Filled from the run (app/comprobante_corrida.h); the XML, the document's
// taxes, the records and the postings are functions of it.
//
// Money is util::Currency (four decimals); quantities, unit prices, rates
// and exchange rates are util::Decimal (six). An optional figure or an empty
// text is a value the document leaves out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/clock.h"
#include "util/currency.h"
#include "util/decimal.h"

namespace zorbel::facturacion {

// c_TipoDeComprobante.
enum class TipoDeComprobante { ingreso, egreso, pago };
// "I", "E", "P".
const char* Clave(TipoDeComprobante tipo);

struct EmisorCfdi {
  std::string Rfc, Nombre, RegimenFiscal;
  std::string LugarExpedicion;  // postal code of the place of issue
};

struct ReceptorCfdi {
  std::string Rfc, Nombre;
  std::string DomicilioFiscalReceptor;  // postal code
  std::string RegimenFiscalReceptor, UsoCFDI;
  // Foreign receivers only.
  std::string ResidenciaFiscal, NumRegIdTrib;
};

struct CondicionesCfdi {
  std::string FormaPago, MetodoPago;
  std::string Moneda;  // c_Moneda ("MXN"); empty when it has no code
  std::optional<util::Decimal> TipoCambio;
  // The currency's decimals (c_Moneda): a concept's Importe and the
  // document's figures are written with them.
  int Decimales = 2;
  std::string CondicionesDePago;
  std::string Exportacion;
};

// One CfdiRelacionados node.
struct RelacionadosCfdi {
  std::string TipoRelacion;
  std::vector<std::string> UUIDs;
};

// The InformacionGlobal of an invoice to the general public.
struct InformacionGlobalCfdi {
  std::string Periodicidad, Meses;
  int Anio = 0;
};

enum class TipoFactor { tasa, cuota, exento };
// "Tasa", "Cuota", "Exento".
const char* Clave(TipoFactor factor);

// One tax of a line, or of the document once summed.
struct ImpuestoCfdi {
  bool retencion = false;  // a withholding; a transfer otherwise
  std::string Impuesto;    // c_Impuesto: "001" ISR, "002" IVA, "003" IEPS
  TipoFactor factor = TipoFactor::tasa;
  // Neither is written for an exempt transfer.
  util::Decimal TasaOCuota;
  util::Currency Base;
  std::optional<util::Currency> Importe;
};

// What a line's record and postings need besides its fiscal values: the
// master-data ids of its product and the line's own figures as the stored
// line keeps them (ImportesLinea; PorcentajeIVA is the line's rate × 100).
struct RegistroConcepto {
  int32_t IDProducto = 0, IDCuentaVentas = 0, IDCatProdServ = 0, IDCatClaveUnidad = 0;
  std::string Descripcion;  // as looked up, before the document's cleaning
  util::Currency Subtotal, IVA, SubtotalAntRet, RetIVA, RetISR, IEPS, Total;
  util::Currency PorcentajeIVA, PorcentajeRetIVA, PorcentajeRetISR, PorcentajeIEPS;
  bool TieneRetenciones = false, EsExenta = false, EsTasaCero = false;
  // False when the line's price was no number the document can carry (the
  // totals refuse such a line); its record then sends no price.
  bool PrecioLeido = true;
};

// The education complement of a tuition concept (iedu:instEducativas 1.0).
struct InstEducativasCfdi {
  std::string nombreAlumno, CURP, nivelEducativo, autRVOE;
  std::string rfcPago;  // empty: not written (the receiver pays)
};

struct ConceptoCfdi {
  std::string ClaveProdServ, NoIdentificacion, ClaveUnidad, Unidad, Descripcion;
  util::Decimal Cantidad, ValorUnitario;
  util::Currency Importe;
  std::optional<util::Currency> Descuento;
  std::string ObjetoImp;
  std::vector<ImpuestoCfdi> impuestos;     // with their line amounts rounded already
  std::optional<InstEducativasCfdi> iedu;  // a tuition concept's student
  RegistroConcepto registro;
};

// One tax of a payment, in the six decimals the payment's figures carry: a
// related document's (ImpuestosDR, in its currency) or a payment's
// (ImpuestosP, in the payment's currency). A withholding's factor and rate
// are not written in ImpuestosP; an exempt transfer has no rate nor amount.
struct ImpuestoPagoCfdi {
  bool retencion = false;
  std::string Impuesto;
  TipoFactor factor = TipoFactor::tasa;
  util::Decimal TasaOCuota;
  util::Decimal Base;
  std::optional<util::Decimal> Importe;
};

// What the records of a paid document need besides its fiscal values.
struct RegistroDocumentoPagado {
  int32_t IDFactura = 0;      // the invoice paid
  util::Currency Acreditado;  // its credit notes counted in ImpSaldoAnt
  util::Currency Total;       // its total, in its currency
  // Its balance and installments in force as the receipt was prepared:
  // what the records find again, or the receipt is not stored.
  util::Currency SaldoLeido;
  int ParcialidadesLeidas = 0;
};

// An equivalence of 1, times 10^10.
inline constexpr int64_t kEquivalenciaUno = 10000000000;

// One document paid by a payment (a payment receipt's DoctoRelacionado).
// Its amounts are in MonedaDR, written with `Decimales`.
struct DocumentoPagado {
  std::string IdDocumento, Serie, Folio, MonedaDR, ObjetoImpDR;
  int Decimales = 2;
  // Units of MonedaDR per unit of MonedaP, times 10^10 (10 decimals, the
  // most the SAT takes): kEquivalenciaUno when both are the same.
  int64_t Equivalencia = kEquivalenciaUno;
  int NumParcialidad = 0;
  util::Currency ImpSaldoAnt, ImpPagado, ImpSaldoInsoluto;
  std::vector<ImpuestoPagoCfdi> impuestos;  // ImpuestosDR
  RegistroDocumentoPagado registro;
};
// One payment of a payment receipt. Its Monto is in MonedaP, written with
// `Decimales`; TipoCambioP is 1 for MXN.
struct PagoCfdi {
  util::DateTime FechaPago;
  std::string FormaDePagoP, MonedaP;
  int Decimales = 2;
  util::Decimal TipoCambioP = util::Decimal::FromInt(1);
  util::Currency Monto;
  std::string NumOperacion;
  std::vector<DocumentoPagado> documentos;
};

// The Totales of a receipt's payments, in MXN with two decimals; each
// optional one absent when no payment has such a tax.
struct TotalesPagosCfdi {
  std::optional<util::Currency> TotalRetencionesIVA, TotalRetencionesISR, TotalRetencionesIEPS;
  std::optional<util::Currency> TotalTrasladosBaseIVA16, TotalTrasladosImpuestoIVA16;
  std::optional<util::Currency> TotalTrasladosBaseIVA8, TotalTrasladosImpuestoIVA8;
  std::optional<util::Currency> TotalTrasladosBaseIVA0, TotalTrasladosImpuestoIVA0;
  std::optional<util::Currency> TotalTrasladosBaseIVAExento;
  util::Currency MontoTotalPagos;
};

// What every posting of the invoice carries: its movement and policy.
struct PolizaCfdi {
  int32_t IDEmpresa = 0, IDFactura = 0, IDRFC = 0;
  util::DateTime FechaFactura;
  int32_t NumMovimiento = 0;
  std::string TipoPoliza;
  int32_t NumPoliza = 0, Ejercicio = 0, Mes = 0;
  std::string DescripcionPoliza;
  std::string Usuario;
};

// An address of the goods exports' complement (ComercioExterior 2.0): the
// issuer's by the SAT's catalogue keys (c_Estado, c_Municipio, c_Localidad,
// c_Colonia, Pais MEX), a receiver's abroad in its country's words but its
// state by c_Estado where the country has it. Empty texts are left out.
struct DomicilioCce {
  std::string Calle, NumeroExterior, NumeroInterior, Colonia, Localidad, Referencia, Municipio,
      Estado, Pais, CodigoPostal;
};

// One merchandise of the complement: the sums of the concepts of one
// NoIdentificacion. The quantity in customs units has three decimals, the
// customs unit value six (USD), the value in dollars two.
struct MercanciaCce {
  std::string NoIdentificacion, FraccionArancelaria, UnidadAduana;
  util::Decimal CantidadAduana, ValorUnitarioAduana;
  util::Currency ValorDolares;
};

// The ComercioExterior 2.0 complement of a definitive export (Exportacion
// 02, pedimento A1).
struct ComercioExteriorCfdi {
  std::string Version = "2.0", ClaveDePedimento = "A1", CertificadoOrigen = "0";
  std::string NumCertificadoOrigen, NumeroExportadorConfiable, Incoterm, Observaciones;
  util::Decimal TipoCambioUSD;
  util::Currency TotalUSD;
  std::string CurpEmisor;  // only for an issuer with a 13-character RFC
  DomicilioCce emisor;
  // Absent for a receiver with a Mexican RFC (the node is optional then).
  std::optional<DomicilioCce> receptor;
  std::string NumRegIdTrib;  // the foreign receiver's
  std::vector<MercanciaCce> mercancias;
};

// What the invoice's records and postings need besides its fiscal values.
struct RegistroComprobante {
  int32_t IDEmpresa = 0, IDFactura = 0;
  util::DateTime FechaFactura;
  int32_t IDCliente = 0, IDCuentaCliente = 0;
  int32_t IDCatMetodoPago = 0, IDCatFormaPago = 0, IDCatUsoCFDI = 0, IDCatExportacion = 0;
  int32_t IDCatObjetoImp = 0, IDCatRegimenFiscal = 0;
  int32_t IDCuentaIVA = 0;
  // The other taxes' accounts (0 when the chart has none): IVA at 8 %, IEPS,
  // IVA and ISR withheld.
  int32_t IDCuentaIVA8 = 0, IDCuentaIEPS = 0, IDCuentaRetIVA = 0, IDCuentaRetISR = 0;
  util::Currency TipoCambio;  // of the postings: the constants' whatever the currency
  std::string Usuario;
  PolizaCfdi poliza;
};

struct Comprobante {
  TipoDeComprobante tipo = TipoDeComprobante::ingreso;
  std::string Serie, Folio;
  util::DateTime Fecha;
  EmisorCfdi emisor;
  ReceptorCfdi receptor;
  CondicionesCfdi condiciones;
  std::vector<RelacionadosCfdi> relacionados;
  std::optional<InformacionGlobalCfdi> informacion_global;
  std::vector<ConceptoCfdi> conceptos;
  util::Currency SubTotal;
  std::optional<util::Currency> Descuento;
  util::Currency Total;
  std::vector<PagoCfdi> pagos;                            // payment receipts only
  std::optional<ComercioExteriorCfdi> comercio_exterior;  // definitive exports (02) only
  RegistroComprobante registro;
};

// The document's taxes, summed from its lines the SAT's way: one entry per
// transfer's tax, factor and rate or quota, and per withholding's tax (its
// factor and rate are those of its first line and are not written), in the
// order the lines first show them; its Base the sum of the lines' bases and
// its Importe the sum of their amounts, each already rounded (absent only
// when every line of it is exempt). The totals add up the
// amounts of transfers and withholdings; each is absent when there is none
// with an amount.
struct ImpuestosComprobante {
  std::vector<ImpuestoCfdi> lineas;
  std::optional<util::Currency> TotalImpuestosTrasladados, TotalImpuestosRetenidos;
};
ImpuestosComprobante ImpuestosDelComprobante(const std::vector<ConceptoCfdi>& conceptos);

// A payment's ImpuestosP, the SAT's way: its documents' transfers summed per
// tax, factor and rate, and their withholdings per tax (withholdings
// first, each group in the order the documents first show it), every
// BaseDR and ImporteDR divided by its document's equivalence; the sums
// rounded to six decimals.
std::vector<ImpuestoPagoCfdi> ImpuestosDelPago(const PagoCfdi& pago);

// The Totales of `pagos`: each payment's ImpuestosP and Monto times its
// TipoCambioP, summed and rounded to the cent.
TotalesPagosCfdi TotalesDeLosPagos(const std::vector<PagoCfdi>& pagos);

// The ImpuestosDR of paying `pagado` of a document of total `total`
// whose own taxes (summed per tax, factor and rate, in its currency) are
// `impuestos`: each base in the proportion pagado / total, and its amount
// the base times the rate, both rounded to six decimals. An exempt
// transfer keeps no amount.
std::vector<ImpuestoPagoCfdi> ImpuestosDelDocumentoPagado(
    const std::vector<ImpuestoPagoCfdi>& impuestos, util::Currency total, util::Currency pagado);

}  // namespace zorbel::facturacion
