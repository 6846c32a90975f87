#pragma once
// The money of an invoice: line amounts from the product grid, the invoice
// totals and the total in words. Amounts are util::Currency (four decimals;
// a double converts rounding to the nearest, ties to even); every figure
// written to the grid or shown is two-decimal ("###,###,##0.00"), and the
// invoice totals are the sums of those two-decimal line figures.

#include <optional>
#include <string>
#include <string_view>

#include "app/etapas.h"
#include "util/currency.h"

namespace zorbel::app {

// `valor` rounded to two decimals the way the system does it: written as
// "###,###,##0.00" (half away from zero) and read back.
util::Currency RedondearDosDecimales(util::Currency valor);

// `valor` as money (ties to even), or nothing when it is not finite or its
// magnitude reaches 922,337,203,685,477, the edge of util::Currency.
std::optional<util::Currency> ADinero(double valor);

// The message for an amount of grid column `col`, row `row`, that leaves the
// range of money: "El importe de la columna Total, renglón 2, excede el
// máximo permitido. "
std::string MensajeFueraDeRango(int col, int row);

// The quantity or price of grid row `row` as typed (`col` is kColCantidad or
// kColPrecio), or nothing with `mensaje` naming the line and the value: a
// missing value, one that is not a decimal number (a comma only groups
// thousands; no exponent), more decimals than kept (a quantity four, a price
// six), a negative value.
std::optional<double> LeerValorLinea(const GridProductos& grid, int col, int row,
                                     std::string* mensaje);

// The same for a text typed for line `row` (a quantity when `cantidad`).
std::optional<double> LeerValorTexto(std::string_view texto, bool cantidad, int row,
                                     std::string* mensaje);

// The message for a line amount (row > 0) or the invoice total (row 0) at or
// beyond 100,000,000,000.00, the largest amount an invoice carries.
std::string MensajeImporteMaximo(int row);

// The display rule of the line cells: "###,###,##0.00", empty for zero.
std::string TextoCelda(util::Currency valor);

// The cents of the total in words: "00" for none, otherwise the number of
// cents without a leading zero (1,234.05 gives "5").
std::string CentavosTexto(util::Currency total);

// The total in words: the upper-cased words of the whole part, the currency
// name, the cents and the currency symbol, as the totals panel shows it
// ("DOSCIENTOS ... PESOS 16/100 M.N."). Negative totals are written by their
// magnitude.
std::string TotalEnLetra(util::Currency total, const std::string& moneda,
                         const std::string& simbolo);

// Upper case of UTF-8 text for the Spanish letters (a-z, á é í ó ú ü ñ and
// the rest of Latin-1); other characters stay as they are.
std::string MayusculasUtf8(const std::string& texto);

// CalcularTotales: for every data row the line amounts (Importe, Subtotal,
// IVA, Total), written to grid columns 5 to 7; then the invoice totals as the
// sums of those columns, the invoice-level copies, the three total edits and
// TotalLetra in pnlTotalaPagarLetra. `simbolo` is the symbol of the currency
// `Moneda`.
//
// A row whose key, quantity and price are all blank counts as zero. A
// quantity or price that LeerValorLinea refuses, or an amount beyond the
// largest one, does not stop the computation: the row counts as zero,
// its message (naming row and column) is appended to `Mensajes` and
// `HayError` is set, so the save run ends at its pre-checks.
void CalcularTotales(Corrida& c, const std::string& simbolo);

}  // namespace zorbel::app
