#pragma once
// The master data of a run, read from the administrative database: the
// company, its active folio series with the stamping settings, the
// catalogue defaults, the annual IVA rate, the next invoice number, the stamp
// balance, the customer, the products and the currency symbol. Every value
// is bound as a parameter (a key or RFC with quotes or semicolons is looked
// up literally); the first row of each query is read.
//
// Columns are read in three ways: strict (a null, or an empty result, is an
// error naming the column and the view: db::DbError, which ends the run),
// as text (a null is empty) and tested (a null gives the stated default).

#include <cstdint>
#include <optional>
#include <string>

#include "db/database.h"
#include "facturacion/etapas.h"
#include "facturacion/run_state.h"
#include "facturacion/terminos.h"
#include "util/currency.h"

namespace zorbel::facturacion {

// The company (the lowest idempresa), its CSD file names and stored password,
// and its active series for NomComprobante and Version (the lowest serie).
// `clave_cifrado` is the setting clave.cifrado, used when a password is
// stored. Raises db::DbError for a missing company or series or a null in a
// strict column, ClaveGuardadaError for a stored password that cannot be
// read. Creates RutaFacturas (one level) when it does not exist.
// `serie`, when given, names the series to use instead: when it is not an
// active one of the company the default is loaded (AplicarTerminos then
// refuses the run, naming the active ones).
void CargarEmpresa(db::Database& bd, const std::string& clave_cifrado, RunState& s,
                   const std::string& serie = {});

// The names of the company's active series of NomComprobante and Version,
// separated by ", ".
std::string SeriesActivas(db::Database& bd, const RunState& s);

// The catalogue ids and descriptions of the chosen method, form and use,
// the conditions, the currency with its decimals and, for a currency other
// than MXN, its exchange rate, into the state's catalogues. Fails naming
// a key the database's catalogue lacks.
Resultado PonerTerminos(db::Database& bd, Corrida& c, const TerminosElegidos& t);

// The catalogue defaults, the IVA rate of year `ejercicio`, the IVA account,
// and the next invoice number of the company's series in
// `c.numero_factura`. A catalogue key not found leaves its id 0 and
// its texts empty.
void CargarCatalogos(db::Database& bd, Corrida& c, int ejercicio);

// The highest number of the company's electronic customer invoices stored
// under `serie`, or 0.
int32_t UltimoNumeroFactura(db::Database& bd, const RunState& s, const std::string& serie);

// The next number of the run's series (estado.folio): one above the last
// stored, never below the series' starting folio.
int32_t SiguienteNumeroFactura(db::Database& bd, const RunState& s);

// Inside the transaction that stores the invoice: keeps the company's
// invoice numbers to this transaction until it ends (SQLite's write lock
// does so already; PostgreSQL takes a lock of its own), then moves
// NumFactura, Folio and numero_factura to the next free number when the one
// read before was taken meanwhile. Concurrent runs thus queue for a number
// instead of all drawing the same one.
void TomarNumeroFactura(db::Database& bd, Corrida& c);

// The newest rate of `tipo` whose year is not after `ejercicio`, or −1.
util::Currency PorcentajeAnual(db::Database& bd, const std::string& tipo, int ejercicio);

// The oldest stamp package with a balance: sets IDEmpresaTimbre and
// SaldoTimbres (0 and 0 when none) and returns true when both are positive.
bool HaySaldoTimbres(db::Database& bd, RunState& s);

// The customer number `numero` (a whole number) among those whose trimmed
// RFC equals trimmed `rfc`; nothing when there is none.
std::optional<db::Row> BuscarClientePorNumero(db::Database& bd, const std::string& rfc,
                                              const std::string& numero);

// The customer whose trimmed RFC equals trimmed `rfc` (and whose number is
// c.terminos.cliente when one is asked for): its fields (the
// stored RFC replaces RFCCliente), CveUsoCFDI "G03", IDRFC from the rfc
// table. A customer not found leaves the
// fields as they were (IDRFC is still looked up with RFCCliente).
void BuscarCliente(db::Database& bd, Corrida& c, const std::string& rfc);

// The product whose trimmed key equals trimmed `clave`: the current product
// fields. A product without an account of its own, or
// not found, gets the general sales account. Always true.
bool BuscarProducto(db::Database& bd, Corrida& c, const std::string& clave);

// The symbol of the currency `tipo`, or empty.
std::string SimboloMoneda(db::Database& bd, const std::string& tipo);

}  // namespace zorbel::facturacion
