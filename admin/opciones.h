#pragma once
// Helpers shared by the set-up commands of zorbel-admin: "--name value"
// options, the database of the settings, and the checks of master data
// against the forms the SAT publishes.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/comandos.h"
#include "db/database.h"
#include "util/currency.h"
#include "util/zona_horaria.h"

namespace zorbel::admin {

using Opciones = std::map<std::string, std::string, std::less<>>;

// Reads args[desde...] as "--name value" pairs, each name one of
// `permitidas` and given once. On failure writes why to ctx.err and returns
// nothing.
std::optional<Opciones> LeerOpciones(const Args& args, size_t desde,
                                     const std::vector<std::string_view>& permitidas,
                                     Contexto& ctx);

// The database the settings name, at the schema version of this program.
// Raises db::DbError with a message saying what to do otherwise.
std::unique_ptr<db::Database> AbrirBdActual(Contexto& ctx);

// Each check gives the reason in Spanish, or the empty text when the value
// is right.
// RFC of a natural person (13 characters: 4 letters) or a legal person
// (12: 3 letters), "Ñ" and "&" allowed, a date that exists, homoclave.
std::string RevisarRfc(const std::string& rfc);
// "Física" for a 13-character RFC, "Moral" for 12, else empty.
std::string TipoPersonaDeRfc(const std::string& rfc);
// Five digits.
std::string RevisarCodigoPostal(const std::string& cp);
// The regime in the SAT's catalogue, in force, and open to the person type
// ("Física" or "Moral").
std::string RevisarRegimen(const std::string& regimen, const std::string& tipo_persona);
// The CFDI use `uso` is in the SAT's catalogue and open to the person type
// and the receiver's regime.
std::string RevisarUso(const std::string& uso, const std::string& tipo_persona,
                       const std::string& regimen);
// The SAT product or service key: eight digits.
std::string RevisarClaveProdServ(const std::string& clave);
// The SAT unit key: in the SAT's units catalogue.
std::string RevisarClaveUnidad(const std::string& clave);
// The company's time zone (setting cfdi.zona_horaria, America/Mexico_City
// by default); nothing, with the reason written to ctx.err, when it does
// not load.
std::optional<util::ZonaHoraria> ZonaEmpresa(Contexto& ctx);

// A price of the products' catalogue, read as the run reads a typed price
// (thousands commas as in 1,234.50, blanks around it; facturacion::LeerValor), with
// its value in `valor`; refused when it is not such a number, is negative,
// has more decimals than the catalogue keeps (four; zeros past them are
// fine) or reaches 10^12.
std::string RevisarPrecio(const std::string& precio, util::Currency* valor);
// A text the CFDI carries in an attribute (a name, a description, a product
// key), as the SAT's schema takes it: after runs of blanks are made one, 1
// to `maximo` characters and no "|" (it separates the data of the cadena
// original). `que` names the value in the reason ("el nombre").
std::string RevisarTextoCfdi(const std::string& valor, const std::string& que, size_t maximo);

}  // namespace zorbel::admin
