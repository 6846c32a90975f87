#pragma once
// The SAT's CFDI 4.0 catalogues that the program carries (data/sat/catalogos,
// embedded at build time): their rows as the SAT publishes them, and the
// loading of those the run reads into an empty database.

#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace zorbel::db::sat {

// One row: the values in the order of the catalogue's columns (see
// data/sat/catalogos/schemas), as text; a flag reads "1" or "".
using Fila = std::vector<std::string>;

// The rows of the catalogue "regimenes_fiscales", "formas_pago",
// "metodos_pago", "usos_cfdi", "exportaciones", "objetos_impuestos",
// "monedas", "claves_unidades", "tipos_relaciones" or "paises". Raises DbError for any
// other name.
const std::vector<Fila>& Catalogo(std::string_view nombre);

// The row of `clave` (first column) in `nombre`, or nullptr.
const Fila* Buscar(std::string_view nombre, std::string_view clave);

// The name of a country (c_Pais key, "USA") as an address writes it: the
// catalogue's description without its article ("Estados Unidos", "Reino
// Unido"); "México" for an empty key, the key itself when unknown.
std::string NombrePais(std::string_view clave);

// The values of one "INSERT INTO t VALUES(...);" line ('' inside a quoted
// text is one quote). Raises DbError for a line of another form.
Fila LeerValores(std::string_view linea);

// Fills the run's catalogue tables (regimes, payment forms and methods, CFDI
// uses, export, tax object, relation types, units, currencies: the peso
// first, as currency 1 "Pesos" with symbol "M.N.") from the carried
// catalogues. Runs inside the caller's transaction.
void CargarCatalogos(Database& db);

// Adds to those tables (but units and currencies) the carried rows whose
// key they lack, keeping the rows and ids they have: the demo's short
// catalogues become whole without renumbering what its invoices use.
void CompletarCatalogos(Database& db);

}  // namespace zorbel::db::sat
