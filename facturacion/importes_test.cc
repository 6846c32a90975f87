// Line amounts, invoice totals and the total in words.
#include "facturacion/importes.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zorbel::facturacion {
namespace {

using util::Currency;
using util::Decimal;

// Test shorthand for money from a double: FromDouble keeps four decimals and rounds ties to even,
// so expected figures can be written as plain decimals such as D(48.16).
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
    // Comparing raw values checks the exact four-decimal result; the raw input is streamed so a
    // failure names its case.
    EXPECT_EQ(RedondearDosDecimales(Currency::FromRaw(k.raw)).raw(), k.esperado) << k.raw;
  }
}

// ADinero refuses by magnitude, not by sign. -0.0208 is kept as raw -208, while -1e15 is refused
// just like 922,337,203,685,477. Infinities and NaN are never money.
TEST(ADineroTest, RefusesWhatMoneyCannotHold) {
  EXPECT_EQ(ADinero(48.16)->raw(), 481600);
  EXPECT_EQ(ADinero(-0.0208)->raw(), -208);
  // The last whole amount below the edge still converts: 922,337,203,685,476 × 10,000 is
  // 9,223,372,036,854,760,000 raw, above the bound checked here.
  EXPECT_GT(ADinero(922'337'203'685'476.0)->raw(), 9'223'372'036'854'000'000);
  EXPECT_FALSE(ADinero(922'337'203'685'477.0));
  EXPECT_FALSE(ADinero(-1e15));
  EXPECT_FALSE(ADinero(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(ADinero(std::numeric_limits<double>::quiet_NaN()));
}

// CentavosTexto drops the leading zero of the cents (0.05 gives "5") but writes "00" when there
// are none. A total below one peso, or zero, has no words, so its text starts with the blank
// before the currency name. The name and symbol passed in lower case come out upper-cased.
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
    // The same totals go through both functions, so the cents in the words match CentavosTexto;
    // -12.25 is written by its magnitude.
    EXPECT_EQ(TotalEnLetra(D(k.total), "Pesos", "m.n."), k.letra) << k.total;
  }
}

// Latin-1 letters gain their capitals (à to À, ñ to Ñ). The ÷ sign, which is no letter, stays as
// typed, as do ÿ (whose capital lies outside Latin-1), digits and symbols.
TEST(MayusculasUtf8Test, SpanishLettersAndOthersUntouched) {
  EXPECT_EQ(MayusculasUtf8("millón dieciséis año pingüino à÷ÿ $1"),
            "MILLÓN DIECISÉIS AÑO PINGÜINO À÷ÿ $1");
}

