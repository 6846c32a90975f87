#include "facturacion/importes.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "facturacion/grid.h"
#include "util/atexto.h"
#include "util/decimal.h"
#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::facturacion {

namespace {

using util::Currency;

// Money holds value × 10000 in 64 bits: ±922,337,203,685,477.5807. Doubles
// are refused a little inside that bound, where value × 10000 still converts.
constexpr double kMaximo = 922'337'203'685'477.0;
// The largest invoice and line amount: up to it, every figure with its four
// decimals is exact in a double, so the checks of the sums hold.
constexpr double kMaximoFactura = 100'000'000'000.0;

// a + b, or nothing when the sum leaves the range of money.
std::optional<Currency> Sumar(Currency a, Currency b) {
  int64_t raw = 0;
  if (__builtin_add_overflow(a.raw(), b.raw(), &raw)) return std::nullopt;
  return Currency::FromRaw(raw);
}

// Steps 1 to 5 of the line computation. On failure appends its message to
// `errores` and returns nothing.
std::optional<ImportesLinea> CalcularLinea(const LineaFactura& linea, Currency porcentaje_iva,
                                           int row, std::string* errores) {
  if (util::Trim(linea.Clave).empty() && util::Trim(linea.Cantidad).empty() &&
      util::Trim(linea.Precio).empty()) {
    return ImportesLinea{};  // a line not filled in yet counts as zero
  }
  std::string mensaje;
  std::optional<double> cantidad = LeerValorTexto(linea.Cantidad, true, row, &mensaje);
  if (!cantidad) *errores += mensaje;
  std::optional<double> precio = LeerValorTexto(linea.Precio, false, row, &mensaje);
  if (!precio) *errores += mensaje;
  if (!cantidad || !precio) return std::nullopt;
  if (std::fabs(*cantidad * *precio) >= kMaximoFactura) {
    *errores += MensajeImporteMaximo(row);
    return std::nullopt;
  }
  auto fuera = [&](int col) -> std::optional<ImportesLinea> {
    *errores += MensajeFueraDeRango(col, row);
    return std::nullopt;
  };

  ImportesLinea l;
  l.PrecioUnitario = *precio;
  // The document carries the price exactly, to six decimals (util::Decimal).
  if (!util::Decimal::FromDouble(l.PrecioUnitario)) return fuera(kColPrecio);
  std::optional<Currency> cant = ADinero(*cantidad);
  if (!cant) return fuera(kColCantidad);
  l.Cantidad = *cant;
  // The product in floating point, to four decimals, then to two.
  std::optional<Currency> importe = ADinero(l.PrecioUnitario * l.Cantidad.ToDouble());
  if (!importe) return fuera(kColSubtotal);
  l.Importe = RedondearDosDecimales(*importe);
  if (l.PrecioUnitario > 0) {
    l.Subtotal = l.Importe - l.Descuento;
    if (l.Subtotal < Currency{}) l.Subtotal = Currency{};
  } else {
    l.Subtotal = l.Importe;
  }
  std::optional<Currency> iva = ADinero(l.Subtotal.ToDouble() * porcentaje_iva.ToDouble() / 100.0);
  if (!iva) return fuera(kColIVA);
  std::optional<Currency> total = Sumar(l.Subtotal, *iva);
  if (!total) return fuera(kColTotal);
  // The line's figures are the two-decimal ones it shows.
  l.IVA = RedondearDosDecimales(*iva);
  l.Total = RedondearDosDecimales(*total);
  l.SubtotalAntRet = l.Subtotal + l.IVA;
  return l;
}

// suma + valor for the sum of column `col`; false (with its message) when it
// leaves the range of money.
bool Acumular(Currency* suma, Currency valor, int col, int row, std::string* errores) {
  std::optional<Currency> nueva = Sumar(*suma, valor);
  if (!nueva) {
    *errores += MensajeFueraDeRango(col, row);
    return false;
  }
  *suma = *nueva;
  return true;
}

}  // namespace

std::string MensajeImporteMaximo(int row) {
  return row > 0 ? "El importe del renglón " + std::to_string(row) +
                       " (cantidad por precio) pasa del máximo de 99,999,999,999.99. "
                 : std::string("El total de la factura pasa del máximo de 99,999,999,999.99. ");
}

std::optional<double> LeerValor(std::string_view escrito, bool cantidad, FallaValor* falla) {
  const std::string texto = util::Trim(escrito);
  auto falla_con = [&](FallaValor f) -> std::optional<double> {
    *falla = f;
    return std::nullopt;
  };
  if (texto.empty() || texto == "-") return falla_con(FallaValor::falta);
  std::optional<double> v = LeerNumero(texto);
  if (!v || texto.find_first_of("eE+") != std::string::npos) {
    return falla_con(FallaValor::no_es_numero);
  }
  const size_t punto = texto.find('.');
  // A quantity is kept to four decimals, a price to six (what the CFDI
  // carries): more would be rounded away unseen.
  if (punto != std::string::npos && texto.size() - punto - 1 > (cantidad ? 4u : 6u)) {
    return falla_con(FallaValor::decimales);
  }
  if (*v < 0) return falla_con(FallaValor::negativo);
  *falla = FallaValor::ninguna;
  return v;
}

