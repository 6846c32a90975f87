#include "util/atexto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace zorbel::util {
namespace {

TEST(CantidadEnLetrasTest, Table) {
  struct Case {
    double amount;
    const char* words;
  } cases[] = {
      {0, "(PESOS 00/100 M.N.)"},
      {1.00, "(UN PESOS 00/100 M.N.)"},
      {21, "(VEINTIUN PESOS 00/100 M.N.)"},
      {31, "(TREINTA Y UN PESOS 00/100 M.N.)"},
      {115, "(CIENTO QUINCE PESOS 00/100 M.N.)"},
      {100, "(CIEN PESOS 00/100 M.N.)"},
      {200, "(DOSCIENTOS PESOS 00/100 M.N.)"},
      {1000, "(UN MIL PESOS 00/100 M.N.)"},
      {100000, "(CIEN MIL PESOS 00/100 M.N.)"},
      {1000000, "(UN MILLON PESOS 00/100 M.N.)"},
      {2000001.50, "(DOS MILLONES UN PESOS 50/100 M.N.)"},
      {16.16, "(DIECISEIS PESOS 16/100 M.N.)"},
      {1234.5, "(UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS 50/100 M.N.)"},
      {999999999.99,
       "(NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS "
       "NOVENTA Y NUEVE PESOS 99/100 M.N.)"},
      // Rounded to cents first, half away from zero on the decimal value.
      {1.005, "(UN PESOS 01/100 M.N.)"},
      {0.999, "(UN PESOS 00/100 M.N.)"},
      {1500000000, "(UN MIL QUINIENTOS MILLONES PESOS 00/100 M.N.)"},
  };
  for (const auto& c : cases) EXPECT_EQ(CantidadEnLetras(c.amount), c.words) << c.amount;
}

TEST(CantidadEnLetrasTest, RefusesAmountsOutOfRange) {
  EXPECT_THROW(CantidadEnLetras(-1), std::out_of_range);
  EXPECT_THROW(CantidadEnLetras(NAN), std::out_of_range);
  EXPECT_THROW(CantidadEnLetras(1e12), std::out_of_range);
  EXPECT_THROW(CantidadEnLetras(999999999999.996), std::out_of_range);
}

std::string Letras(double numero, bool masculino = true, const std::string& moneda = "",
                   const std::string& centavos = "") {
  TLetras l;
  l.Numero = numero;
  l.Masculino = masculino;
  l.Moneda = moneda;
  l.Centavos = centavos;
  return l.Convertir();
}

TEST(TLetrasTest, IntegerWords) {
  struct Case {
    double numero;
    bool masculino;
    const char* words;
  } cases[] = {
      {1234, true, "mil doscientos treinta y cuatro "},
      {21, true, "veintiun "},
      {21, false, "veintiuna "},
      {22, true, "veintidós "},
      {16, true, "dieciséis "},
      {999, true, "novecientos noventa y nueve "},
      {555, false, "quinientas cincuenta y cinco "},
      {300, false, "trescientas "},
      {100, true, "cien "},
      {101, false, "ciento una "},
      {1000000, true, "un millón "},
      {2500000, true, "dos millones quinientos mil "},
      {201000000, false, "doscientos un millones "},
      {21000, false, "veintiuna mil "},
      {1000000000000, true, "un billón "},
      {2000000000001, true, "dos billones un "},
      {3e18, true, "tres trillones "},
      {1e19, true, "# # # # # # # # # "},
      {INFINITY, true, "# # # # # # # # # "},
      {-45, true, "cuarenta y cinco "},
      {0, true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Letras(c.numero, c.masculino), c.words) << c.numero << " " << c.masculino;
  }
}

TEST(TLetrasTest, CurrencyAndCents) {
  EXPECT_EQ(Letras(0.5, true, "pesos", "centavos"), "cincuenta centavos");
  EXPECT_EQ(Letras(1234.56, true, "Pesos", "Centavos"),
            "mil doscientos treinta y cuatro pesos con cincuenta y seis centavos");
  EXPECT_EQ(Letras(7, true, "PESOS", "CENTAVOS"), "siete pesos");
  // Accented capitals are lowered too.
  EXPECT_EQ(Letras(2, true, "DÓLARES"), "dos dólares");
}

TEST(TLetrasTest, NumeroBecomesItsAbsoluteValue) {
  TLetras l;
  l.Numero = -3;
  l.Convertir();
  EXPECT_EQ(l.Numero, 3);
}

}  // namespace
}  // namespace zorbel::util