// Fixture around one Corrida whose company IVA is 16 %. Tests that loop over cases call SetUp
// again themselves, because gtest runs it only once before each test body.
class CalcularTotalesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp resets only the control state, the company rate and the lines. The folio, the credit
    // note request and the prepared profiles keep their values, so tests that change them set them
    // again for each case.
    c_.estado.control = {};
    c_.estado.catalogos.PorcentajeIVA = Currency::FromInt(16);
    c_.estado.lineas.clear();
  }
  // One line per (quantity, price) pair, as the command line writes them.
  void Filas(const std::vector<std::pair<std::string, std::string>>& filas) {
    for (const auto& [cantidad, precio] : filas) {
      LineaFactura l;
      // A row gets key "P" only when something is typed. A row with both values blank therefore
      // has key, quantity and price all blank, and counts as an empty line rather than a line with
      // a value left out.
      if (!cantidad.empty() || !precio.empty()) l.Clave = "P";
      l.Cantidad = cantidad;
      l.Precio = precio;
      c_.estado.lineas.push_back(l);
    }
  }
  // Subtotal, IVA and Total of line `row` as the grid shows them.
  std::vector<std::string> Celdas(int row) const {
    // Rows are numbered from 1, as in the messages, and at() throws for a row that does not exist.
    // Cells go through TextoCelda, so a zero figure reads as an empty string.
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
  // Worked case: 2 × 150.50 = 301.00 with IVA 48.16 and Total 349.16, and 1 × 1200 gives 192.00
  // and 1,392.00. The invoice figures are the sums: 1,501.00, 240.16 and 1,741.16.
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
  // The fixture is reset before every case so the lines of one case never add to the next.
  for (size_t i = 0; i < casos.size(); ++i) {
    SetUp();
    Filas(casos[i].filas);
    // Every case here is accepted; the symbol only reaches the total in words.
    EXPECT_TRUE(CalcularTotales(c_, "M.N.").ok());
    for (size_t r = 0; r < casos[i].celdas.size(); ++r) {
      EXPECT_EQ(Celdas(static_cast<int>(r) + 1), casos[i].celdas[r]) << "caso " << i;
    }
    // The invoice figures use util::FormatAmount, which shows zero as "0.00" where the line cells
    // show it empty.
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
  // Each case pairs the grid rows with the whole message expected. "1,5" and "1,50.00" fail
  // because a comma may only group thousands, and "1e3" fails because no exponent is read. Seven
  // decimals in a price and five in a quantity pass the six and four kept. A blank quantity is
  // reported as absent, while a typed "-" is named as no number. An echoed value shows its control
  // characters escaped, and a long one is cut to 60 characters and an ellipsis.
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
          // A figure typed is never said to be missing, and what is echoed
          // of it is cut and shows its control characters.
          {{{"-", "7"}},
           "La cantidad \"-\" del renglón 1 no es un número: la coma sólo separa miles y los "
           "decimales van después del punto (1,234.50). "},
          {{{"1", "1\x1B[2J0"}},
           "El precio \"1\\x1B[2J0\" del renglón 1 no es un número: la coma sólo separa miles y "
           "los decimales van después del punto (1,234.50). "},
          {{{std::string(100000, '7') + "x", "7"}},
           "La cantidad \"" + std::string(60, '7') +
               "…\" del renglón 1 no es un número: la coma sólo separa miles y los decimales van "
               "después del punto (1,234.50). "},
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
  // In the last three cases, 12,000,000,000,000 as one line's amount passes 99,999,999,999.99. Two
  // 60,000,000,000 lines are each in range, but their sum is not. And 0.0001 × 10,000,000,000,000
  // is only 1,000,000,000, yet the price itself is beyond what the document carries at six
  // decimals, so it is named by its Precio column.
  for (const auto& [filas, mensaje] : casos) {
    SetUp();
    Filas(filas);
    const Resultado r = CalcularTotales(c_, "M.N.");
    // On failure the first row's quantity and price are printed to name the case.
    EXPECT_EQ(r.mensaje, mensaje) << filas[0].first << ";" << filas[0].second;
    // The run succeeds exactly when no message is produced, as with two blank rows.
    EXPECT_EQ(r.ok(), mensaje.empty()) << mensaje;
  }
}

// With no withholdings, SubtotalAntRet equals the Total (1,741.16), TotalTraslados equals the IVA
// (240.16) and TotalRetenciones is zero.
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
  // The unit price is kept as the double read from the text, not as money, so it compares directly
  // with 150.5.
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
  // 1,741.16 yields the words of 1,741, then two blanks, the currency, and the 16 cents that
  // CentavosTexto gives.
  EXPECT_EQ(imp.TotalLetra, "MIL SETECIENTOS CUARENTA Y UN  PESOS 16/100 M.N.");
}

// With no rows at all the sums stay zero, and the words reduce to the currency part, starting with
// the blank that follows the absent words.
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
  // Rows 2 to 5 each hold one value that is no number: letters, a hexadecimal form, "inf" and an
  // exponent form, all of which a general double parser could accept.
  Filas({{"1", "10"}, {"abc", "5"}, {"2", "0x10"}, {"1", "inf"}, {"1e999", "1"}});
  const Resultado r = CalcularTotales(c_, "M.N.");
  EXPECT_FALSE(r.ok());
  // Messages come in row order, each ending in its own blank. Only row 1 (1 × 10 = 10.00, IVA
  // 1.60) reaches the invoice total.
  EXPECT_EQ(r.mensaje, "La cantidad \"abc\" del renglón 2 " + kNoNumero +
                           "El precio \"0x10\" del renglón 3 " + kNoNumero +
                           "El precio \"inf\" del renglón 4 " + kNoNumero +
                           "La cantidad \"1e999\" del renglón 5 " + kNoNumero);
  EXPECT_EQ(Celdas(1), (V{"10.00", "1.60", "11.60"}));
  // The refused row counts as zero, so its cells are empty.
  EXPECT_EQ(Celdas(2), (V{"", "", ""}));
  EXPECT_EQ(util::FormatAmount(c_.estado.importes.Total), "11.60");
}

