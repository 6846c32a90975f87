#pragma once
// Amounts written in Spanish words: CantidadEnLetras for the printed invoice
// and the TLetras component for the totals panel of the issuing run.

#include <stdexcept>
#include <string>

namespace zorbel::util {

// The amount in upper-case words, the printed-invoice form:
// 2000001.50 gives "(DOS MILLONES UN PESOS 50/100 M.N.)", 1000 gives
// "(UN MIL PESOS 00/100 M.N.)", 0 gives "(PESOS 00/100 M.N.)". The amount is
// first rounded to two decimals (half away from zero, as FormatTwoDecimals).
// Amounts of a thousand millions and more go on in the same style
// ("UN MIL QUINIENTOS MILLONES "). Throws std::out_of_range, with a
// Spanish message saying the range (the largest amount written is
// 999,999,999,999.99), for negative amounts, NaN, and amounts that round to
// 10^12 or more.
std::string CantidadEnLetras(double amount);

// Writes `Numero` in lower-case words with `Moneda` after the integer words
// and the cents, when there are any, as " con " + cents words + `Centavos`:
// 1234 gives "mil doscientos treinta y cuatro " (with empty `Moneda`),
// 2500000 "dos millones quinientos mil ", 0.5 with "pesos" and "centavos"
// "cincuenta centavos". `Masculino` chooses un/una, cientos/cientas...; counts
// of millions, billions and trillions are always masculine. Integer parts of
// 10^19 and more (or infinite) are written "# # # # # # # # #". Texts are
// UTF-8 ("millón", "dieciséis").
class TLetras {
 public:
  bool Masculino = true;
  // The amount to write; the conversion replaces it by its absolute value.
  double Numero = 0;
  // Kept for the callers; the conversion does not use it.
  char Separador = '.';
  std::string Moneda;
  std::string Centavos;

  std::string Convertir();
};

}  // namespace zorbel::util
