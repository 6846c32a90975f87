#pragma once
// Amounts of the printed representation: attribute texts read as decimal
// numbers and written with the report's picture formats.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorbel::printing {

// A decimal amount held as the value times 1,000,000 (six decimals).
struct Decimal {
  int64_t micros = 0;

  friend Decimal operator+(Decimal a, Decimal b) { return Decimal{a.micros + b.micros}; }
  Decimal& operator+=(Decimal o) {
    micros += o.micros;
    return *this;
  }
};

inline double ComoDouble(Decimal d) {
  return static_cast<double>(d.micros) / 1e6;
}

// The number written in an attribute text: optional blanks, an optional
// sign, digits with an optional "." and decimals. Decimals beyond the sixth
// are rounded half away from zero. Empty text, any other text and values
// of 10^12 or more in magnitude read as 0.
Decimal LeerNumero(std::string_view text);

// True when `text` is a number (as LeerNumero reads it) of 10^12 or more in
// magnitude, which LeerNumero reads as 0.
bool FueraDeRango(std::string_view text);

// True when `text` is a number as LeerNumero reads one, of any magnitude.
bool EsNumero(std::string_view text);

// An amount the printed document shows, named `nombre` in the refusal: an
// empty text is 0; a text that is no number ("NaN", "INF", "1e3", "12,00")
// or one of 10^12 or more in magnitude throws ReportError rather than print
// a zero on paper.
Decimal ImporteImprimible(std::string_view text, std::string_view nombre);

// `value` with thousands separated by "," and at least one integer digit,
// rounded half away from zero to `max_decimals` (0..6) and then written
// with the decimals it needs but at least `min_decimals`; no decimal point
// when it writes none. "-" only before a value that is not zero once
// rounded.
std::string FormatoDecimal(Decimal value, int min_decimals, int max_decimals);

// "###,###,##0.00": 1234.5 gives "1,234.50".
std::string FormatoImporte(Decimal value);
// A unit price or a quantity exactly as the document writes it: thousands
// separated by ",", leading zeros and "+" dropped, every decimal the text
// carries kept (none rounded away), trailing zeros dropped down to two for
// a price ("12.5" gives "12.50", "12.345679" stays "12.345679") and to none
// for a quantity ("2.000000" gives "2"). "-" only before a value that is not
// zero. A text that is not a number (as LeerNumero reads one) prints as
// zero ("0.00", "0").
std::string FormatoPrecio(std::string_view text);
std::string FormatoCantidad(std::string_view text);

}  // namespace zorbel::printing
