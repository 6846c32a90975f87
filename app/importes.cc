#include "app/importes.h"

#include <cmath>
#include <cstdint>

#include "util/atexto.h"
#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::app {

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

// The amounts of one line, or the column whose figure could not be formed.
struct Linea {
  Currency Cantidad, Importe, Subtotal, IVA, Total;
  double PrecioUnitario = 0;
};

// Steps 1 to 5 of the line computation. On failure appends its message,
// sets HayError and returns nothing.
std::optional<Linea> CalcularLinea(Corrida& c, int row) {
  const auto& grid = c.pantalla.grdProductos;
  auto& s = c.estado;
  if (util::Trim(grid.Cell(kColClave, row)).empty() &&
      util::Trim(grid.Cell(kColCantidad, row)).empty() &&
      util::Trim(grid.Cell(kColPrecio, row)).empty()) {
    return Linea{};  // a row not filled in yet counts as zero
  }
  std::string mensaje;
  std::optional<double> cantidad = LeerValorLinea(grid, kColCantidad, row, &mensaje);
  if (!cantidad) s.Fallo(mensaje);
  std::optional<double> precio = LeerValorLinea(grid, kColPrecio, row, &mensaje);
  if (!precio) s.Fallo(mensaje);
  if (!cantidad || !precio) return std::nullopt;
  if (std::fabs(*cantidad * *precio) >= kMaximoFactura) {
    s.Fallo(MensajeImporteMaximo(row));
    return std::nullopt;
  }

  Linea l;
  l.PrecioUnitario = *precio;
  std::optional<Currency> cant = ADinero(*cantidad);
  if (!cant) {
    s.Fallo(MensajeFueraDeRango(kColCantidad, row));
    return std::nullopt;
  }
  l.Cantidad = *cant;
  // The product in floating point, to four decimals, then to two.
  std::optional<Currency> importe = ADinero(l.PrecioUnitario * l.Cantidad.ToDouble());
  if (!importe) {
    s.Fallo(MensajeFueraDeRango(kColSubtotal, row));
    return std::nullopt;
  }
  l.Importe = RedondearDosDecimales(*importe);
  const Currency descuento;
  if (l.PrecioUnitario > 0) {
    l.Subtotal = l.Importe - descuento;
    if (l.Subtotal < Currency{}) l.Subtotal = Currency{};
  } else {
    l.Subtotal = l.Importe;
  }
  std::optional<Currency> iva =
      ADinero(l.Subtotal.ToDouble() * s.catalogos.PorcentajeIVA.ToDouble() / 100.0);
  if (!iva) {
    s.Fallo(MensajeFueraDeRango(kColIVA, row));
    return std::nullopt;
  }
  l.IVA = *iva;
  std::optional<Currency> total = Sumar(l.Subtotal, l.IVA);
  if (!total) {
    s.Fallo(MensajeFueraDeRango(kColTotal, row));
    return std::nullopt;
  }
  l.Total = *total;
  return l;
}

// The sum of one amount column over the data rows, as the grid shows them.
Currency SumarColumna(Corrida& c, int col) {
  const auto& grid = c.pantalla.grdProductos;
  Currency suma;
  for (int row = 1; row < grid.RowCount(); ++row) {
    std::optional<double> v = grid.Numero(col, row);
    if (!v) {
      c.estado.Fallo(grid.MensajeNoNumero(col, row));
      continue;
    }
    std::optional<Currency> d = ADinero(*v);
    std::optional<Currency> nueva = d ? Sumar(suma, *d) : std::nullopt;
    if (!nueva) {
      c.estado.Fallo(MensajeFueraDeRango(col, row));
      continue;
    }
    suma = *nueva;
  }
  return suma;
}

}  // namespace

std::string MensajeImporteMaximo(int row) {
  return row > 0 ? "El importe del renglón " + std::to_string(row) +
                       " (cantidad por precio) pasa del máximo de 99,999,999,999.99. "
                 : std::string("El total de la factura pasa del máximo de 99,999,999,999.99. ");
}

std::optional<double> LeerValorLinea(const GridProductos& grid, int col, int row,
                                     std::string* mensaje) {
  return LeerValorTexto(grid.Cell(col, row), col == kColCantidad, row, mensaje);
}

