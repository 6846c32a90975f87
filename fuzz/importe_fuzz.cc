// Amounts written as text: the parser, the two-decimal forms and the amount
// in words.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "util/atexto.h"
#include "util/currency.h"
#include "util/texto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::util;
  const std::string_view texto(reinterpret_cast<const char*>(data), size);
  double valor = 0;
  try {
    valor = ParseAmount(texto);
  } catch (const ConversionError&) {
    return 0;
  }
  (void)FormatAmount(valor);
  (void)FormatTwoDecimals(valor);
  if (std::isfinite(valor) && std::fabs(valor) < 9.2e14) {
    const Currency c = Currency::FromDouble(valor);
    (void)FormatAmount(c);
    (void)FormatTwoDecimals(c);
    (void)c.ToText();
  }
  try {
    (void)CantidadEnLetras(valor);
  } catch (const std::out_of_range&) {
    // Negative or beyond the words: the documented refusal.
  }
  TLetras letras;
  letras.Numero = valor;
  letras.Masculino = size % 2 == 0;
  letras.Moneda = "PESOS";
  (void)letras.Convertir();
  return 0;
}
