#pragma once
// The issuance of the CFDI 4.0 of a stored invoice: the document built from
// the run state and the product grid, sealed with the company's CSD, written
// as the sealed file, stamped by the folio series' PAC (its SOAP service, or
// the external stamping program), stored with the invoice, and, once it
// carries the stamp, the fiscal folio recorded and one stamp consumed.
//
// Files go to the invoice folder RutaFacturas:
//   sealed:  Emisor Rfc + " - " + Serie + number + "_.xml"
//   stamped: the same base name + "__Timbrado.xml" (the PAC's bytes + CR LF)

#include "app/certificado_llave.h"
#include "app/etapas.h"
#include "app/procesos.h"
#include "app/prompt.h"
#include "db/database.h"
#include "stamping/http_transport.h"

namespace zorbel::app {

// The names of the PAC branches (exact, case-sensitive).
inline constexpr const char kPacServicio[] = "Facturación Moderna";
inline constexpr const char kPacPrograma[] = "FEL";

// Everything the issuance talks to. Every reference must outlive the call.
struct ServiciosEmision {
  db::Database& bd;
  Criptografia& cripto;
  Prompt& prompt;
  stamping::HttpTransport& transporte;
  Espera& espera;
  ArranqueProgramas& arranque;
};

// Opens the private key (AbrirLlave); false when that sets HayError. With
// Version "4.0" the result is that of GenerarCFDI40; with any other version
// nothing is issued and the result is true.
bool EmitirCFDI(Corrida& c, ServiciosEmision& s);

// Builds, seals, writes, stamps and stores the CFDI 4.0. False means the
// stored invoice must be undone; the reason is in Mensajes (HayError set):
// a grid cell that is not a number, IVA without rate rows, a failed seal or
// cadena, a sealed file that cannot be written, both stamping calls failed,
// or the stamping program that cannot be started. A failure to store the XML
// or to read the stamped XML back sets HayError with its message but the
// result stays true: the PAC has stamped the document by then.
bool GenerarCFDI40(Corrida& c, ServiciosEmision& s);

}  // namespace zorbel::app
