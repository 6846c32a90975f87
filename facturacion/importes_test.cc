// Line amounts, invoice totals and the total in words.
#include "facturacion/importes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zorbel::facturacion {
namespace {

using util::Currency;

Currency D(double v) {
  return Currency::FromDouble(v);
}

TEST(RedondearDosDecimalesTest, HalfAwayFromZeroOnTheExactValue) {
  struct Caso {
    int64_t raw, esperado;
  };
  for (const Caso& k : std::vector<Caso>{
           {1250, 1300},          // 0.125 -> 0.13
           {-1250, -1300},        // -0.125 -> -0.13
           {208, 200},            // 0.0208 -> 0.02
           {10050, 10100},        // 1.005 -> 1.01 (exact four-decimal value)
           {26750, 26800},        // 2.675 -> 2.68
           {49, 0},               // 0.0049 -> 0
           {12345678, 12345700},  // 1,234.5678 -> 1,234.57
       }) {
    EXPECT_EQ(RedondearDosDecimales(Currency::FromRaw(k.raw)).raw(), k.esperado) << k.raw;
  }
}

TEST(ADineroTest, RefusesWhatMoneyCannotHold) {
  EXPECT_EQ(ADinero(48.16)->raw(), 481600);
  EXPECT_EQ(ADinero(-0.0208)->raw(), -208);
  EXPECT_GT(ADinero(922'337'203'685'476.0)->raw(), 9'223'372'036'854'000'000);
  EXPECT_FALSE(ADinero(922'337'203'685'477.0));
  EXPECT_FALSE(ADinero(-1e15));
  EXPECT_FALSE(ADinero(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(ADinero(std::numeric_limits<double>::quiet_NaN()));
}

TEST(TotalEnLetraTest, WordsCentsAndSymbol) {
  struct Caso {
    double total;
    const char* centavos;
    const char* letra;
  };
  // The words of TLetras end in a blank and the currency follows after one
  // more, as the system wrote the text.
  for (const Caso& k : std::vector<Caso>{
           {1234.05, "5", "MIL DOSCIENTOS TREINTA Y CUATRO  PESOS 5/100 M.N."},
           {1234.00, "00", "MIL DOSCIENTOS TREINTA Y CUATRO  PESOS 00/100 M.N."},
           {349.16, "16", "TRESCIENTOS CUARENTA Y NUEVE  PESOS 16/100 M.N."},
           {0.10, "10", " PESOS 10/100 M.N."},
           {0, "00", " PESOS 00/100 M.N."},
           {1'000'016.50, "50", "UN MILLÓN DIECISÉIS  PESOS 50/100 M.N."},
           {-12.25, "25", "DOCE  PESOS 25/100 M.N."},
       }) {
    EXPECT_EQ(CentavosTexto(D(k.total)), k.centavos) << k.total;
    EXPECT_EQ(TotalEnLetra(D(k.total), "Pesos", "m.n."), k.letra) << k.total;
  }
}

TEST(MayusculasUtf8Test, SpanishLettersAndOthersUntouched) {
  EXPECT_EQ(MayusculasUtf8("millón dieciséis año pingüino à÷ÿ $1"),
            "MILLÓN DIECISÉIS AÑO PINGÜINO À÷ÿ $1");
}

class CalcularTotalesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c_.estado.control = {};
    c_.estado.catalogos.PorcentajeIVA = Currency::FromInt(16);
    c_.estado.lineas.clear();
  }
  // One line per (quantity, price) pair, as the command line writes them.
  void Filas(const std::vector<std::pair<std::string, std::string>>& filas) {
    for (const auto& [cantidad, precio] : filas) {
      LineaFactura l;
      if (!cantidad.empty() || !precio.empty()) l.Clave = "P";
      l.Cantidad = cantidad;
      l.Precio = precio;
      c_.estado.lineas.push_back(l);
    }
  }
  // Subtotal, IVA and Total of line `row` as the grid shows them.
  std::vector<std::string> Celdas(int row) const {
    const ImportesLinea& i = c_.estado.lineas.at(static_cast<size_t>(row) - 1).importes;
    return {TextoCelda(i.Subtotal), TextoCelda(i.IVA), TextoCelda(i.Total)};
  }
  using V = std::vector<std::string>;
  Corrida c_;
};

TEST_F(CalcularTotalesTest, LineFiguresAreRoundedBeforeTheyAreSummed) {
  struct Caso {
    std::vector<std::pair<std::string, std::string>> filas;
    std::vector<V> celdas;
    V totales;  // subtotal, IVA and total as shown
  };
  const std::vector<Caso> casos = {
      // 0.125 rounds half away from zero; IVA 0.0208 is shown 0.02.
      {{{"1", "0.125"}}, {{"0.13", "0.02", "0.15"}}, {"0.13", "0.02", "0.15"}},
      // Each line IVA 0.0048 is 0.00 (shown empty), so the invoice IVA is 0,
      // not 0.01.
      {{{"1", "0.03"}, {"1", "0.03"}},
       {{"0.03", "", "0.03"}, {"0.03", "", "0.03"}},
       {"0.06", "0.00", "0.06"}},
      {{{"3", "0"}}, {{"", "", ""}}, {"0.00", "0.00", "0.00"}},
      // Grouped cells read as the grid reads them; a row not filled in is zero.
      {{{"1,000", "1,234.5"}, {"", ""}},
       {{"1,234,500.00", "197,520.00", "1,432,020.00"}, {"", "", ""}},
       {"1,234,500.00", "197,520.00", "1,432,020.00"}},
      {{{"1", "1.999999"}}, {{"2.00", "0.32", "2.32"}}, {"2.00", "0.32", "2.32"}},
      {{{"2", "150.50"}, {"1", "1200"}},
       {{"301.00", "48.16", "349.16"}, {"1,200.00", "192.00", "1,392.00"}},
       {"1,501.00", "240.16", "1,741.16"}},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    SetUp();
    Filas(casos[i].filas);
    EXPECT_TRUE(CalcularTotales(c_, "M.N.").ok());
    for (size_t r = 0; r < casos[i].celdas.size(); ++r) {
      EXPECT_EQ(Celdas(static_cast<int>(r) + 1), casos[i].celdas[r]) << "caso " << i;
    }
    EXPECT_EQ((V{util::FormatAmount(c_.estado.importes.Subtotal),
                 util::FormatAmount(c_.estado.importes.IVA),
                 util::FormatAmount(c_.estado.importes.Total)}),
              casos[i].totales)
        << "caso " << i;
  }
}

// Values a clerk may mistype: each refused with the line and the value named,
// so the run stops at its pre-checks instead of issuing something else.
TEST_F(CalcularTotalesTest, MistypedQuantitiesAndPricesAreNamed) {
  const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>>
      casos = {
          {{{"1,5", "10"}},
           "La cantidad \"1,5\" del renglón 1 no es un número: la coma sólo separa miles y los "
           "decimales van después del punto (1,234.50). "},
          {{{"1", "10"}, {"2", "1,50.00"}},
           "El precio \"1,50.00\" del renglón 2 no es un número: la coma sólo separa miles y los "
           "decimales van después del punto (1,234.50). "},
          {{{"1", "1e3"}},
           "El precio \"1e3\" del renglón 1 no es un número: la coma sólo separa miles y los "
           "decimales van después del punto (1,234.50). "},
          {{{"1", "0.1234567"}},
           "El precio \"0.1234567\" del renglón 1 tiene más de seis decimales. "},
          {{{"0.00005", "10"}},
           "La cantidad \"0.00005\" del renglón 1 tiene más de cuatro decimales. "},
          {{{"-2", "10"}}, "La cantidad \"-2\" del renglón 1 es negativa. "},
          {{{"1", "-5"}}, "El precio \"-5\" del renglón 1 es negativo. "},
          {{{"", "7"}}, "Falta la cantidad del renglón 1. "},
          {{{"-", "7"}}, "Falta la cantidad del renglón 1. "},
          {{{"3", ""}, {"", ""}}, "Falta el precio del renglón 1. "},
          {{{"", ""}, {"", ""}}, ""},  // nothing typed yet: no message
          {{{"1", "12000000000000"}},
           "El importe del renglón 1 (cantidad por precio) pasa del máximo de "
           "99,999,999,999.99. "},
          {{{"1", "60000000000"}, {"1", "60000000000"}},
           "El total de la factura pasa del máximo de 99,999,999,999.99. "},
          // A small amount, but a price the document cannot carry exactly.
          {{{"0.0001", "10000000000000"}},
           "El importe de la columna Precio, renglón 1, excede el máximo permitido. "},
      };
  for (const auto& [filas, mensaje] : casos) {
    SetUp();
    Filas(filas);
    const Resultado r = CalcularTotales(c_, "M.N.");
    EXPECT_EQ(r.mensaje, mensaje) << filas[0].first << ";" << filas[0].second;
    EXPECT_EQ(r.ok(), mensaje.empty()) << mensaje;
  }
}

TEST_F(CalcularTotalesTest, InvoiceFieldsAndTotalInWords) {
  Filas({{"2", "150.50"}, {"1", "1200"}});
  CalcularTotales(c_, "M.N.");
  const auto& imp = c_.estado.importes;
  EXPECT_EQ(imp.Subtotal, D(1501));
  EXPECT_EQ(imp.Importe, D(1501));
  EXPECT_EQ(imp.IVA, D(240.16));
  EXPECT_EQ(imp.Total, D(1741.16));
  EXPECT_EQ(imp.SubtotalAntRet, D(1741.16));
  EXPECT_EQ(imp.TotalTraslados, D(240.16));
  EXPECT_EQ(imp.TotalRetenciones, Currency{});
  // Each line keeps its own figures; the invoice's are their sums.
  const ImportesLinea& l = c_.estado.lineas[0].importes;
  EXPECT_EQ(l.Cantidad, Currency::FromInt(2));
  EXPECT_EQ(l.PrecioUnitario, 150.5);
  EXPECT_EQ(l.Importe, D(301));
  EXPECT_EQ(l.SubtotalAntRet, D(349.16));
  EXPECT_EQ(c_.estado.lineas[1].importes.Total, D(1392));
  // The same figures without a run: the totals are a function of the lines.
  const TotalesFactura t = CalcularTotalesFactura(c_.estado.lineas, Currency::FromInt(16));
  EXPECT_EQ(t.Total, imp.Total);
  EXPECT_EQ(t.lineas.size(), 2u);
  EXPECT_EQ(t.errores, "");
  EXPECT_EQ(imp.CentavosTexto, "16");
  EXPECT_EQ(imp.TotalLetra, "MIL SETECIENTOS CUARENTA Y UN  PESOS 16/100 M.N.");
}

TEST_F(CalcularTotalesTest, EmptyGridGivesZeroAndTheWordsForZero) {
  CalcularTotales(c_, "M.N.");
  EXPECT_EQ(c_.estado.importes.Total, Currency{});
  EXPECT_EQ(util::FormatAmount(c_.estado.importes.Total), "0.00");
  EXPECT_EQ(c_.estado.importes.TotalLetra, " PESOS 00/100 M.N.");
}

TEST_F(CalcularTotalesTest, CellThatIsNoNumberNamesRowAndColumnAndCountsZero) {
  const std::string kNoNumero =
      "no es un número: la coma sólo separa miles y los decimales van después del punto "
      "(1,234.50). ";
  Filas({{"1", "10"}, {"abc", "5"}, {"2", "0x10"}, {"1", "inf"}, {"1e999", "1"}});
  const Resultado r = CalcularTotales(c_, "M.N.");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje, "La cantidad \"abc\" del renglón 2 " + kNoNumero +
                           "El precio \"0x10\" del renglón 3 " + kNoNumero +
                           "El precio \"inf\" del renglón 4 " + kNoNumero +
                           "La cantidad \"1e999\" del renglón 5 " + kNoNumero);
  EXPECT_EQ(Celdas(1), (V{"10.00", "1.60", "11.60"}));
  EXPECT_EQ(Celdas(2), (V{"", "", ""}));
  EXPECT_EQ(util::FormatAmount(c_.estado.importes.Total), "11.60");
}

TEST_F(CalcularTotalesTest, AmountsBeyondTheLargestInvoiceAreRefused) {
  // Row 1 is beyond the largest line; rows 2 and 3 are each in range
  // (58,000,000,000.00 with IVA) but their sum is not.
  Filas({{"999999", "1000000000000"}, {"1", "50000000000"}, {"1", "50000000000"}});
  const Resultado r = CalcularTotales(c_, "M.N.");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje,
            "El importe del renglón 1 (cantidad por precio) pasa del máximo de "
            "99,999,999,999.99. "
            "El total de la factura pasa del máximo de 99,999,999,999.99. ");
  EXPECT_EQ(Celdas(2), (V{"50,000,000,000.00", "8,000,000,000.00", "58,000,000,000.00"}));
}

}  // namespace
}  // namespace zorbel::facturacion
