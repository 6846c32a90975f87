#pragma once
// The state of one run, grouped as the system groups it. Field names are the
// system's own; every step of the run reads and writes them by these names.
// Money marked "fixed" is util::Currency; ids are 32-bit integers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/clock.h"
#include "util/currency.h"
#include "util/decimal.h"

namespace zorbel::crypto {
class LlaveAbierta;      // crypto/llave_abierta.h
class TX509Certificate;  // crypto/x509_certificate.h
}  // namespace zorbel::crypto

namespace zorbel::facturacion {

using util::Currency;

struct Constantes {
  std::string NomComprobante = "Factura CFD";
  // The kind of document the run issues, as the series store it: "Ingreso",
  // "Pago" (a payment receipt) or "Egreso" (a credit note); the run takes
  // an active series of that kind.
  std::string TipoComprobante = "Ingreso";
  std::string Version = "4.0";
  std::string RFCExtranjero = "XEXX010101000";
  int32_t IDMoneda = 1;
  std::string TipoFactura = "Cliente";
  std::string ClasificacionFac = "Servicios";
  std::string Moneda = "Pesos";
  bool MonedaExtranjera = false;
  Currency TipoCambio;
  // Folder of the executable, ending in the path separator.
  std::string CarpetaPrograma;
};

struct Empresa {
  int32_t IDEmpresa = 0;
  std::string RFCEmpresa, RazonSocial;
  int32_t IDCatRegimenFiscal = 0;
  std::string CveRegimenEmpresa;
  std::string LugarExpedicion;  // 5-character postal code
  std::string NomArchivoCSD, NomArchivoLlave, ClaveLlaveGuardada;
  // The address as the goods exports' complement carries it: street and
  // numbers, and the SAT's keys of its state, municipality, locality and
  // colonia (c_Estado, c_Municipio, c_Localidad, c_Colonia); empty when not
  // set. The postal code is LugarExpedicion.
  std::string Calle, NumExterior, NumInterior;
  std::string CveEstado, CveMunicipio, CveLocalidad, CveColonia;
};

struct FolioTimbrado {
  int32_t IDEmpresaFolio = 0;
  std::string TipoComprobante, Serie, NumAprobacion, EjercicioAprobacion;
  std::string NomArchivoRave, NomCedula;
  int32_t IDPac = 0;
  std::string NomPac, UserID, UserPass, URLTimbrado, URLTimbradoResp, RutaFacturas;
  // The border-region stimulus of the series' place of issue: IVA at 8 % in
  // place of 16 %.
  bool EstimuloFronterizo = false;
};

struct Catalogos {
  Currency PorcentajeIVA;
  int32_t IDTipoFac = 1;
  int32_t IDCatMetodoPago = 0;
  std::string CveMetodoPago, DescMetodoPago;
  int32_t IDCatFormaPago = 0;
  std::string CveFormaPago, DescFormaPago;
  std::string CondicionesPago;
  std::string ClaveTipoDeComprobante = "I";
  std::string MotivoDescuento;
  int32_t IDCatUsoCFDI = 0;
  std::string CveUsoCFDI;
  int32_t IDCatExportacion = 0;
  std::string CveExportacion;
  int32_t IDCatObjetoImp = 0;
  std::string CveObjetoImp;
  int32_t IDCuentaIVA = 0;
  // The accounts of the other taxes' postings (0 when the chart has none):
  // IVA at 8 %, IEPS transferred, IVA and ISR withheld.
  int32_t IDCuentaIVA8 = 0, IDCuentaIEPS = 0, IDCuentaRetIVA = 0, IDCuentaRetISR = 0;
  // The invoice's currency (c_Moneda; empty: from the constants' Moneda,
  // "Pesos" MXN), its decimals (c_Moneda) and, for a currency other than
  // MXN, the day's exchange rate given by the caller.
  std::string CveMoneda;
  int DecimalesMoneda = 2;
  std::optional<util::Decimal> TipoCambioMoneda;
};

struct CertificadoLlave {
  std::string RutaCertificados;
  bool EsCSD = false;
  bool EsCertificadoDesconocido = false;
  // Secret: never printed or logged; cleansed as soon as the key is opened.
  std::string ClaveLlave;
  // The opened key, opaque (nothing reads its bytes back); null until
  // AbrirLlave opens it. Its memory is cleared when the last holder lets go.
  std::shared_ptr<const crypto::LlaveAbierta> LlavePrivada;
  // The certificate as read once by CargarCertificado: the key check and the
  // seal use it without reading the file again. Null until it is read.
  std::shared_ptr<const crypto::TX509Certificate> Certificado;
  // The certificate as it is shown: its number and validity in the
  // company's time zone.
  std::string NoCertificado, VigenciaDesde, VigenciaHasta;
};

struct Timbres {
  int32_t IDEmpresaTimbre = 0;
  int32_t SaldoTimbres = 0;
};

// A student of a school's customer, as stored (zorbel-admin alumnos): a
// tuition line carries one in its concept's education complement.
struct AlumnoCliente {
  std::string Nombre, CURP, Nivel, RVOE;
  std::string RFCPago;  // who pays, when not the customer; empty: the customer
};

struct Cliente {
  int32_t IDCliente = 0;
  std::string NumCliente, NomCliente, RFCCliente, TipoPersonaCliente;
  int32_t IDCuentaCliente = 0;
  std::string CodigoPostalCliente;  // 5-character text
  int32_t CPCliente = 0;
  std::string CveRegimenCliente;
  int32_t IDRegimenCliente = 0;
  std::string DomicilioCliente, ColoniaCliente, LocalidadCliente, DelegacionCliente, EstadoCliente;
  // The street numbers and the postal code as stored (a foreign one keeps
  // its own form: CodigoPostalCliente is cut to five characters).
  std::string NumExteriorCliente, NumInteriorCliente, CodigoPostalTexto;
  int32_t IDRFC = 0;
  // The customer's usual terms (c_UsoCFDI, c_FormaPago, c_MetodoPago); empty
  // when it has none.
  std::string UsoCFDIHabitual, FormaPagoHabitual, MetodoPagoHabitual;
  // A foreign customer's country of fiscal residence (c_Pais) and its tax
  // id there; empty when it has none.
  std::string ResidenciaFiscal, NumRegIdTrib;
  // When the RFC is shared by several customers and no number was asked:
  // each of them, "NUMBER NAME" (then the run is refused).
  std::vector<std::string> ClientesDelRfc;
  // The customer's students, by name (a school's customers have them).
  std::vector<AlumnoCliente> Alumnos;
};

// The taxes a product carries. Empty or absent values keep the seed's: the
// company's IVA rate, tax object 02, nothing else.
struct PerfilImpuestos {
  std::string ObjetoImp;                  // c_ObjetoImp ("01".."04"); empty: "02"
  std::optional<util::Decimal> TasaIVA;   // 0.160000, 0.080000, 0; absent: the company's
  bool IVAExento = false;                 // IVA Exento (no rate, no amount)
  std::optional<util::Decimal> TasaIEPS;  // IEPS as a rate
  std::optional<util::Decimal> TasaRetIVA, TasaRetISR;  // withholdings as rates
  friend bool operator==(const PerfilImpuestos&, const PerfilImpuestos&) = default;
};

// What a product carries for the complements: the tuition mark (iedu on its
// concept) and, for goods exports, its tariff code (c_FraccionArancelaria),
// customs unit (c_UnidadAduana) and customs quantity per unit sold.
struct DatosComplementoProducto {
  bool Colegiatura = false;
  std::string FraccionArancelaria, UnidadAduana;
  std::optional<util::Decimal> FactorAduana;  // absent: none stored
};

struct ProductoActual {
  std::string ClaveProducto;
  int32_t IDProducto = 0;
  std::string Descripcion;
  int32_t IDCatProdServ = 0;
  std::string ClaveProdServ;
  int32_t IDCatClaveUnidad = 0;
  std::string ClaveUnidad, NomUnidad;
  int32_t IDCuentaVentas = 0;
  PerfilImpuestos perfil;
  DatosComplementoProducto complemento;
};

// The invoice's figures (the sums of its lines' two-decimal figures) and
// its total in words.
struct Importes {
  Currency Importe, Descuento, Subtotal, IVA, SubtotalAntRet, RetIVA, RetISR, IEPS, Total;
  Currency TotalRetenciones, TotalTraslados;
  std::string CentavosTexto, TotalLetra;
};

// The figures of one invoice line, each rounded to the currency's decimals
// (the quantity to four decimals, the price as entered): Importe = quantity
// × price, Subtotal = Importe − Descuento (the base of the taxes), IEPS on
// the Subtotal, IVA on Subtotal + IEPS, RetIVA on Subtotal + IEPS, RetISR on
// the Subtotal, SubtotalAntRet = Subtotal + IEPS + IVA, Total =
// SubtotalAntRet − RetIVA − RetISR. The percentages are the rates × 100.
struct ImportesLinea {
  Currency Cantidad;
  double PrecioUnitario = 0;
  Currency Importe, Descuento, Subtotal, IVA, SubtotalAntRet, RetIVA, RetISR, IEPS, Total;
  double PorcentajeRetIVA = 0, PorcentajeRetISR = 0, PorcentajeIEPS = 0;
  bool TieneRetenciones = false, EsExenta = false, EsTasaCero = false;
  // The line's c_ObjetoImp ("02" unless its profile says otherwise; empty
  // when the catalogue's is to be used) and the rates it carries, six
  // decimals; absent when the line has no such tax (an exempt line has no
  // IVA rate). PorcentajeIVA is TasaIVA × 100 (0 when none).
  std::string ObjetoImp;
  std::optional<util::Decimal> TasaIVA, TasaIEPS, TasaRetIVA, TasaRetISR;
  Currency PorcentajeIVA;
};

// One line of the invoice: what was entered, what the product lookup found
// for its key (ids 0 and texts empty when no product has it) and its
// figures (CalcularTotales).
struct LineaFactura {
  std::string Clave, Cantidad, Precio;  // as entered
  std::string Descuento;                // as entered; empty: none
  int32_t IDProducto = 0, IDCuentaVentas = 0, IDCatProdServ = 0, IDCatClaveUnidad = 0;
  std::string Descripcion, NomUnidad, ClaveUnidad, ClaveProdServ;
  PerfilImpuestos perfil;                // the product's
  DatosComplementoProducto complemento;  // the product's
  ImportesLinea importes;
  // A global invoice's note: the IVA of this part of the sale ("16", "8",
  // "0" or "exento"; argumento.h: LeerNota); empty: the setting global.iva.
  std::string IVANota;
  // A tuition line's student (PonerAlumnos); none on any other line.
  std::optional<AlumnoCliente> alumno;
};

struct Factura {
  int32_t NumFactura = 0;
  std::string Folio;  // trimmed Serie followed by the trimmed number
  util::DateTime FechaFactura;
  std::string EstadoRegistro;
  Currency CantidadPagada;
  std::string NumCtaPago, Observaciones;
  bool FacturaEnCeros = false;
  int32_t IDFactura = 0;
};

// Where the issuance of the run's invoice stands. The stored column
// `estadoemision` holds the durable ones (sellada, timbrada, terminada).
enum class EstadoEmision {
  ninguna,     // nothing stored
  guardando,   // inside the transaction that stores the invoice; a stop leaves nothing
  sellada,     // stored whole with its sealed XML, not sent yet
  enviada,     // sent to the PAC: it may have been stamped; never undone from here on
  timbrada,    // a checked stamp received, not stored yet
  registrada,  // stamped XML, UUID and stamp data stored
  terminada,   // every step done
};

struct ResultadosEmision {
  std::string NombreXML, Sello, CadenaOriginal, UUID, FechaTimbrado, NoCertificadoSAT, SelloSAT;
  std::string SerieFolio, RutaXMLSellado;  // Serie + number; the sealed file
  util::DateTime FechaTimbre;              // FechaTimbrado read as a date and time
  int32_t ResultadoTimbreUsado = 0;        // result of consuming one stamp
  EstadoEmision Estado = EstadoEmision::ninguna;
  std::string XMLSellado;   // the sealed document, as stored and sent
  std::string XMLTimbrado;  // the PAC's stamped document, once checked
  // The stamped file as written the moment the PAC's answer passed its
  // checks, before the database saw it; empty until then or when it could
  // not be written.
  std::string RutaXMLTimbrado;
  // Said when the stamped file's usual name holds another document and this
  // one was written under a name of its own; empty otherwise.
  std::string AvisoArchivo;
  // The last stamping request and the PAC's answer, as sent and received
  // (the request holds the PAC's password: masked wherever it is written).
  std::string Peticion, Respuesta;
  // Set when a sending to the PAC ended without a stamp: the request and
  // the answer are kept for support beside the failure log.
  bool GuardarPeticion = false;
};

struct Contabilidad {
  int32_t NumMovimiento = 0;
  std::string TipoPoliza = "CDO";
  int32_t NumPoliza = 0;
  int32_t Ejercicio = 0, Mes = 0;
  std::string DescripcionPoliza;
};

// The message accumulator and the run's flags.
struct Control {
  bool HayError = false;
  std::string Mensajes;
  std::string Usuario;  // never set: always empty
};

// The period of a global invoice to the general public (InformacionGlobal);
// an empty periodicity: not a global invoice.
struct PeriodoGlobal {
  std::string Periodicidad, Meses;  // c_Periodicidad, c_Meses
  int Anio = 0;
};

// A definitive export of goods (Exportacion 02) asked for the run, with the
// data of its complement; `Clave` empty: none (01).
struct ExportacionPedida {
  std::string Clave;  // "02" or empty
  std::string Incoterm, CertificadoOrigen, NumCertificadoOrigen, NumeroExportadorConfiable,
      Observaciones;
  std::optional<util::Decimal> TipoCambioUSD;
  // The issuer's CURP, needed when its RFC has 13 characters (the setting
  // empresa.curp).
  std::string CurpEmisor;
};

// The invoice this one replaces (zorbel --sustituye): related to it with
// CfdiRelacionados TipoRelacion 04; IDFactura 0 when it replaces none.
struct Sustitucion {
  int32_t IDFactura = 0;
  std::string UUID;
  int32_t IDCatTipoRelacion = 0;  // cat_tiporelacion of "04"
};

struct RunState {
  Constantes constantes;
  Empresa empresa;
  FolioTimbrado folio;
  Catalogos catalogos;
  CertificadoLlave certificado;
  Timbres timbres;
  Cliente cliente;
  PeriodoGlobal global;
  Sustitucion sustitucion;
  ExportacionPedida exportacion;
  ProductoActual producto;  // the last product looked up
  std::vector<LineaFactura> lineas;
  Importes importes;
  Factura factura;
  ResultadosEmision emision;
  Contabilidad contabilidad;
  Control control;

  // Appends one message (messages end in a blank by convention).
  void Agregar(const std::string& mensaje) { control.Mensajes += mensaje; }
  void Fallo(const std::string& mensaje) {
    control.HayError = true;
    control.Mensajes += mensaje;
  }
};

}  // namespace zorbel::facturacion
