#pragma once
// The steps that the run driver walks, behind one interface so that the
// order of the run is tested with fakes and each step lives in its own file.
// A step that can fail returns a Resultado: its code and its Spanish message
// as the run shows it. The driver (Facturador) puts the messages together;
// a step leaves the run's `Mensajes` and `HayError` as it found them. The
// loads of the master data and the lookups report through the state they
// fill (ids 0, texts empty).

#include <cstdint>
#include <optional>
#include <string>

#include "facturacion/comprobante.h"
#include "facturacion/pedidos.h"
#include "facturacion/resultado.h"
#include "facturacion/run_state.h"
#include "util/decimal.h"

namespace zorbel::facturacion {

// How the PAC's answer to the sealed document ended.
enum class Envio {
  timbrado,       // a stamp that passed every check
  rechazado,      // the PAC refused the document: nothing was stamped
  sin_respuesta,  // no usable answer: it may have been stamped; the invoice stays sealed
  no_enviado,     // no address of the PAC could be reached: nothing left the machine
};

// No package of stamps has a balance left.
inline constexpr const char kMensajeTimbresAgotados[] =
    "El saldo de timbres que tenía para facturar ya se agotó; registre los timbres comprados al "
    "PAC con: zorbel-admin timbres agregar N. ";

// The end of the sending to the PAC and what it said.
struct ResultadoEnvio {
  Envio fin = Envio::timbrado;
  std::string mensaje;
};

// The terms asked for one invoice (the run's options, the window's lists);
// an empty one takes the customer's usual, else the seed's.
struct Terminos {
  std::string uso = {}, metodo = {}, forma = {}, moneda = {}, condiciones = {}, serie = {};
  std::optional<util::Decimal> tipo_cambio = {};
  std::string cliente = {};  // the customer's number, when several share an RFC
  // A global invoice to the general public: its periodicity (c_Periodicidad;
  // empty: not a global invoice), month or bimester (c_Meses) and year, the
  // last two empty for the run's date's.
  std::string global = {}, meses = {}, anio = {};
  // The IVA of a global invoice's notes, the setting global.iva: "16", "8",
  // "0" or "exento"; empty: the company's rate.
  std::string global_iva = {};
  // The folio of the stamped invoice of the same customer this one
  // replaces (relation 04); empty: it replaces none.
  std::string sustituye = {};
  // The CURP of the student whose tuition this invoice charges, among the
  // customer's; empty: the customer's only student.
  std::string alumno = {};
  // A definitive export of goods: --exportacion 02 (empty: 01) and its
  // complement's data (--incoterm, --certificado-origen,
  // --num-certificado-origen, --exportador-confiable, --observaciones,
  // --tipo-cambio-usd), with the issuer's CURP (the setting empresa.curp).
  std::string exportacion = {}, incoterm = {}, certificado_origen = {}, num_certificado_origen = {},
              exportador_confiable = {}, observaciones = {};
  std::optional<util::Decimal> tipo_cambio_usd = {};
  std::string curp_emisor = {};
};

// One run: its state and what it was asked and ends with.
struct Corrida {
  RunState estado;
  // The date and time the invoice carries (the clock's, taken at the save).
  util::DateTime fecha;
  // The invoice number proposed (the next free one of the series, as text);
  // the number the save validates.
  std::string numero_factura;
  // The RFC of the customer asked for, upper case.
  std::string rfc_cliente;
  Terminos terminos;
  // The invoice to issue, filled from the state once its header is stored
  // (the save sequence); its records, postings and document are made from
  // it.
  Comprobante comprobante;
  // A payment receipt or a credit note asked by a command (none: an
  // invoice of the argument's lines), and what its preparation found.
  std::optional<PedidoPago> pago;
  std::optional<PedidoNota> nota;
  DocumentoPreparado preparado;
  // The text the run ends with: the success text, the reasons of a failure,
  // or what is missing of an unfinished invoice and how to finish it.
  std::string texto_final;
  // Where the run came from, for its failure log: the program and its
  // version ("zorbel 1.4.0") and the command as called, each argument cut
  // (OrdenParaBitacora; no secret is ever among them). Empty: the log
  // holds the final text alone.
  std::string programa, orden;
  // The service's idempotency key that asked for this document (its row in
  // the table idempotencia), linked to the document inside its save; 0:
  // none (the command line, the window).
  int64_t id_clave = 0;
  // How the last sending to the PAC ended; none: nothing was sent.
  std::optional<Envio> envio;
  // A document it needed was held by another run past the waiting time.
  bool ocupada = false;
};

class Etapas {
 public:
  virtual ~Etapas() = default;

