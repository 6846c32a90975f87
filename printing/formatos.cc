/*
 * Reads attribute texts as fixed-point decimals and writes them with the report's picture formats.
 * ImporteImprimible first checks a text with FueraDeRango and EsNumero, then reads it with
 * LeerNumero, so a bad amount throws instead of printing as zero. FormatoDecimal rounds a Decimal
 * to a number of decimals. FormatoPrecio and FormatoCantidad go through FormatoExacto, which works
 * on the text itself rather than on a Decimal. No function holds state.
 */
#include "printing/formatos.h"

#include <string>

#include "printing/diseno.h"

namespace zorbel::printing {
namespace {

// One unit is 1,000,000 micros, so a Decimal keeps six decimals.
constexpr int64_t kEscala = 1000000;
constexpr int kMaxDigitosEnteros = 12;  // keeps every sum of a document far from overflow

bool EsBlanco(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// Counts only the integer digits and ignores whatever follows them. So "1000000000000abc" still
// counts 13 digits and is out of range, even though it is no number.
bool FueraDeRango(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && EsBlanco(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  int digitos = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digitos;
  return digitos > kMaxDigitosEnteros;
}

// Integer and decimal digits share one count, so ".5" and "5." pass, while ".", "-" and "" fail.
bool EsNumero(std::string_view text) {
  size_t i = 0;
  size_t fin = text.size();
  while (i < fin && EsBlanco(text[i])) ++i;
  while (fin > i && EsBlanco(text[fin - 1])) --fin;
  if (i < fin && (text[i] == '+' || text[i] == '-')) ++i;
  int digitos = 0;
  while (i < fin && text[i] >= '0' && text[i] <= '9') ++i, ++digitos;
  if (i < fin && text[i] == '.') {
    for (++i; i < fin && text[i] >= '0' && text[i] <= '9'; ++i) ++digitos;
  }
  return i == fin && digitos > 0;
}

Decimal ImporteImprimible(std::string_view text, std::string_view nombre) {
  const std::string dicho = "El importe " + std::string(nombre) + " = " + std::string(text);
  // The range check runs before EsNumero so that an oversized number gets its own message. A blank
  // text skips both checks, and LeerNumero reads it as 0.
  if (FueraDeRango(text)) throw ReportError(dicho + " es demasiado grande para imprimirse");
  if (text.find_first_not_of(" \t\r\n") != std::string_view::npos && !EsNumero(text)) {
    throw ReportError(dicho + " no es una cantidad y no puede imprimirse");
  }
  return LeerNumero(text);
}

Decimal LeerNumero(std::string_view text) {
  size_t i = 0;
  size_t fin = text.size();
  while (i < fin && EsBlanco(text[i])) ++i;
  while (fin > i && EsBlanco(text[fin - 1])) --fin;
  bool negativo = false;
  if (i < fin && (text[i] == '+' || text[i] == '-')) negativo = text[i++] == '-';
  int64_t entero = 0;
  int digitos_enteros = 0;
  int digitos = 0;
  for (; i < fin && text[i] >= '0' && text[i] <= '9'; ++i, ++digitos) {
    // Zeros before the first significant digit still advance the digit count through the loop's
    // increment, so "0" alone is valid.
    if (entero == 0 && text[i] == '0') continue;  // leading zeros do not count
    if (++digitos_enteros > kMaxDigitosEnteros) return {};
    entero = entero * 10 + (text[i] - '0');
  }
  int64_t fraccion = 0;
  int64_t peso = kEscala / 10;
  bool redondea = false;
  if (i < fin && text[i] == '.') {
    for (++i; i < fin && text[i] >= '0' && text[i] <= '9'; ++i, ++digitos) {
      // peso runs from 100000 down to 1 over the six kept decimals. It then reaches 0, which marks
      // the seventh decimal, and -1 ignores every later one. For "1.23456789", fraccion is 234567
      // and the 8 rounds it up: 1234568 micros.
      if (peso > 0) {
        fraccion += (text[i] - '0') * peso;
        peso /= 10;
      } else if (peso == 0) {
        redondea = text[i] >= '5';  // the seventh decimal decides
        peso = -1;
      }
    }
  }
  if (i != fin || digitos == 0) return {};
  // The sign is applied after rounding on the magnitude, so rounding goes away from zero.
  int64_t micros = entero * kEscala + fraccion + (redondea ? 1 : 0);
  return Decimal{negativo ? -micros : micros};
}

std::string FormatoDecimal(Decimal value, int min_decimals, int max_decimals) {
  if (max_decimals < 0) max_decimals = 0;
  if (max_decimals > 6) max_decimals = 6;
  if (min_decimals > max_decimals) min_decimals = max_decimals;
  int64_t unidad = 1;
  // unidad is the number of micros in the last kept decimal: 10000 when max_decimals is 2.
  for (int d = max_decimals; d < 6; ++d) unidad *= 10;
  bool negativo = value.micros < 0;
  int64_t magnitud = negativo ? -value.micros : value.micros;
  // For 999.995 with two decimals: (999995000 + 5000) / 10000 = 100000, which splits into entero
  // 1000 and fraccion 0, giving "1,000.00".
  int64_t redondeado = (magnitud + unidad / 2) / unidad;  // half away from zero
  int64_t divisor = 1;
  for (int d = 0; d < max_decimals; ++d) divisor *= 10;
  int64_t entero = redondeado / divisor;
  int64_t fraccion = redondeado % divisor;

  std::string decimales;
  for (int d = 0; d < max_decimals; ++d) {
    divisor /= 10;
    decimales += static_cast<char>('0' + (fraccion / divisor) % 10);
  }
  while (static_cast<int>(decimales.size()) > min_decimals && decimales.back() == '0') {
    decimales.pop_back();
  }

  std::string digitos = std::to_string(entero);
  std::string out;
  // The sign comes from the rounded value, so -0.001 prints as "0.00".
  if (negativo && redondeado != 0) out += '-';
  for (size_t k = 0; k < digitos.size(); ++k) {
    // A comma goes before each group of three digits counted from the right: 1234567 gives
    // "1,234,567".
    if (k > 0 && (digitos.size() - k) % 3 == 0) out += ',';
    out += digitos[k];
  }
  if (!decimales.empty()) out += '.' + decimales;
  return out;
}

std::string FormatoImporte(Decimal value) {
  return FormatoDecimal(value, 2, 2);
}
namespace {

// `text` as written, with at least `min_decimals` decimals (see FormatoPrecio).
std::string FormatoExacto(std::string_view text, int min_decimals) {
  // Keeps the digits as text, so no decimal is lost and no twelve-digit limit applies.
  size_t i = 0;
  size_t fin = text.size();
  while (i < fin && EsBlanco(text[i])) ++i;
  while (fin > i && EsBlanco(text[fin - 1])) --fin;
  bool negativo = false;
  if (i < fin && (text[i] == '+' || text[i] == '-')) negativo = text[i++] == '-';
  const size_t ini_entero = i;
  while (i < fin && text[i] >= '0' && text[i] <= '9') ++i;
  std::string_view entero = text.substr(ini_entero, i - ini_entero);
  std::string_view decimales;
  if (i < fin && text[i] == '.') {
    const size_t ini_decimales = ++i;
    while (i < fin && text[i] >= '0' && text[i] <= '9') ++i;
    decimales = text.substr(ini_decimales, i - ini_decimales);
  }
  // Any text that is not a number, such as "1,5" or "-", empties both parts and prints as zero.
  if (i != fin || entero.size() + decimales.size() == 0) entero = decimales = {};
  while (!entero.empty() && entero.front() == '0') entero.remove_prefix(1);
  while (static_cast<int>(decimales.size()) > min_decimals && decimales.back() == '0') {
    decimales.remove_suffix(1);
  }
  const bool cero = entero.empty() && decimales.find_first_not_of('0') == std::string_view::npos;

  std::string out;
  if (negativo && !cero) out += '-';
  // With no integer digits left, a "0" is written first: "007" becomes "7", while ".5" becomes
  // "0.5".
  if (entero.empty()) out += '0';
  for (size_t k = 0; k < entero.size(); ++k) {
    if (k > 0 && (entero.size() - k) % 3 == 0) out += ',';
    out += entero[k];
  }
  // A price always gets a point: "007" gives "7.00".
  if (!decimales.empty() || min_decimals > 0) out += '.';
  out += decimales;
  for (int d = static_cast<int>(decimales.size()); d < min_decimals; ++d) out += '0';
  return out;
}

}  // namespace

std::string FormatoPrecio(std::string_view text) {
  return FormatoExacto(text, 2);
}
std::string FormatoCantidad(std::string_view text) {
  return FormatoExacto(text, 0);
}

}  // namespace zorbel::printing