std::optional<double> LeerValorTexto(std::string_view escrito, bool cantidad, int row,
                                     std::string* mensaje) {
  FallaValor falla = FallaValor::ninguna;
  std::optional<double> v = LeerValor(escrito, cantidad, &falla);
  if (v || mensaje == nullptr) return v;
  const std::string texto = util::Trim(escrito);
  const std::string renglon = std::to_string(row);
  const std::string nombre = cantidad ? "La cantidad" : "El precio";
  switch (falla) {
    case FallaValor::falta:
      *mensaje = std::string(cantidad ? "Falta la cantidad" : "Falta el precio") + " del renglón " +
                 renglon + ". ";
      break;
    case FallaValor::no_es_numero:
      *mensaje = nombre + " \"" + texto + "\" del renglón " + renglon +
                 " no es un número: la coma sólo separa miles y los decimales van después "
                 "del punto (1,234.50). ";
      break;
    case FallaValor::decimales:
      *mensaje = nombre + " \"" + texto + "\" del renglón " + renglon + " tiene más de " +
                 (cantidad ? "cuatro" : "seis") + " decimales. ";
      break;
    case FallaValor::negativo:
    case FallaValor::ninguna:
      *mensaje = nombre + " \"" + texto + "\" del renglón " + renglon + " es negativ" +
                 (cantidad ? "a" : "o") + ". ";
      break;
  }
  return v;
}

std::string MensajeFueraDeRango(int col, int row) {
  return std::string("El importe de la columna ") + EncabezadoGrid(col) + ", renglón " +
         std::to_string(row) + ", excede el máximo permitido. ";
}

std::optional<Currency> ADinero(double valor) {
  if (!std::isfinite(valor) || std::fabs(valor) >= kMaximo) return std::nullopt;
  return Currency::FromDouble(valor);
}

Currency RedondearDosDecimales(Currency valor) {
  // The text of FormatAmount always reads; its value can leave the range of
  // money only at the very edge, where the value is kept as it is.
  double leido = util::ParseAmount(util::FormatAmount(valor));
  return ADinero(leido).value_or(valor);
}

std::string TextoCelda(Currency valor) {
  return valor == Currency{} ? std::string() : util::FormatAmount(valor);
}

std::string CentavosTexto(Currency total) {
  const int64_t raw = total.raw();
  const int64_t fraccion = raw < 0 ? -(raw % 10000) : raw % 10000;
  if (fraccion == 0) return "00";
  return std::to_string(static_cast<int64_t>(std::nearbyint(static_cast<double>(fraccion) / 100)));
}

std::string MayusculasUtf8(const std::string& texto) {
  std::string out = texto;
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b >= 'a' && b <= 'z') {
      out[i] = static_cast<char>(b - 0x20);
    } else if (b == 0xC3 && i + 1 < out.size()) {
      // U+00E0..U+00FE except U+00F7 (÷): the capital is 0x20 below.
      auto n = static_cast<unsigned char>(out[i + 1]);
      if (n >= 0xA0 && n <= 0xBE && n != 0xB7) out[i + 1] = static_cast<char>(n - 0x20);
      ++i;
    }
  }
  return out;
}

std::string TotalEnLetra(Currency total, const std::string& moneda, const std::string& simbolo) {
  const int64_t raw = total.raw();
  const uint64_t magnitud = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  util::TLetras letras;
  letras.Separador = '.';
  letras.Numero = static_cast<double>(magnitud / 10000);
  return MayusculasUtf8(letras.Convertir()) + " " + MayusculasUtf8(moneda) + " " +
         CentavosTexto(total) + "/100 " + MayusculasUtf8(simbolo);
}

TotalesFactura CalcularTotalesFactura(const std::vector<LineaFactura>& lineas,
                                      Currency porcentaje_iva) {
  TotalesFactura t;
  t.lineas.reserve(lineas.size());
  for (size_t i = 0; i < lineas.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    t.lineas.push_back(
        CalcularLinea(lineas[i], porcentaje_iva, row, &t.errores).value_or(ImportesLinea{}));
    const ImportesLinea& l = t.lineas.back();
    // The invoice figures are the sums of the two-decimal line figures.
    Acumular(&t.Subtotal, l.Subtotal, kColSubtotal, row, &t.errores);
    Acumular(&t.IVA, l.IVA, kColIVA, row, &t.errores);
    Acumular(&t.Total, l.Total, kColTotal, row, &t.errores);
  }
  if (std::fabs(t.Total.ToDouble()) >= kMaximoFactura) t.errores += MensajeImporteMaximo(0);
  return t;
}

Resultado CalcularTotales(Corrida& c, const std::string& simbolo) {
  RunState& s = c.estado;
  TotalesFactura t = CalcularTotalesFactura(s.lineas, s.catalogos.PorcentajeIVA);
  for (size_t i = 0; i < s.lineas.size(); ++i) s.lineas[i].importes = t.lineas[i];

  Importes& imp = s.importes;
  imp = Importes{};
  imp.Subtotal = t.Subtotal;
  imp.IVA = t.IVA;
  imp.Total = t.Total;
  imp.Importe = imp.Subtotal;
  // Subtotal + IVA is the total column's sum up to the cents of rounding.
  imp.SubtotalAntRet = Sumar(imp.Subtotal, imp.IVA).value_or(imp.Total);
  imp.TotalRetenciones = imp.RetIVA + imp.RetISR;
  imp.TotalTraslados = imp.IVA + imp.IEPS;
  imp.CentavosTexto = CentavosTexto(imp.Total);
  imp.TotalLetra = TotalEnLetra(imp.Total, s.constantes.Moneda, simbolo);

  return Resultado{t.errores.empty() ? 1 : 0, std::move(t.errores)};
}

}  // namespace zorbel::facturacion
