#include "sat/decimal.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace zorbel::sat {

namespace {

constexpr uint64_t kPotencias[19] = {1ULL,
                                     10ULL,
                                     100ULL,
                                     1000ULL,
                                     10000ULL,
                                     100000ULL,
                                     1000000ULL,
                                     10000000ULL,
                                     100000000ULL,
                                     1000000000ULL,
                                     10000000000ULL,
                                     100000000000ULL,
                                     1000000000000ULL,
                                     10000000000000ULL,
                                     100000000000000ULL,
                                     1000000000000000ULL,
                                     10000000000000000ULL,
                                     100000000000000000ULL,
                                     1000000000000000000ULL};

Entero Potencia10(int n) {
  Entero p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Ceiling of a / b for b > 0.
Entero Techo(Entero a, Entero b) {
  Entero q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return q;
}

// Truncation toward zero, as the SAT's lower bound does.
Entero Truncar(Entero a, Entero b) {
  return a / b;
}

}  // namespace

std::optional<Decimal> LeerDecimal(std::string_view texto) {
  Decimal d;
  bool negativo = false;
  size_t i = 0;
  if (i < texto.size() && (texto[i] == '-' || texto[i] == '+')) {
    negativo = texto[i] == '-';
    ++i;
  }
  // The digits gathered 18 at a time in a machine word: a 128-bit product
  // for each digit costs several times more, and amounts are read by the
  // hundred in every check.
  Entero valor = 0;
  uint64_t trozo = 0;
  int en_trozo = 0;
  auto digito = [&](char ch) {
    trozo = trozo * 10 + static_cast<uint64_t>(ch - '0');
    if (++en_trozo == 18) {
      valor = valor * kPotencias[18] + trozo;
      trozo = 0;
      en_trozo = 0;
    }
  };
  int enteros = 0;
  while (i < texto.size() && texto[i] >= '0' && texto[i] <= '9') {
    if (++enteros > 24) return std::nullopt;
    digito(texto[i++]);
  }
  if (i < texto.size() && texto[i] == '.') {
    ++i;
    while (i < texto.size() && texto[i] >= '0' && texto[i] <= '9') {
      if (++d.decimales > 6) return std::nullopt;
      digito(texto[i++]);
    }
    if (d.decimales == 0) return std::nullopt;
  }
  if (i != texto.size() || (enteros == 0 && d.decimales == 0)) return std::nullopt;
  valor = valor * kPotencias[en_trozo] + trozo;
  d.millonesimas = valor * kPotencias[6 - d.decimales];
  if (negativo) d.millonesimas = -d.millonesimas;
  return d;
}

Decimal Redondear(Decimal d, int n) {
  n = std::clamp(n, 0, 6);
  const Entero f = Potencia10(6 - n);
  const Entero mitad = f / 2;
  Entero v = d.millonesimas;
  if (f > 1) {
    v = v >= 0 ? (v + mitad) / f * f : -((-v + mitad) / f * f);
  }
  return {v, n};
}

std::string Texto(Decimal d, int n) {
  n = std::clamp(n, 0, 6);
  Decimal r = Redondear(d, n);
  Entero v = r.millonesimas < 0 ? -r.millonesimas : r.millonesimas;
  // The digits from the last, in a machine word while the value fits one
  // (128-bit divisions are library calls).
  char buffer[48];
  char* fin = buffer + sizeof buffer;
  char* p = fin;
  while (v > static_cast<Entero>(UINT64_MAX)) {
    *--p = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  for (uint64_t w = static_cast<uint64_t>(v); w != 0 || p == fin; w /= 10) {
    *--p = static_cast<char>('0' + static_cast<int>(w % 10));
  }
  while (fin - p < 7) *--p = '0';
  const std::string_view digitos(p, static_cast<size_t>(fin - p));
  std::string out;
  out.reserve(digitos.size() + 2);
  if (r.millonesimas < 0) out += '-';
  out.append(digitos.substr(0, digitos.size() - 6));
  if (n > 0) out.append(".").append(digitos.substr(digitos.size() - 6, static_cast<size_t>(n)));
  return out;
}

std::optional<Ventana> VentanaProducto(const Decimal& a, const Decimal& b, bool b_exacto, int n) {
  n = std::clamp(n, 0, 6);
  // Each factor in ten-millionths, moved by half a unit of its last written
  // decimal; the product is then in 10^-14.
  auto mitad = [](const Decimal& x) { return 5 * Potencia10(6 - x.decimales); };
  const Entero a_inf = a.millonesimas * 10 - mitad(a);
  const Entero a_sup = a.millonesimas * 10 + mitad(a);
  const Entero b_inf = b_exacto ? b.millonesimas * 10 : b.millonesimas * 10 - mitad(b);
  const Entero b_sup = b_exacto ? b.millonesimas * 10 : b.millonesimas * 10 + mitad(b);
  Entero inf = 0, sup = 0;
  if (__builtin_mul_overflow(a_inf, b_inf, &inf) || __builtin_mul_overflow(a_sup, b_sup, &sup)) {
    return std::nullopt;
  }
  const Entero paso = Potencia10(14 - n);  // one unit of the n-th decimal
  const Entero a_millonesimas = Potencia10(6 - n);
  Ventana v;
  v.inferior = {Truncar(inf, paso) * a_millonesimas, n};
  v.superior = {Techo(sup, paso) * a_millonesimas, n};
  return v;
}

}  // namespace zorbel::sat