TEST_F(CalcularTotalesTest, AmountsBeyondTheLargestInvoiceAreRefused) {
  // Row 1 is beyond the largest line; rows 2 and 3 are each in range
  // (58,000,000,000.00 with IVA) but their sum is not.
  Filas({{"999999", "1000000000000"}, {"1", "50000000000"}, {"1", "50000000000"}});
  const Resultado r = CalcularTotales(c_, "M.N.");
  EXPECT_FALSE(r.ok());
  // The line message comes before the invoice message; rows 2 and 3 together are
  // 116,000,000,000.00.
  EXPECT_EQ(r.mensaje,
            "El importe del renglón 1 (cantidad por precio) pasa del máximo de "
            "99,999,999,999.99. "
            "El total de la factura pasa del máximo de 99,999,999,999.99. ");
  // A row in range keeps its figures even though the run fails.
  EXPECT_EQ(Celdas(2), (V{"50,000,000,000.00", "8,000,000,000.00", "58,000,000,000.00"}));
}

// IVA at 8 % is the border-region stimulus, which the series declares: a
// line at 8 % (its product's rate or the company's) on a series without it
// is refused naming the product and the series, its figures still shown. A
// credit note carries its invoice's rates: its own series neither turns 16 %
// into 8 % nor refuses the 8 % of an invoice issued under the stimulus.
TEST_F(CalcularTotalesTest, EightPercentOnlyUnderTheBorderStimulus) {
  const std::string kSinEstimulo =
      " (renglón 1) lleva IVA al 8 %, la tasa del estímulo fiscal de la región fronteriza, y la "
      "serie A no tiene el estímulo: emita la factura en una serie que lo tenga (la de un lugar de "
      "expedición de la región; zorbel-admin serie modificar SERIE --estimulo-frontera si) o "
      "corrija el IVA del producto. ";
  const std::string kNotaSinEstimulo =
      "El producto FRO (renglón 1) lleva IVA al 8 %, la tasa del estímulo fiscal de la región "
      "fronteriza, y la serie A no tiene el estímulo: emita la nota en una serie que lo tenga (la "
      "de un lugar de expedición de la región; zorbel-admin serie modificar SERIE "
      "--estimulo-frontera si) o corrija el IVA del producto. ";
  // A credit note is by amount, or of a product its invoice sold (at the
  // invoice's rates), or of one it did not sell (at the product's own).
  enum Documento { factura, nota_por_importe, nota_vendido, nota_no_vendido };
  // Three profile setters: ocho gives the product its own 8 % rate, nada keeps the company's 16 %,
  // and empresa_al_8 lowers the company's rate to 8 %. The check refuses that last one just as it
  // refuses a product at 8 %.
  const auto ocho = [](LineaFactura& l, Corrida&) { l.perfil.TasaIVA = Decimal::Parse("0.08"); };
  const auto nada = [](LineaFactura&, Corrida&) {};
  const auto empresa_al_8 = [](LineaFactura&, Corrida& c) {
    c.estado.catalogos.PorcentajeIVA = Currency::FromInt(8);
  };
  const struct {
    const char* caso;
    std::function<void(LineaFactura&, Corrida&)> perfil;
    bool serie_con_estimulo;
    Documento documento;
    const char* iva;
    std::string mensaje;  // empty: accepted
  } casos[] = {
      {"producto al 8 %, serie sin estímulo", ocho, false, factura, "8.00",
       "El producto FRO" + kSinEstimulo},
      {"producto al 8 %, serie con estímulo", ocho, true, factura, "8.00", ""},
      {"producto al 16 %, serie con estímulo", nada, true, factura, "8.00", ""},
      {"la tasa de la empresa es 8 %", empresa_al_8, false, factura, "8.00",
       "El producto FRO" + kSinEstimulo},
      {"nota de una factura al 8 %, serie sin estímulo", ocho, false, nota_por_importe, "8.00", ""},
      {"devolución de lo vendido al 8 %, serie sin estímulo", ocho, false, nota_vendido, "8.00",
       ""},
      {"nota de una factura al 16 %, serie con estímulo", nada, true, nota_por_importe, "16.00",
       ""},
      {"nota de un producto no vendido al 8 %, serie sin estímulo", ocho, false, nota_no_vendido,
       "8.00", kNotaSinEstimulo},
  };
  for (const auto& k : casos) {
    // SCOPED_TRACE labels every failure inside the loop with the case name.
    SCOPED_TRACE(k.caso);
    SetUp();
    // One line of 1 × 100, so the IVA shown is 8.00 at 8 % and 16.00 at 16 %.
    Filas({{"1", "100"}});
    LineaFactura& l = c_.estado.lineas[0];
    l.Clave = "FRO";
    k.perfil(l, c_);
    c_.estado.folio.Serie = "A";
    c_.estado.folio.EstimuloFronterizo = k.serie_con_estimulo;
    // These fields are outside what SetUp resets, so each case clears the credit note and the
    // prepared profiles before choosing its document.
    c_.nota.reset();
    c_.preparado = {};
    if (k.documento != factura) {
      c_.nota = PedidoNota{};
      c_.nota->folio = "F2";
      // A note by amount carries its invoice's rates, so its own series neither refuses the 8 %
      // nor turns 16 % into 8 %.
      if (k.documento == nota_por_importe) {
        c_.nota->importe = Currency::FromInt(100);
      } else {
        // A note by lines gets either the profile the invoice sold the product at or, when the
        // invoice did not sell it, nullopt. In the nullopt case the product's own 8 % is checked
        // against the series, and the message uses the note's wording.
        c_.nota->renglones = "FRO;1;100";
        if (k.documento == nota_vendido) c_.preparado.perfiles = {l.perfil};
        if (k.documento == nota_no_vendido) c_.preparado.perfiles = {std::nullopt};
      }
    }
    const Resultado r = CalcularTotales(c_, "M.N.");
    EXPECT_EQ(r.mensaje, k.mensaje);
    EXPECT_EQ(r.ok(), k.mensaje.empty());
    // The IVA is checked in refused cases too, since a refused line keeps its figures for the
    // screen.
    EXPECT_EQ(util::FormatAmount(c_.estado.importes.IVA), k.iva);
  }
}

}  // namespace
}  // namespace zorbel::facturacion

