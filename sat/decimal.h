#pragma once
// Exact decimal amounts for the SAT's sums and rounding windows: a value as
// written in a CFDI attribute, held in millionths, with the number of
// decimals it was written with.

#include <optional>
#include <string>
#include <string_view>

namespace zorbel::sat {

__extension__ using Entero = __int128;  // GCC and Clang; exact to 38 digits

struct Decimal {
  Entero millonesimas = 0;  // the value × 10^6
  int decimales = 0;        // digits written after the point

  friend bool operator==(const Decimal& a, const Decimal& b) {
    return a.millonesimas == b.millonesimas;
  }
  friend auto operator<=>(const Decimal& a, const Decimal& b) {
    return a.millonesimas <=> b.millonesimas;
  }
  Decimal operator+(const Decimal& o) const { return {millonesimas + o.millonesimas, 0}; }
  Decimal operator-(const Decimal& o) const { return {millonesimas - o.millonesimas, 0}; }
};

// "123", "123.45", "-0.5": at most 6 decimals and 24 integer digits; nothing
// for any other text.
std::optional<Decimal> LeerDecimal(std::string_view texto);

// Rounded half away from zero to `n` decimals (0 to 6).
Decimal Redondear(Decimal d, int n);

// The value written with exactly `n` decimals ("116.00").
std::string Texto(Decimal d, int n);

// The SAT's window for an amount computed as a × b, where each factor may
// have been rounded to the decimals it is written with (`b_exacto` treats b
// as exact, as a tax rate is): the lower bound is truncated and the upper
// bound rounded up to `n` decimals. Nothing when the product is too large
// to compute exactly.
struct Ventana {
  Decimal inferior, superior;
  bool Contiene(const Decimal& d) const { return inferior <= d && d <= superior; }
};
std::optional<Ventana> VentanaProducto(const Decimal& a, const Decimal& b, bool b_exacto, int n);

}  // namespace zorbel::sat