std::optional<double> LeerValorTexto(std::string_view escrito, bool cantidad, int row,
                                     std::string* mensaje) {
  const std::string texto = util::Trim(escrito);
  GridProductos grid;
  grid.SetCell(kColCantidad, 1, texto);
  const int col = kColCantidad;
  const std::string renglon = std::to_string(row);
  const std::string nombre = cantidad ? "La cantidad" : "El precio";
  auto falla = [&](std::string m) -> std::optional<double> {
    if (mensaje) *mensaje = std::move(m);
    return std::nullopt;
  };
  if (texto.empty() || texto == "-") {
    return falla(std::string(cantidad ? "Falta la cantidad" : "Falta el precio") + " del renglón " +
                 renglon + ". ");
  }
  std::optional<double> v = grid.Numero(col, 1);
  if (!v || texto.find_first_of("eE+") != std::string::npos) {
    return falla(nombre + " \"" + texto + "\" del renglón " + renglon +
                 " no es un número: la coma sólo separa miles y los decimales van después "
                 "del punto (1,234.50). ");
  }
  const size_t punto = texto.find('.');
  // A quantity is kept to four decimals, a price to six (what the CFDI
  // carries): more would be rounded away unseen.
  if (punto != std::string::npos && texto.size() - punto - 1 > (cantidad ? 4u : 6u)) {
    return falla(nombre + " \"" + texto + "\" del renglón " + renglon + " tiene más de " +
                 (cantidad ? "cuatro" : "seis") + " decimales. ");
  }
  if (*v < 0) {
    return falla(nombre + " \"" + texto + "\" del renglón " + renglon + " es negativ" +
                 (cantidad ? "a" : "o") + ". ");
  }
  return v;
}

std::string MensajeFueraDeRango(int col, int row) {
  const char* encabezado = col >= 0 && col < GridProductos::kColumnas
                               ? GridProductos::kEncabezados[static_cast<size_t>(col)]
                               : "";
  return std::string("El importe de la columna ") + encabezado + ", renglón " +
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

void CalcularTotales(Corrida& c, const std::string& simbolo) {
  auto& grid = c.pantalla.grdProductos;
  auto& imp = c.estado.importes;
  for (int row = 1; row < grid.RowCount(); ++row) {
    std::optional<Linea> l = CalcularLinea(c, row);
    Linea linea = l.value_or(Linea{});
    imp.Cantidad = linea.Cantidad;
    imp.PrecioUnitario = linea.PrecioUnitario;
    imp.Descuento = Currency{};
    imp.Importe = linea.Importe;
    imp.Subtotal = linea.Subtotal;
    imp.IVA = linea.IVA;
    imp.RetIVA = imp.RetISR = Currency{};
    imp.Total = imp.SubtotalAntRet = linea.Total;
    grid.SetCell(kColSubtotal, row, TextoCelda(linea.Subtotal));
    grid.SetCell(kColIVA, row, TextoCelda(linea.IVA));
    grid.SetCell(kColTotal, row, TextoCelda(linea.Total));
  }

  // The invoice figures are the sums of the two-decimal line figures.
  imp.Subtotal = SumarColumna(c, kColSubtotal);
  imp.IVA = SumarColumna(c, kColIVA);
  imp.Total = SumarColumna(c, kColTotal);
  if (std::fabs(imp.Total.ToDouble()) >= kMaximoFactura) c.estado.Fallo(MensajeImporteMaximo(0));
  imp.Importe = imp.Subtotal;
  c.pantalla.edtSubtotalFac = util::FormatAmount(imp.Subtotal);
  c.pantalla.edtIVAFactura = util::FormatAmount(imp.IVA);
  c.pantalla.edtTotalPagar = util::FormatAmount(imp.Total);

  // Subtotal + IVA is the total column's sum up to the cents of rounding.
  imp.SubtotalAntRet = Sumar(imp.Subtotal, imp.IVA).value_or(imp.Total);
  imp.IEPS = Currency{};
  imp.TotalRetenciones = imp.RetIVA + imp.RetISR;
  imp.TotalTraslados = imp.IVA + imp.IEPS;
  imp.TotalFactura = imp.Total;
  imp.ImporteFactura = imp.Importe;
  imp.DescuentoFactura = imp.Descuento;
  imp.IVAFactura = imp.IVA;
  imp.RetIVAFactura = imp.RetIVA;
  imp.RetISRFactura = imp.RetISR;
  imp.IEPSFactura = imp.IEPS;

  imp.CentavosTexto = CentavosTexto(imp.TotalFactura);
  imp.TotalLetra = TotalEnLetra(imp.TotalFactura, c.estado.constantes.Moneda, simbolo);
  c.pantalla.pnlTotalaPagarLetra = imp.TotalLetra;
}

}  // namespace zorbel::app