  // Master data.
  virtual void CargarEmpresa(Corrida& c) = 0;
  virtual void CargarCatalogos(Corrida& c) = 0;  // also sets numero_factura
  virtual void CargarCertificado(Corrida& c) = 0;
  // Fills estado.producto; a product not found leaves ids 0 and texts empty.
  virtual void BuscarProducto(Corrida& c, const std::string& clave) = 0;
  virtual void BuscarCliente(Corrida& c, const std::string& rfc) = 0;
  // After the customer lookup: the invoice's terms (c.terminos, else the
  // customer's usual, else the seed's) checked and put into the state's
  // catalogues, with the series and customer asked for (terminos.h).
  virtual Resultado AplicarTerminos(Corrida& c) = 0;
  // A payment receipt or credit note (c.pago, c.nota), after the master
  // data: the stored invoices it names read and checked (a refusal says
  // why and nothing is stored), the customer, terms and lines set, and
  // c.preparado filled.
  virtual Resultado PrepararDocumento(Corrida& c) = 0;
  // True when some package of stamps has a balance (kMensajeTimbresAgotados
  // says what to do when none has).
  virtual bool HaySaldoTimbres(Corrida& c) = 0;

  // Amounts and validation.
  virtual Resultado CalcularTotales(Corrida& c) = 0;
  virtual Resultado ValidarRFC(Corrida& c, const std::string& tipo_persona,
                               const std::string& rfc) = 0;
  // The header validations of the save sequence; they also set NumFactura,
  // FechaFactura, the fixed invoice values and Folio.
  virtual Resultado ValidarEncabezado(Corrida& c) = 0;

  // Records and accounting.
  // The new invoice id, or the procedure's code with its message.
  virtual Resultado AltaFacturaMaestro(Corrida& c) = 0;
  virtual int32_t SiguienteMovimiento(Corrida& c) = 0;
  // Posts the charge ("Cargo") of the invoice total to the customer.
  virtual Resultado AltaCargoCliente(Corrida& c) = 0;
  // Each grid row: line checks, the line record and its postings.
  virtual Resultado GuardarDetalles(Corrida& c) = 0;

  // Issuance. Before anything is stored: the key opened and checked, the
  // series' PAC known.
  virtual Resultado PrepararEmision(Corrida& c) = 0;
  // The one transaction that stores the header, lines, postings and the
  // sealed XML: Iniciar sets Estado guardando and, inside it, takes the
  // next free invoice number when the one validated was taken meanwhile
  // (NumFactura, Folio, numero_factura), Confirmar commits (Estado
  // sellada), Deshacer rolls back (IDFactura 0, Estado ninguna; never
  // throws).
  virtual void IniciarGuardado(Corrida& c) = 0;
  virtual void ConfirmarGuardado(Corrida& c) = 0;
  virtual void DeshacerGuardado(Corrida& c) = 0;
  // Inside that transaction: builds and seals the CFDI, stores the sealed
  // XML, reserves one stamp, marks the invoice sealed.
  virtual Resultado SellarCFDI(Corrida& c) = 0;
  // Sends the sealed document to the PAC and checks its answer.
  virtual ResultadoEnvio EnviarAlPac(Corrida& c) = 0;
  // Stores the stamp (XML, UUID, stpAltaFacturaTimbrado) in its own
  // transaction; fails when it was rolled back (Estado stays timbrada).
  virtual Resultado RegistrarTimbre(Corrida& c) = 0;
  // Marks the invoice finished (Estado terminada).
  virtual void TerminarEmision(Corrida& c) = 0;

  // Removes what was stored of a failed invoice that was never stamped.
  virtual Resultado EliminarFacturaError(Corrida& c) = 0;

  // The PDF of the stored XML.
  virtual Resultado GenerarPDF(Corrida& c) = 0;
  // Finishes the run's invoice left unfinished (estado.factura) as
  // "zorbel-admin pendientes --completar" does, after letting go of the
  // run's own hold on it. ok() when finished; `*sin_pdf` set when finished
  // without its PDF (the message says why and how to print it); otherwise
  // it is still pending and the message says why.
  virtual Resultado CompletarPendiente(Corrida& c, bool* sin_pdf) = 0;
};

}  // namespace zorbel::facturacion
