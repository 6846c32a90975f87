#include "facturacion/importes.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "facturacion/comprobante_corrida.h"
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

// `valor` rounded to `decimales` (0 to 4) half away from zero.
Currency Redondear(Currency valor, int decimales) {
  if (decimales >= 4) return valor;
  int64_t unidad = 1;
  for (int i = decimales; i < 4; ++i) unidad *= 10;
  const int64_t raw = valor.raw();
  const int64_t mitad = unidad / 2;
  const int64_t q = raw >= 0 ? (raw + mitad) / unidad : -((-raw + mitad) / unidad);
  return Currency::FromRaw(q * unidad);
}

__extension__ using Entero128 = __int128;  // GCC and Clang

// base × tasa, exactly, rounded to `decimales` half away from zero.
Currency Impuesto(Currency base, util::Decimal tasa, int decimales) {
  int64_t unidad = util::Decimal::kUnidad;  // the rate's six decimals
  for (int i = decimales; i < 4; ++i) unidad *= 10;
  const Entero128 producto = static_cast<Entero128>(base.raw()) * tasa.raw();
  const Entero128 mitad = unidad / 2;
  const Entero128 q = producto >= 0 ? (producto + mitad) / unidad : -((-producto + mitad) / unidad);
  int64_t escala = 1;
  for (int i = decimales; i < 4; ++i) escala *= 10;
  return Currency::FromRaw(static_cast<int64_t>(q) * escala);
}

// The percentage of a rate (0.160000 gives 16.0000): exact, the rate's six
// decimals are the percentage's four.
Currency Porcentaje(util::Decimal tasa) {
  return Currency::FromRaw(tasa.raw());
}

util::Decimal Tasa(const char* texto) {
  return *util::Decimal::Parse(texto);
}

// The rates of c_TasaOCuota this system issues: IVA transferred at a fixed
// rate, IEPS transferred at a fixed rate (Tasa), IVA withheld up to 16 %,
// ISR withheld up to 35 %.
bool TasaIVAPermitida(util::Decimal t) {
  return t == Tasa("0.16") || t == Tasa("0.08") || t == util::Decimal();
}
bool TasaIEPSPermitida(util::Decimal t) {
  for (const char* v : {"0.265", "0.3", "0.53", "0.5", "1.6", "0.304", "0.25", "0.09", "0.08",
                        "0.07", "0.06", "0.03", "0"}) {
    if (t == Tasa(v)) return true;
  }
  return false;
}

std::string Renglon(int row) {
  return "renglón " + std::to_string(row);
}

// The taxes of a line from its product's profile, or what keeps them from
// being issued (a message naming the line and the SAT's rule).
struct TasasLinea {
  std::string objeto;  // the profile's ObjetoImp; empty: the catalogue's
  bool lleva_impuestos = true;
  bool exento = false;
  std::optional<util::Decimal> iva, ieps, ret_iva, ret_isr;
};

std::optional<TasasLinea> TasasDeLaLinea(const PerfilImpuestos& p, const ReglasImportes& reglas,
                                         int row, std::string* errores) {
  TasasLinea t;
  t.objeto = util::Trim(p.ObjetoImp);
  const std::string del = "El producto del " + Renglon(row);
  if (!t.objeto.empty() && t.objeto != "01" && t.objeto != "02" && t.objeto != "03" &&
      t.objeto != "04") {
    *errores += del + " tiene el objeto de impuesto \"" + t.objeto +
                "\", que no se factura: use 01, 02, 03 o 04 (CFDI40170). ";
    return std::nullopt;
  }
  t.lleva_impuestos = t.objeto.empty() || t.objeto == "02";
  if (!t.lleva_impuestos) {
    // 01, 03 and 04 carry no taxes in the document: a withholding or an
    // IEPS of the profile would be lost.
    if (p.TasaIEPS || p.TasaRetIVA || p.TasaRetISR) {
      *errores += del + " tiene objeto de impuesto " + t.objeto +
                  ", que no lleva impuestos en el CFDI, pero su perfil tiene IEPS o "
                  "retenciones; corrija el perfil del producto (CFDI40172). ";
      return std::nullopt;
    }
    return t;
  }
  std::string malo;
  if (p.IVAExento) {
    t.exento = true;
  } else {
    util::Decimal iva = p.TasaIVA.value_or(util::Decimal::FromRaw(reglas.porcentaje_iva.raw()));
    // The border-region stimulus: IVA at 8 % in place of 16 %.
    if (reglas.estimulo_fronterizo && iva == Tasa("0.16")) iva = Tasa("0.08");
    if (!TasaIVAPermitida(iva)) malo += " IVA " + iva.TextoSeisDecimales();
    t.iva = iva;
  }
  if (p.TasaIEPS) {
    if (!TasaIEPSPermitida(*p.TasaIEPS)) malo += " IEPS " + p.TasaIEPS->TextoSeisDecimales();
    t.ieps = p.TasaIEPS;
  }
  if (p.TasaRetIVA) {
    if (*p.TasaRetIVA <= util::Decimal() || *p.TasaRetIVA > Tasa("0.16")) {
      malo += " retención de IVA " + p.TasaRetIVA->TextoSeisDecimales();
    }
    t.ret_iva = p.TasaRetIVA;
  }
  if (p.TasaRetISR) {
    if (*p.TasaRetISR <= util::Decimal() || *p.TasaRetISR > Tasa("0.35")) {
      malo += " retención de ISR " + p.TasaRetISR->TextoSeisDecimales();
    }
    t.ret_isr = p.TasaRetISR;
  }
  if (!malo.empty()) {
    *errores += del + " tiene una tasa que el SAT no admite:" + malo +
                " (CFDI40179, CFDI40185); corrija el perfil del producto. ";
    return std::nullopt;
  }
  // IVA is withheld out of the IVA transferred: never more than it.
  if (t.ret_iva && (t.exento || !t.iva || *t.ret_iva > *t.iva)) {
    *errores += del + " retiene IVA a la tasa " + t.ret_iva->TextoSeisDecimales() +
                ", mayor que el IVA que traslada" +
                (t.exento ? std::string(" (exento)") : std::string()) +
                "; corrija el perfil del producto. ";
    return std::nullopt;
  }
  return t;
}

