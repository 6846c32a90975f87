#pragma once
// The issuance of the CFDI 4.0 of a stored invoice: the document built from
// the run state and the product grid, sealed with the company's CSD, written
// as the sealed file, stamped by the folio series' PAC (its SOAP service, or
// the external stamping program), stored with the invoice, and, once it
// carries the stamp, the fiscal folio recorded and one stamp consumed.
//
// Files go to the invoice folder RutaFacturas:
//   sealed:  Emisor Rfc + " - " + Serie + number + "_.xml"
//   stamped: the same base name + "__Timbrado.xml" (the PAC's bytes + CR LF),
//            or, when that name holds another document (another UUID), the
//            same base name + "__Timbrado_" + UUID + ".xml"; the PDF beside
//            it under the same name

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/database.h"
#include "facturacion/certificado_llave.h"
#include "facturacion/etapas.h"
#include "facturacion/procesos.h"
#include "facturacion/prompt.h"
#include "stamping/http_transport.h"
#include "util/clock.h"
#include "util/settings.h"

namespace zorbel::facturacion {

// What the stamped file's base name adds to the sealed one's.
inline constexpr const char kSufijoTimbrado[] = "__Timbrado";

// The names of the PAC branches (exact, case-sensitive).
inline constexpr const char kPacServicio[] = "Facturación Moderna";
inline constexpr const char kPacPrograma[] = "FEL";

// The external stamping program ("FEL"), from the settings
// timbrado.programa (its path), timbrado.programa_argumentos (its arguments
// separated by ";", where {sellado}, {carpeta} and {nombre} stand for the
// sealed file, the invoice folder and the stamped file's base name) and
// timbrado.programa_tiempo (seconds it may take). It must leave
// {carpeta}/{nombre}.xml, the sealed document stamped.
struct ProgramaTimbrado {
  std::filesystem::path ruta;
  std::vector<std::string> argumentos = {"{sellado}", "{carpeta}", "{nombre}"};
  int limite_ms = 120000;
};
ProgramaTimbrado LeerProgramaTimbrado(const util::Settings& ajustes);

// Everything the issuance talks to. Every reference must outlive the call.
struct ServiciosEmision {
  db::Database& bd;
  Criptografia& cripto;
  Prompt& prompt;
  stamping::HttpTransport& transporte;
  Espera& espera;
  ArranqueProgramas& arranque;
  ProgramaTimbrado programa{};
  // The clocks the stamp's date is checked against: the issuer's (that of
  // the document's Fecha; the machine's when null) and the PAC's (central
  // Mexico when null and its zone can be read, else the issuer's).
  const util::Clock* reloj = nullptr;
  const util::Clock* reloj_pac = nullptr;
};

// Before anything is stored: checks that the series names a PAC this build
// can use, opens the private key once (AbrirLlave; SellarCFDI signs with it)
// and checks it against the certificate (RevisarLlave). Failed (code 0),
// with the reason, when the run must stop.
Resultado PrepararEmision(Corrida& c, ServiciosEmision& s);

// Inside the transaction that stores the invoice: builds the CFDI 4.0,
// seals it, writes the sealed file, stores the sealed XML
// (stpAltaFacturaXML), reserves one stamp of the package
// (stpAltaEmpresasTimbresDet, dated with the invoice's date until the stamp
// comes) and marks the invoice "sellada". With a Version other than "4.0"
// nothing is issued and the result is ok. Failed (code 0), with the
// reason, when the transaction must be rolled back: a grid cell that is
// not a number, transfers that do not add up to the invoice IVA, a failed seal or cadena, a sealed
// file that cannot be written, no stamp left, a record that fails.
Resultado SellarCFDI(Corrida& c, ServiciosEmision& s);

// The codes of stpAltaEmpresasTimbresDet when it takes no stamp: the package
// has no balance left, or does not exist.
inline constexpr int32_t kPaqueteSinSaldo = -142;
inline constexpr int32_t kPaqueteInexistente = -141;

// Reserves one stamp (stpAltaEmpresasTimbresDet) from the package of
// `e.timbres`; when that one has none left, from the first package with a
// balance in the order of HaySaldoTimbres (which sets `e.timbres` to it).
// Failed when no package has a stamp left or the procedure fails otherwise,
// with what the last call said.
Resultado ReservarTimbre(db::Database& bd, RunState& e);

// The one place where the sealed document leaves the program: sends
// XMLSellado to the series' PAC (its second address when the first fails)
// and checks the answer against what was sent (app/respuesta_pac.h) and
// against the fiscal folios already stored. A repeat answered "previously
// stamped" (307) with the original stamp counts as stamped. Sets Estado to
// enviada before sending and to timbrada on success; the result says how
// it ended and, when it failed, why.
ResultadoEnvio EnviarAlPac(Corrida& c, ServiciosEmision& s);

// Inside a transaction of the caller: writes the stamped file, stores the
// stamped XML (stpAltaFacturaXML), the UUID (stpActualizarFac) and the stamp
// data (stpAltaFacturaTimbrado), dates the reserved stamp and marks the
// invoice "timbrada". Exclusive: its first statement moves the invoice from
// "sellada" to "timbrada", so of two runs holding the same stamp only one
// stores it; for the other an invoice already stamped with the same UUID is
// done (ok, nothing written), one with another UUID is reported and never
// overwritten (failed; the other stamped document goes to a file of its own,
// base name + "_" + UUID + ".xml"). Failed (code 0), with the reason, when
// a record failed (the caller rolls back; the stamped file stays on disk).
// Ok with a warning when the stamped file could not be written. When a
// record throws after that warning, the exception goes on as
// TrabajoInterrumpido carrying it.
Resultado RegistrarTimbre(Corrida& c, ServiciosEmision& s);

// Checks a stamped document against XMLSellado (facturacion/respuesta_pac.h)
// and against the fiscal folios stored for other invoices, whatever the case
// of their letters, before anything of it is written; on success writes the
// stamped file (flushed to disk) and sets XMLTimbrado, the stamp data (the
// UUID in upper case, as it is stored) and Estado timbrada. Failed (code 0)
// with the reason, nothing written.
Resultado AceptarTimbrado(Corrida& c, ServiciosEmision& s, const std::string& timbrado);

// Removes the sealed file (RutaXMLSellado) of an invoice that is gone (never
// sent, or refused): only when it holds the document sealed (XMLSellado, with
// or without the byte order mark the external program is given); a file of
// that name holding anything else is left alone.
void QuitarSellado(const RunState& e);

// Sets the stored issuance state of the run's invoice.
void MarcarEstado(db::Database& bd, const RunState& e, const char* estado);

// The whole issuance without the run's transactions, for callers that
// store nothing else: PrepararEmision, SellarCFDI, EnviarAlPac and, once
// stamped, RegistrarTimbre. Ok when stamped and recorded; otherwise the
// result of the part that failed.
Resultado EmitirCFDI(Corrida& c, ServiciosEmision& s);

}  // namespace zorbel::facturacion
