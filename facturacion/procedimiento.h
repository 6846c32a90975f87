#pragma once
// Stored-procedure calls of the issuing run in their common pattern: the
// parameters bound by name in a fixed order, the checked
// parameters tested for null in their own order ("El parámetro pX está
// vacío. "), −5 without running the procedure when any is null, otherwise the
// procedure's RETURN_VALUE, with a non-positive code turned into its message.
//
// What "null" means for a parameter of a typed run state. The system bound
// every value through a typed setter, so in practice its parameters were never
// null; the checks guard against values that the layer below cannot give.
// Here a parameter is null only when its value cannot be represented:
//   integer   never null (an int32 always has a value);
//             taken from text (NumCliente and the approval numbers are text
//             in the run state): null when the text is not a decimal int32
//   text      never null; an empty text is sent as the empty string
//   money     never null
//   double    null when NaN or infinite
//   boolean   never null
//   date-time null when it is not a real calendar date and time, or when it is
//             the never-set value (30/12/1899 00:00:00, the platform's zero)

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "facturacion/resultado.h"
#include "util/clock.h"
#include "util/currency.h"

namespace zorbel::facturacion {

// The result of a call that was not executed because a parameter was null.
inline constexpr int32_t kParametroVacio = -5;

// Typed parameter values; std::monostate is null.
db::Value Entero(int32_t v);
db::Value EnteroDeTexto(const std::string& texto);
db::Value Texto(std::string v);
db::Value Dinero(util::Currency v);
db::Value Doble(double v);
db::Value Logico(bool v);
db::Value FechaHora(const util::DateTime& v);

// True for a real calendar date and time other than the never-set value.
bool FechaValida(const util::DateTime& v);
// "yyyy-mm-ddThh:nn:ss" (the stamp's date) read as a date and time; false
// when the text has another form or is not a real date.
bool LeerFechaTimbrado(const std::string& texto, util::DateTime* fecha);
// A date and time as the database gives it back (its first 19 characters,
// whatever follows: fractions, a zone); the never-set value when it is not
// one.
util::DateTime FechaGuardada(const std::string& texto);
// An amount as the engines give it back ("232", "232.0", "232.0000"); zero
// when the column is empty.
util::Currency ImporteGuardado(const db::Row& r, const char* col);

// "El parámetro " + nombre + " está vacío. "
std::string MensajeVacio(const std::string& nombre);

// A return code and the message of the call that returned it.
struct MensajeCodigo {
  int32_t codigo;
  const char* mensaje;
};

enum class Verificar { si, no };

struct LlamadaProcedimiento {
  std::string procedimiento;             // "stpAltaFacturaMaestro;1"
  db::Params parametros;                 // in binding order
  std::vector<std::string> verificados;  // names tested for null, in test order
  std::vector<MensajeCodigo> codigos;    // messages of known non-positive codes
  std::string desconocido;               // message of any other non-positive code

  // Binds the next parameter and, with Verificar::si, tests it next.
  void Poner(const std::string& nombre, db::Value valor, Verificar v = Verificar::si) {
    parametros.push_back({nombre, std::move(valor)});
    if (v == Verificar::si) verificados.push_back(nombre);
  }
};

// Runs `llamada` in the common pattern: the result's code is RETURN_VALUE,
// or kParametroVacio without running the procedure; its message is the
// call's alone (the "está vacío" messages, or the message of a
// non-positive code). A name in `verificados` that is not among the
// parameters counts as null. Database failures propagate as db::DbError.
Resultado Llamar(db::Database& bd, const LlamadaProcedimiento& llamada);

// Runs `llamadas`, all of one procedure, as Llamar runs each one after the
// other, with the calls that pass their null checks sent together
// (db::Database::CallProcedureRows: as few statements as the engine
// allows); the results in the calls' order. Every call is run, also after
// one refused: a caller that stops at the first refusal discards what
// followed with its transaction.
std::vector<Resultado> LlamarVarias(db::Database& bd,
                                    const std::vector<LlamadaProcedimiento>& llamadas);

// The message of `codigo` from `codigos`, or `desconocido`.
std::string MensajeDeCodigo(const LlamadaProcedimiento& llamada, int32_t codigo);

}  // namespace zorbel::facturacion
