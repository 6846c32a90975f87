#include "util/decimal.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "util/locale_numerico.h"

namespace zorbel::util {

namespace {

constexpr uint64_t kMaximo = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

uint64_t Magnitud(int64_t raw) {
  return raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
}

// Sign and magnitude as a Decimal, or nothing past the range.
std::optional<Decimal> ConSigno(bool negativo, uint64_t magnitud) {
  if (magnitud > kMaximo) return std::nullopt;
  const int64_t m = static_cast<int64_t>(magnitud);
  return Decimal::FromRaw(negativo ? -m : m);
}

// a * 10 + b, or false past the range.
bool AgregarCifra(uint64_t* a, unsigned b) {
  if (*a > (kMaximo - b) / 10) return false;
  *a = *a * 10 + b;
  return true;
}

}  // namespace

std::optional<Decimal> Decimal::Parse(std::string_view texto) {
  size_t i = 0;
  const bool negativo = !texto.empty() && texto[0] == '-';
  if (negativo) ++i;
  uint64_t magnitud = 0;
  int cifras = 0, decimales = 0;
  bool punto = false;
  for (; i < texto.size(); ++i) {
    const char ch = texto[i];
    if (ch == '.' && !punto) {
      punto = true;
      continue;
    }
    if (ch < '0' || ch > '9') return std::nullopt;
    if (punto && ++decimales > 6) return std::nullopt;
    if (!AgregarCifra(&magnitud, static_cast<unsigned>(ch - '0'))) return std::nullopt;
    ++cifras;
  }
  if (cifras == 0) return std::nullopt;
  for (; decimales < 6; ++decimales) {
    if (!AgregarCifra(&magnitud, 0)) return std::nullopt;
  }
  return ConSigno(negativo, magnitud);
}

std::optional<Decimal> Decimal::FromDouble(double valor) {
  if (!std::isfinite(valor)) return std::nullopt;
  if (valor == 0) return Decimal();
  // d.dddddddddddddde±x: fifteen significant digits, the value being those
  // digits as an integer times 10^(x - 14).
  const std::string t = FormatoDouble(valor, std::chars_format::scientific, 14);
  const bool negativo = t[0] == '-';
  const size_t e = t.find('e');
  uint64_t cifras = 0;
  for (size_t i = negativo ? 1 : 0; i < e; ++i) {
    if (t[i] != '.') cifras = cifras * 10 + static_cast<unsigned>(t[i] - '0');
  }
  int exponente = 0;
  std::from_chars(t.data() + e + (t[e + 1] == '+' ? 2 : 1), t.data() + t.size(), exponente);
  // raw = cifras * 10^(exponente - 14 + 6)
  int escala = exponente - 8;
  if (escala >= 0) {
    for (; escala > 0; --escala) {
      if (!AgregarCifra(&cifras, 0)) return std::nullopt;
    }
    return ConSigno(negativo, cifras);
  }
  if (escala < -18) return Decimal();
  uint64_t divisor = 1;
  for (; escala < 0; ++escala) divisor *= 10;
  const uint64_t resto = cifras % divisor;
  uint64_t magnitud = cifras / divisor + (resto * 2 >= divisor ? 1 : 0);
  return ConSigno(negativo && magnitud != 0, magnitud);
}

std::string Decimal::TextoSeisDecimales() const {
  const uint64_t m = Magnitud(raw_);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%" PRIu64 ".%06" PRIu64, raw_ < 0 ? "-" : "",
                m / static_cast<uint64_t>(kUnidad), m % static_cast<uint64_t>(kUnidad));
  return buf;
}

std::string Decimal::Texto() const {
  std::string t = TextoSeisDecimales();
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t;
}

}  // namespace zorbel::util
