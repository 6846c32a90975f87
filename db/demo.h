#pragma once
// The demo company of a fresh installation: the data that a demo run needs,
// loaded into a database that already has the schema (CrearEsquema).

#include <string>

#include "db/database.h"
#include "util/clock.h"

namespace zorbel::db {

struct DatosDemo {
  std::string nomarchivocsd = "demo.cer";  // the certificate file in Cert/
  std::string clavecsd;                    // the key password as stored (enciphered)
  std::string url_timbrado;                // the PAC's stamping address
  std::string url_timbrado_resp;           // its second address (the retry)
  std::string usuario_pac;
  std::string clave_pac;
  std::string ruta_facturas;  // the invoice folder; empty gives FAC in the program folder
  util::DateTime hoy;         // date of the folio series and the stamp package
};

// The RFC and name of the demo company (its certificate carries them).
inline constexpr const char* kRfcDemo = "EKU9003173C9";
inline constexpr const char* kRazonSocialDemo = "ESCUELA KEMPER URGATE";

// Loads, in one transaction: the company with its CSD names and stored
// password; the "Facturación Moderna" PAC and the active "Factura CFD" 4.0
// series "A" (invoices), "P" (payment receipts) and "NC" (credit notes); the SAT catalogue rows the
// run reads (PUE, 03, G03, 01, 02 and neighbours); IVA of 16 % since 2010 (15 % for 2009); the
// sales, customers and "IVA POR COBRAR"/"16" accounts and those of the other taxes
// (AgregarCuentasImpuestos); the currencies "Pesos" (M.N.) and
// "Dólares"; a paid stamp package of 100 with balance 100; customers (a
// natural person, a legal person stored with a leading blank, the foreign
// XEXX010101000, the general public XAXX010101000 and one with a 4-digit
// postal code) with their [rfc] rows; and a dozen products P001 to P012.
// Raises DbError when the company table is not empty.
void CargarDemo(Database& db, const DatosDemo& datos);

}  // namespace zorbel::db