// The line computation. On failure appends its message to `errores` and
// returns nothing.
std::optional<ImportesLinea> CalcularLinea(const LineaFactura& linea, const ReglasImportes& reglas,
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
  std::optional<double> descuento = 0.0;
  if (!util::Trim(linea.Descuento).empty()) {
    FallaValor falla = FallaValor::ninguna;
    descuento = LeerValor(linea.Descuento, false, &falla);
    if (!descuento) *errores += MensajeDescuento(linea.Descuento, falla, row);
  }
  if (!cantidad || !precio || !descuento) return std::nullopt;
  if (std::fabs(*cantidad * *precio) >= kMaximoFactura) {
    *errores += MensajeImporteMaximo(row);
    return std::nullopt;
  }
  auto fuera = [&](int col) -> std::optional<ImportesLinea> {
    *errores += MensajeFueraDeRango(col, row);
    return std::nullopt;
  };
  const std::optional<TasasLinea> tasas = TasasDeLaLinea(linea.perfil, reglas, row, errores);
  if (!tasas) return std::nullopt;

  ImportesLinea l;
  l.PrecioUnitario = *precio;
  // The document carries the price exactly, to six decimals (util::Decimal).
  if (!util::Decimal::FromDouble(l.PrecioUnitario)) return fuera(kColPrecio);
  std::optional<Currency> cant = ADinero(*cantidad);
  if (!cant) return fuera(kColCantidad);
  l.Cantidad = *cant;
  // The product in floating point, to four decimals, then to the currency's.
  std::optional<Currency> importe = ADinero(l.PrecioUnitario * l.Cantidad.ToDouble());
  if (!importe) return fuera(kColSubtotal);
  l.Importe = reglas.decimales == 2 ? RedondearDosDecimales(*importe)
                                    : Redondear(*importe, reglas.decimales);
  // A discount beyond the largest amount is larger than any line's.
  if (*descuento < kMaximoFactura) {
    l.Descuento = Redondear(Currency::FromDouble(*descuento), reglas.decimales);
  }
  if (*descuento >= kMaximoFactura || l.Descuento > l.Importe) {
    *errores += "El descuento \"" + util::Trim(linea.Descuento) + "\" del " + Renglon(row) +
                " es mayor que su importe (" + util::FormatAmount(l.Importe) + "). ";
    return std::nullopt;
  }
  l.Subtotal = l.Importe - l.Descuento;

  const int d = reglas.decimales;
  l.ObjetoImp = tasas->objeto;
  l.EsExenta = tasas->lleva_impuestos && tasas->exento;
  if (tasas->lleva_impuestos) {
    l.TasaIEPS = tasas->ieps;
    l.TasaIVA = tasas->iva;
    l.TasaRetIVA = tasas->ret_iva;
    l.TasaRetISR = tasas->ret_isr;
  }
  if (l.TasaIEPS) l.IEPS = Impuesto(l.Subtotal, *l.TasaIEPS, d);
  // IEPS is part of the IVA's base (and of the IVA withheld's).
  const Currency base_iva = l.Subtotal + l.IEPS;
  if (l.TasaIVA) {
    l.IVA = Impuesto(base_iva, *l.TasaIVA, d);
    l.PorcentajeIVA = Porcentaje(*l.TasaIVA);
    l.EsTasaCero = *l.TasaIVA == util::Decimal();
  }
  if (l.TasaRetIVA) l.RetIVA = Impuesto(base_iva, *l.TasaRetIVA, d);
  if (l.TasaRetISR) l.RetISR = Impuesto(l.Subtotal, *l.TasaRetISR, d);
  l.PorcentajeIEPS = l.TasaIEPS ? Porcentaje(*l.TasaIEPS).ToDouble() : 0;
  l.PorcentajeRetIVA = l.TasaRetIVA ? Porcentaje(*l.TasaRetIVA).ToDouble() : 0;
  l.PorcentajeRetISR = l.TasaRetISR ? Porcentaje(*l.TasaRetISR).ToDouble() : 0;
  l.TieneRetenciones = l.TasaRetIVA || l.TasaRetISR;
  l.SubtotalAntRet = base_iva + l.IVA;
  l.Total = l.SubtotalAntRet - l.RetIVA - l.RetISR;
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
  if (texto.empty()) return falla_con(FallaValor::falta);
  // A sign alone was typed, and is no number (a grid's cell reads it as 0).
  if (texto == "-") return falla_con(FallaValor::no_es_numero);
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
  // What was typed is echoed cut, its control characters shown.
  const std::string texto = util::Citar(util::Trim(escrito));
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

std::string MensajeDescuento(std::string_view escrito, FallaValor falla, int row) {
  const std::string texto = util::Citar(util::Trim(escrito));
  const std::string del = "El descuento \"" + texto + "\" del " + Renglon(row);
  switch (falla) {
    case FallaValor::falta:
      return "Falta el descuento del " + Renglon(row) + ". ";
    case FallaValor::no_es_numero:
      return del +
             " no es un número: la coma sólo separa miles y los decimales van después del punto "
             "(1,234.50). ";
    case FallaValor::decimales:
      return del + " tiene más de seis decimales. ";
    case FallaValor::negativo:
    case FallaValor::ninguna:
      break;
  }
  return del + " es negativo. ";
}

std::string TotalEnLetraMoneda(Currency total, const std::string& clave, int decimales) {
  if (clave == "MXN") return TotalEnLetra(total, "Pesos", "M.N.");
  if (clave == "USD") return TotalEnLetra(total, "Dólares", "USD");
  const int64_t raw = total.raw();
  const uint64_t magnitud = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  util::TLetras letras;
  letras.Separador = '.';
  letras.Numero = static_cast<double>(magnitud / 10000);
  std::string out = MayusculasUtf8(letras.Convertir()) + " ";
  if (decimales == 2) {
    out += CentavosTexto(total) + "/100 ";
  } else if (decimales > 0 && decimales <= 4) {
    // The fraction in the currency's own units: 1.234 of a three-decimal
    // currency gives 234/1000.
    const std::string cuatro = std::to_string(10000 + magnitud % 10000).substr(1);
    out += cuatro.substr(0, static_cast<size_t>(decimales)) + "/1" +
           std::string(static_cast<size_t>(decimales), '0') + " ";
  }
  return out + MayusculasUtf8(clave);
}

std::string TotalEnLetraDeLaCorrida(const RunState& s, Currency total, const std::string& simbolo) {
  const std::string clave = ClaveMonedaDeLaCorrida(s);
  // The currency of the constants keeps its name and the symbol the
  // database gives it.
  if (util::Trim(s.catalogos.CveMoneda).empty() || clave == ClaveMonedaDe(s.constantes)) {
    return TotalEnLetra(total, s.constantes.Moneda, simbolo);
  }
  return TotalEnLetraMoneda(total, clave, s.catalogos.DecimalesMoneda);
}

TotalesFactura CalcularTotalesFactura(const std::vector<LineaFactura>& lineas,
                                      Currency porcentaje_iva) {
  ReglasImportes reglas;
  reglas.porcentaje_iva = porcentaje_iva;
  return CalcularTotalesFactura(lineas, reglas);
}

TotalesFactura CalcularTotalesFactura(const std::vector<LineaFactura>& lineas,
                                      const ReglasImportes& reglas) {
  TotalesFactura t;
  t.lineas.reserve(lineas.size());
  for (size_t i = 0; i < lineas.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    t.lineas.push_back(CalcularLinea(lineas[i], reglas, row, &t.errores).value_or(ImportesLinea{}));
    const ImportesLinea& l = t.lineas.back();
    // The invoice figures are the sums of the rounded line figures.
    Acumular(&t.Importe, l.Importe, kColSubtotal, row, &t.errores);
    Acumular(&t.Descuento, l.Descuento, kColSubtotal, row, &t.errores);
    Acumular(&t.Subtotal, l.Subtotal, kColSubtotal, row, &t.errores);
    Acumular(&t.IEPS, l.IEPS, kColIVA, row, &t.errores);
    Acumular(&t.IVA, l.IVA, kColIVA, row, &t.errores);
    Acumular(&t.RetIVA, l.RetIVA, kColTotal, row, &t.errores);
    Acumular(&t.RetISR, l.RetISR, kColTotal, row, &t.errores);
    Acumular(&t.Total, l.Total, kColTotal, row, &t.errores);
  }
  if (std::fabs(t.Total.ToDouble()) >= kMaximoFactura) t.errores += MensajeImporteMaximo(0);
  return t;
}

namespace {

// IVA at 8 % is the border-region stimulus, a right of the place of issue
// that the series declares (its estimulo_fronterizo) and that no PAC
// checks: each line at 8 % on a series without it, as a sentence naming the
// line and the series. A credit note's lines at its invoice's rates (a note
// by amount, a product the invoice sold) keep them; a product the invoice
// did not sell is held to the note's series.
std::string ProblemaIVA8(const Corrida& c) {
  const RunState& s = c.estado;
  const bool global = !s.global.Periodicidad.empty();
  const auto& perfiles = c.preparado.perfiles;
  std::string m;
  for (size_t i = 0; i < s.lineas.size(); ++i) {
    const LineaFactura& l = s.lineas[i];
    if (l.importes.TasaIVA != Tasa("0.08")) continue;
    if (c.nota && (c.nota->renglones.empty() || (i < perfiles.size() && perfiles[i]))) continue;
    m += (global ? "La nota " : "El producto ") + util::Trim(l.Clave) + " (" +
         Renglon(static_cast<int>(i) + 1) +
         ") lleva IVA al 8 %, la tasa del estímulo fiscal de la región fronteriza, y ";
    const std::string serie = util::Trim(s.folio.Serie);
    m += (serie.empty() ? std::string("la serie de la factura") : "la serie " + serie) +
         " no tiene el estímulo: emita " + (c.nota ? "la nota" : "la factura") +
         " en una serie que lo tenga (la de un lugar de expedición de la región; zorbel-admin "
         "serie modificar SERIE --estimulo-frontera si) o corrija el IVA " +
         (!global             ? "del producto. "
          : l.IVANota.empty() ? "del ajuste global.iva. "
                              : "de la nota. ");
  }
  return m;
}

}  // namespace

Resultado CalcularTotales(Corrida& c, const std::string& simbolo) {
  RunState& s = c.estado;
  ReglasImportes reglas;
  reglas.porcentaje_iva = s.catalogos.PorcentajeIVA;
  // A credit note carries the rates its invoice was issued at, whatever
  // the stimulus of the note's own series.
  reglas.estimulo_fronterizo = s.folio.EstimuloFronterizo && !c.nota;
  reglas.decimales = s.catalogos.DecimalesMoneda;
  TotalesFactura t = CalcularTotalesFactura(s.lineas, reglas);
  for (size_t i = 0; i < s.lineas.size(); ++i) s.lineas[i].importes = t.lineas[i];
  if (!s.folio.EstimuloFronterizo) t.errores += ProblemaIVA8(c);

  Importes& imp = s.importes;
  imp = Importes{};
  imp.Importe = t.Importe;
  imp.Descuento = t.Descuento;
  imp.Subtotal = t.Subtotal;
  imp.IEPS = t.IEPS;
  imp.IVA = t.IVA;
  imp.RetIVA = t.RetIVA;
  imp.RetISR = t.RetISR;
  imp.Total = t.Total;
  imp.TotalRetenciones = imp.RetIVA + imp.RetISR;
  imp.TotalTraslados = imp.IVA + imp.IEPS;
  // Subtotal + transfers is the total before withholdings, the total
  // column's sum plus the withholdings.
  imp.SubtotalAntRet = Sumar(imp.Subtotal, imp.TotalTraslados).value_or(imp.Total);
  imp.CentavosTexto = CentavosTexto(imp.Total);
  imp.TotalLetra = TotalEnLetraDeLaCorrida(s, imp.Total, simbolo);

  return Resultado{t.errores.empty() ? 1 : 0, std::move(t.errores)};
}

}  // namespace zorbel::facturacion
