#pragma once
// A definitive export of goods (Exportacion 02): the ComercioExterior 2.0
// complement of the run's invoice, its arithmetic, and what keeps the run
// from issuing it, said before anything is stored.

#include <optional>
#include <string>
#include <vector>

#include "facturacion/comprobante.h"
#include "facturacion/run_state.h"
#include "util/currency.h"
#include "util/decimal.h"

namespace zorbel::facturacion {

// The merchandise of the samples and sample books, valued against the
// concepts' discounts (not computed here: refused).
inline constexpr const char kFraccionMuestras[] = "9801000100";
// The customs unit of a service.
inline constexpr const char kUnidadAduanaServicio[] = "99";
// The unit of a service (c_ClaveUnidad).
inline constexpr const char kClaveUnidadServicio[] = "E48";

// The value in dollars of `importe` (in the invoice's currency, whose
// exchange rate is `tipo_cambio`, 1 for MXN) at `tipo_cambio_usd` pesos per
// dollar, rounded half up to the cent: Importe × TipoCambio /
// TipoCambioUSD. Always inside the SAT's bounds of that formula.
util::Currency ValorDolares(util::Currency importe, util::Decimal tipo_cambio,
                            util::Decimal tipo_cambio_usd);

// `cantidad` units sold, `factor` customs units each, rounded half up to
// three decimals.
util::Decimal CantidadAduana(util::Decimal cantidad, util::Decimal factor);

// The customs unit value (six decimals, half up) that times
// `cantidad_aduana` gives `valor_dolares` within the SAT's bounds (the
// quantity written with three decimals, the value with six). Zero for a
// zero quantity.
util::Decimal ValorUnitarioAduana(util::Currency valor_dolares, util::Decimal cantidad_aduana);

// The sum of the merchandises' values in dollars (two decimals each).
util::Currency TotalUSD(const std::vector<MercanciaCce>& mercancias);

// The invoice's exchange rate as the formulas take it: 1 for MXN, else the
// rate of the invoice's currency; absent when it has none.
std::optional<util::Decimal> TipoCambioDeLaCorrida(const RunState& e);

// What an address lacks or has wrong for the complement, as clauses each
// ended by "; " (empty when nothing): a receiver's abroad (street, state by
// c_Estado where its country Pais has states there, postal code by the
// country's pattern, lengths) and the issuer's in Mexico (street, c_Estado
// of MEX, c_Municipio and c_Localidad of that state, c_Colonia of four
// digits).
std::string ProblemaDomicilioExtranjero(const DomicilioCce& d);
std::string ProblemaDomicilioEmisor(const DomicilioCce& d);
// The company's address keys that are given (empty ones are not checked):
// c_Estado of MEX, c_Municipio and c_Localidad of that state, c_Colonia of
// four digits; clauses as above.
std::string ProblemaClavesDomicilio(const std::string& estado, const std::string& municipio,
                                    const std::string& localidad, const std::string& colonia);

// The complement of the run's export (e.exportacion.Clave "02"; nullopt
// otherwise): the issuer's address by the company's keys, the foreign
// receiver's address and tax id, one merchandise per product key with the
// sums of its lines (customs quantity = Σ quantity × factor_aduana; value in
// dollars by the formula above on the sum of its Importe; a service,
// ClaveUnidad E48 or customs unit 99, without a tariff code). What cannot
// be issued is appended to `problemas`, one sentence each, with the SAT's
// rule code where it has one: then the complement may be partial and must
// not be issued.
std::optional<ComercioExteriorCfdi> ComercioExteriorDeLaCorrida(const RunState& e,
                                                                std::string* problemas);

// What keeps the run's export from being issued (ComercioExteriorDeLaCorrida's
// sentences); empty when it is no export or nothing does.
std::string ProblemaComercioExterior(const RunState& e);

}  // namespace zorbel::facturacion