namespace zorbel::facturacion {
namespace {

using util::Decimal;

// Only MXN and USD carry a currency name; any other code follows the fraction alone. A currency
// with no decimals shows no fraction, and the denominator follows the decimals: 100 for two, 1000
// for three. The expected three-decimal cents keep their leading zero ("025"), while the
// two-decimal ones drop it ("5").
TEST(TotalEnLetraTest, InTheInvoicesCurrency) {
  struct Caso {
    const char* clave;
    int decimales;
    double total;
    const char* letra;
  };
  for (const Caso& k : std::vector<Caso>{
           {"MXN", 2, 349.16, "TRESCIENTOS CUARENTA Y NUEVE  PESOS 16/100 M.N."},
           {"USD", 2, 349.16, "TRESCIENTOS CUARENTA Y NUEVE  DÓLARES 16/100 USD"},
           {"EUR", 2, 349.05, "TRESCIENTOS CUARENTA Y NUEVE  5/100 EUR"},
           {"JPY", 0, 349, "TRESCIENTOS CUARENTA Y NUEVE  JPY"},
           {"KWD", 3, 349.025, "TRESCIENTOS CUARENTA Y NUEVE  025/1000 KWD"},
       }) {
    EXPECT_EQ(TotalEnLetraMoneda(Currency::FromDouble(k.total), k.clave, k.decimales), k.letra);
  }
  // A run keeps its database's name and symbol for the constants' currency.
  RunState s;
  s.catalogos.CveMoneda = "MXN";
  // With MXN the symbol passed in is used. With USD the result is the USD form, and the symbol
  // argument does not appear in it.
  EXPECT_EQ(TotalEnLetraDeLaCorrida(s, Currency::FromInt(2), "M.N."), "DOS  PESOS 00/100 M.N.");
  s.catalogos.CveMoneda = "USD";
  EXPECT_EQ(TotalEnLetraDeLaCorrida(s, Currency::FromInt(2), "M.N."), "DOS  DÓLARES 00/100 USD");
}

// One line of quantity 2 and price 150.50 (Importe 301.00) with a profile.
struct CasoPerfil {
  const char* nombre;
  // Changes the line's profile or the rules before the computation.
  std::function<void(LineaFactura&, ReglasImportes&)> poner;
  // Descuento, Subtotal, IEPS, IVA, RetIVA, RetISR, Total.
  std::vector<double> cifras;
  // A 0 % rate and an exemption both give no IVA but are told apart by these flags; an object 01
  // line sets neither.
  bool exenta, tasa_cero;
};

// Every case starts from Importe 2 × 150.50 = 301.00. At 16 % the IVA is 48.16. At 8 %, whether
// from the stimulus or from the profile, it is 24.08. With no decimals 48.16 becomes 48 and the
// total 349.
TEST(CalcularTotalesFacturaTest, EachProfileGivesItsTaxes) {
  const std::vector<CasoPerfil> casos = {
      {"sin perfil: la tasa de la empresa",
       [](LineaFactura&, ReglasImportes&) {},
       {0, 301, 0, 48.16, 0, 0, 349.16},
       false,
       false},
      {"estímulo fronterizo",
       [](LineaFactura&, ReglasImportes& r) { r.estimulo_fronterizo = true; },
       {0, 301, 0, 24.08, 0, 0, 325.08},
       false,
       false},
      {"8 % del perfil",
       [](LineaFactura& l, ReglasImportes&) { l.perfil.TasaIVA = Decimal::Parse("0.08"); },
       {0, 301, 0, 24.08, 0, 0, 325.08},
       false,
       false},
      {"0 %",
       [](LineaFactura& l, ReglasImportes&) { l.perfil.TasaIVA = Decimal(); },
       {0, 301, 0, 0, 0, 0, 301},
       false,
       true},
      {"exento",
       [](LineaFactura& l, ReglasImportes&) { l.perfil.IVAExento = true; },
       {0, 301, 0, 0, 0, 0, 301},
       true,
       false},
      {"no objeto",
       [](LineaFactura& l, ReglasImportes&) { l.perfil.ObjetoImp = "01"; },
       {0, 301, 0, 0, 0, 0, 301},
       false,
       false},
      {"descuento fuera de la base",
       [](LineaFactura& l, ReglasImportes&) { l.Descuento = "1.005"; },
       {1.01, 299.99, 0, 48, 0, 0, 347.99},
       false,
       false},
      {"IEPS en la base del IVA y de su retención",
       [](LineaFactura& l, ReglasImportes&) {
         // With these rates the total is 301 + 79.77 + 60.92 − 40.62 − 30.10 = 370.97. ISR is
         // withheld on the Subtotal alone; IVA is transferred and withheld on the Subtotal plus
         // IEPS.
         l.perfil.TasaIEPS = Decimal::Parse("0.265");
         l.perfil.TasaRetIVA = Decimal::Parse("0.106667");
         l.perfil.TasaRetISR = Decimal::Parse("0.1");
       },
       // IEPS 79.765 → 79.77; IVA 380.77 × 0.16 = 60.9232; RetIVA 380.77 ×
       // 0.106667 = 40.615...; RetISR 30.10.
       {0, 301, 79.77, 60.92, 40.62, 30.10, 370.97},
       false,
       false},
      {"yenes: sin decimales",
       [](LineaFactura&, ReglasImportes& r) { r.decimales = 0; },
       {0, 301, 0, 48, 0, 0, 349},
       false,
       false},
  };
  for (const CasoPerfil& k : casos) {
    // For the discount case, "1.005" is read like a price and rounded half away from zero to 1.01.
    // The IVA of the Subtotal 299.99 is 47.9984, shown as 48.00.
    LineaFactura l;
    l.Clave = "P";
    l.Cantidad = "2";
    l.Precio = "150.50";
    ReglasImportes r;
    r.porcentaje_iva = Currency::FromInt(16);
    k.poner(l, r);
    const TotalesFactura t = CalcularTotalesFactura({l}, r);
    // ASSERT_EQ ends the whole test at the first case with errors, so the cases after it go
    // unchecked.
    ASSERT_EQ(t.errores, "") << k.nombre;
    const ImportesLinea& i = t.lineas.at(0);
    const std::vector<double> cifras = {
        i.Descuento.ToDouble(), i.Subtotal.ToDouble(), i.IEPS.ToDouble(), i.IVA.ToDouble(),
        i.RetIVA.ToDouble(),    i.RetISR.ToDouble(),   i.Total.ToDouble()};
    EXPECT_EQ(cifras, k.cifras) << k.nombre;
    EXPECT_EQ(i.EsExenta, k.exenta) << k.nombre;
    EXPECT_EQ(i.EsTasaCero, k.tasa_cero) << k.nombre;
    // With one line the invoice Total is that line's Total, and Importe minus Descuento must give
    // the Subtotal at the invoice level too.
    EXPECT_EQ(t.Total, i.Total) << k.nombre;
    EXPECT_EQ(t.Importe - t.Descuento, t.Subtotal) << k.nombre;
  }
}

// Each case puts an unchanged line first and the changed copy second, so every message names row
// 2.
TEST(CalcularTotalesFacturaTest, WhatTheSatRefusesIsNamedByLine) {
  struct Caso {
    std::function<void(LineaFactura&)> poner;
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {[](LineaFactura& l) { l.Descuento = "301.01"; },
       "El descuento \"301.01\" del renglón 2 es mayor que su importe (301.00). "},
      {[](LineaFactura& l) { l.Descuento = "1e3"; },
       "El descuento \"1e3\" del renglón 2 no es un número: la coma sólo separa miles y los "
       "decimales van después del punto (1,234.50). "},
      {[](LineaFactura& l) { l.Descuento = "-1"; },
       "El descuento \"-1\" del renglón 2 es negativo. "},
      {[](LineaFactura& l) { l.perfil.ObjetoImp = "05"; },
       "El producto del renglón 2 tiene el objeto de impuesto \"05\", que no se factura: use 01, "
       "02, 03 o 04 (CFDI40170). "},
      {[](LineaFactura& l) {
         l.perfil.ObjetoImp = "03";
         l.perfil.TasaRetISR = Decimal::Parse("0.1");
       },
       "El producto del renglón 2 tiene objeto de impuesto 03, que no lleva impuestos en el CFDI, "
       "pero su perfil tiene IEPS o retenciones; corrija el perfil del producto (CFDI40172). "},
      {[](LineaFactura& l) {
         // All three rates are refused in one message: 15 % IVA is no catalog rate, 0.1 IEPS is
         // not admitted, and 40 % ISR passes 35 %. Each rate is listed with six decimals.
         l.perfil.TasaIVA = Decimal::Parse("0.15");
         l.perfil.TasaIEPS = Decimal::Parse("0.1");
         l.perfil.TasaRetISR = Decimal::Parse("0.4");
       },
       "El producto del renglón 2 tiene una tasa que el SAT no admite: IVA 0.150000 IEPS 0.100000 "
       "retención de ISR 0.400000 (CFDI40179, CFDI40185); corrija el perfil del producto. "},
      {[](LineaFactura& l) {
         // An exempt line transfers no IVA, so any IVA withholding exceeds what it transfers.
         l.perfil.IVAExento = true;
         l.perfil.TasaRetIVA = Decimal::Parse("0.106667");
       },
       "El producto del renglón 2 retiene IVA a la tasa 0.106667, mayor que el IVA que traslada "
       "(exento); corrija el perfil del producto. "},
  };
  for (const Caso& k : casos) {
    LineaFactura buena;
    buena.Clave = "P";
    buena.Cantidad = "2";
    buena.Precio = "150.50";
    LineaFactura l = buena;
    k.poner(l);
    ReglasImportes r;
    r.porcentaje_iva = Currency::FromInt(16);
    const TotalesFactura t = CalcularTotalesFactura({buena, l}, r);
    EXPECT_EQ(t.errores, k.mensaje);
    // The refused line counts as zero.
    EXPECT_EQ(t.Total, D(349.16));
  }
}

}  // namespace
}  // namespace zorbel::facturacion
