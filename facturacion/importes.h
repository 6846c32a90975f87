#pragma once
// The money of an invoice: line amounts from the lines as entered, the
// invoice totals and the total in words. Amounts are util::Currency (four decimals;
// a double converts rounding to the nearest, ties to even); every figure
// written to the grid or shown is two-decimal ("###,###,##0.00"), and the
// invoice totals are the sums of those two-decimal line figures.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facturacion/etapas.h"
#include "util/currency.h"

namespace zorbel::facturacion {

// `valor` rounded to two decimals the way the system does it: written as
// "###,###,##0.00" (half away from zero) and read back.
util::Currency RedondearDosDecimales(util::Currency valor);

// `valor` as money (ties to even), or nothing when it is not finite or its
// magnitude reaches 922,337,203,685,477, the edge of util::Currency.
std::optional<util::Currency> ADinero(double valor);

// The message for an amount of line `row` (by its grid column `col`) that
// leaves the range of money: "El importe de la columna Total, renglón 2,
// excede el máximo permitido. "
std::string MensajeFueraDeRango(int col, int row);

// What keeps a typed quantity or price from being read (LeerValor).
enum class FallaValor { ninguna, falta, no_es_numero, decimales, negativo };

// The quantity (when `cantidad`) or price as typed, blanks around it
// allowed, or nothing with the reason in `falla`: a missing value (blank or
// "-"), one that is not a decimal number (a comma only groups thousands, as
// in 1,234.50; no sign but "-", no exponent), more decimals than kept (a
// quantity four, a price six), a negative value.
std::optional<double> LeerValor(std::string_view texto, bool cantidad, FallaValor* falla);

// LeerValor for line `row`, or nothing with `mensaje` naming the line and
// the value.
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

// The total in words in the currency of code `clave` (c_Moneda) with
// `decimales` decimals: MXN as "... PESOS 16/100 M.N.", USD as "...
// DÓLARES 16/100 USD", any other by its code ("... 16/100 EUR"; "... JPY"
// for a currency without decimals, "... 250/1000 KWD" for three).
std::string TotalEnLetraMoneda(util::Currency total, const std::string& clave, int decimales);

// The run's total in words: in the constants' currency (Moneda, with the
// database's `simbolo`) when the invoice is in it, else TotalEnLetraMoneda
// of the invoice's currency (Catalogos::CveMoneda).
std::string TotalEnLetraDeLaCorrida(const RunState& s, util::Currency total,
                                    const std::string& simbolo);

// The message for a discount of line `row` as typed that LeerValor refuses
// for `falla`.
std::string MensajeDescuento(std::string_view texto, FallaValor falla, int row);

// Upper case of UTF-8 text for the Spanish letters (a-z, á é í ó ú ü ñ and
// the rest of Latin-1); other characters stay as they are.
std::string MayusculasUtf8(const std::string& texto);

// What the figures of a line depend on besides the line: the company's IVA
// percentage (16.0000) for a line whose profile gives no rate, the
// border-region stimulus (IVA at 8 % in place of 16 %) and the decimals of
// the invoice's currency.
struct ReglasImportes {
  util::Currency porcentaje_iva;
  bool estimulo_fronterizo = false;
  int decimales = 2;
};

// The figures of an invoice computed from its lines.
struct TotalesFactura {
  std::vector<ImportesLinea> lineas;  // one per line, in order
  // The sums of the lines' figures: Importe before discounts, Subtotal
  // after them.
  util::Currency Importe, Descuento, Subtotal, IEPS, IVA, RetIVA, RetISR, Total;
  // One message per value that could not be used, each naming its line; a
  // line with such a value counts as zero. Empty when every line was read.
  std::string errores;
};

// The invoice figures of `lineas` with IVA at `porcentaje_iva`: per line the
// quantity and price as typed (a line whose key, quantity and price are all
// blank counts as zero), Importe = quantity × price to two decimals,
// Subtotal, IVA and Total to two decimals as shown; the invoice figures are
// the sums of the line figures. A value that LeerValorTexto refuses, an
// amount at or beyond the largest one, or a price beyond what the document
// carries to six decimals (about 9.2 × 10^12), is a message in `errores`.
TotalesFactura CalcularTotalesFactura(const std::vector<LineaFactura>& lineas,
                                      util::Currency porcentaje_iva);

// The same with the taxes of each line's profile (LineaFactura::perfil) and
// its discount (LineaFactura::Descuento, read as a price): per line Importe
// = quantity × price, Descuento, Subtotal = Importe − Descuento, IEPS on
// the Subtotal, IVA at the profile's rate (or the company's; 8 % for 16 %
// under the stimulus; none when exempt) on Subtotal + IEPS, IVA withheld on
// Subtotal + IEPS, ISR withheld on the Subtotal, Total = Subtotal + IEPS +
// IVA − withholdings; every amount rounded half away from zero to the
// currency's decimals, taxes from the exact product of base and rate. A
// line whose profile is not 02 (01, 03, 04) carries no taxes. Refused with a
// message naming the line: a discount that is no number or larger than the
// line's Importe, an object of tax other than 01 to 04, IEPS or withholdings
// on a line that carries no taxes, a rate the SAT's c_TasaOCuota does not
// have (IVA 16 %, 8 %, 0 %; IEPS at its fixed rates; IVA withheld above 0
// up to 16 % and never above the IVA transferred; ISR withheld above 0 up
// to 35 %).
TotalesFactura CalcularTotalesFactura(const std::vector<LineaFactura>& lineas,
                                      const ReglasImportes& reglas);

// CalcularTotales: CalcularTotalesFactura over the run's lines; each line
// takes its figures, the invoice takes the sums (Importes) and its total in
// words (TotalLetra). `simbolo` is the
// symbol of the currency `Moneda`. The border-region stimulus is the
// series' (a credit note carries its invoice's rates, whatever its own
// series), and an invoice's line at 8 % on a series without it is refused
// naming the line and the series, its figures kept for the screen. The
// result fails with the messages of
// `errores` when a value could not be used, so the save run ends at its
// pre-checks.
Resultado CalcularTotales(Corrida& c, const std::string& simbolo);

}  // namespace zorbel::facturacion
