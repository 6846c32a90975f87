#pragma once
// The run of one invoice: the loading of the master data, the save run and
// the save sequence in their fixed order, over the steps of app/etapas.h.
// The command line and the window both drive it.

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "facturacion/etapas.h"
#include "facturacion/prompt.h"
#include "util/clock.h"

namespace zorbel::facturacion {

enum class Desenlace {
  emitida,    // the invoice was stored and issued
  manual,     // empty argument: master data loaded, nothing saved
  fallo,      // a pre-check or the save failed and nothing is left stored; texto_final says why
  pendiente,  // sent to the PAC (maybe stamped) or stamped, but unfinished: kept
              // whole; texto_final says what is missing and how to finish it
  emitida_sin_pdf,  // stored, stamped and finished, but its PDF could not be made;
                    // texto_final says why and how to print it again
};

// The end of the save sequence.
enum class Guardado { emitida, fallida, pendiente };

// How many numbers a run tries when concurrent runs take the one it drew.
inline constexpr int kIntentosNumero = 20;
// stpAltaFacturaMaestro's code for a number that already exists.
inline constexpr int32_t kNumeroFacturaOcupado = -128;

class Facturador {
 public:
  Facturador(Etapas& etapas, Prompt& prompt, const util::Clock& clock);

  // The constants of the run state; `carpeta_programa` is the program
  // folder.
  void Preparar(Corrida& c, const std::filesystem::path& carpeta_programa);

  // The run of one argument: an empty one loads the master data only (the
  // window then takes the invoice's lines); otherwise the customer and the
  // lines are taken from it and saved. Never throws: an exception from a
  // step ends the run as a failure — a stored header is removed again,
  // texto_final gets the error text and the failure log is written.
  Desenlace Correr(Corrida& c, const std::string& argumento);

  // The run of a payment receipt or credit note asked by a command (c.pago
  // or c.nota): the master data of the document's kind, the stored
  // invoices it names read and checked (a refusal ends it as a failure
  // with nothing stored), then the same save and issuance as an invoice's.
  // Never throws.
  Desenlace CorrerDocumento(Corrida& c);

  // The save run of the lines taken (the window's "Guardar"). Never
  // throws: an exception from a step ends it as Correr's do.
  Desenlace Guardar(Corrida& c);
  // The ordered save sequence: the header, lines, postings and sealed XML
  // in one transaction (a number taken meanwhile by a concurrent run is
  // retried with the next one), then the PAC, then the stamp's records.
  Guardado GuardarFactura(Corrida& c);
  // Finishes the invoice the last save left pending (estado.factura), as
  // "zorbel-admin pendientes --completar" does: emitida (or emitida_sin_pdf)
  // with the run reset for the next invoice, or pendiente with the
  // reason; texto_final says which. Nothing of its lines is stored again.
  // Never throws.
  Desenlace Completar(Corrida& c);
  // Resets the run for the next invoice: the catalogues read again, no
  // customer and no lines.
  void Limpiar(Corrida& c);
  // The lines of a global invoice as its notes (terminos.h: PerfilGlobal):
  // what the save does to them, and what the window shows of each note.
  void PonerNotasGlobales(Corrida& c);

 private:
  void Cargar(Corrida& c);
  void BuscarProductos(Corrida& c);
  bool GuardarEnTransaccion(Corrida& c, bool* numero_ocupado);
  Desenlace GuardarYEmitir(Corrida& c);
  Desenlace CompletarPendiente(Corrida& c);
  // The end of a run stopped by an exception, by how far the issuance got.
  Desenlace Interrumpida(Corrida& c, const std::exception& e);
  Desenlace Interrumpida(Corrida& c, const std::string& error);
  // texto_final for an invoice kept unfinished.
  void TextoPendiente(Corrida& c);
  void EscribirBitacora(Corrida& c);

  Etapas& etapas_;
  Prompt& prompt_;
  const util::Clock& clock_;
};

// The run's document as a sentence names it ("La factura", "de la factura";
// "El recibo de pago"; "La nota de crédito"), and the ending of the words
// that agree with it ("timbrada", "timbrado").
struct Nombrado {
  std::string nombre, de, o;
};
Nombrado Documento(const RunState& s);
// The same by the stored kind (facturas.tipocomprobante: Ingreso, Egreso,
// Pago; empty is an invoice).
Nombrado DocumentoDeTipo(const std::string& tipo_comprobante);

// The failure log of a run: `ruta_facturas`/"Fallo_" + folio + "_" +
// yyyymmdd-hhmmss + ".txt" holding the time and `texto` (its lines ended by
// CR LF), created whole; a folio that never was issued cannot be taken for
// an issued one. A log never replaces another: when that name is taken (a
// run in the same second, by this or another process) the log is
// "..._yyyymmdd-hhmmss-2.txt", then "-3" and so on. Returns false when it
// could not be written.
bool EscribirBitacoraFallo(const std::filesystem::path& ruta_facturas, const std::string& folio,
                           const util::DateTime& hora, const std::string& texto);

// The name of that log; `vez` above 1 is the suffix of a later log of the
// same folio and second.
std::string NombreBitacoraFallo(const std::string& folio, const util::DateTime& hora, int vez = 1);

// The command `programa` called with `argumentos` as a failure log shows
// it: each argument escaped and cut (util::Citar, 200 characters), quoted
// when it holds a blank, a quote or is empty.
std::string OrdenParaBitacora(const std::string& programa,
                              const std::vector<std::string>& argumentos);

// The "Guardar Error" action: writes the stamping request and response to
// `carpeta`/(Serie + NumFactura + " Peticion.txt" / " Response.txt"), kept
// for support. The PAC password in them is masked. An earlier pair is never
// replaced: the pair goes to " Peticion-2.txt" / " Response-2.txt", then
// -3, and so on (the first number free for both).
bool GuardarError(const Corrida& c, const std::filesystem::path& carpeta);

// Lines of `texto` each ended by CR LF, as a text list saves them.
std::string LineasCRLF(const std::string& texto);

}  // namespace zorbel::facturacion
