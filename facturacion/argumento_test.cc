#include "facturacion/argumento.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "facturacion/grid.h"

namespace zorbel::facturacion {
namespace {

struct Caso {
  std::string argumento;
  bool manual;
  bool tiene_rfc;
  std::string rfc;
  std::vector<Segmento> segmentos;
};

TEST(ArgumentoTest, GrammarCases) {
  const Caso casos[] = {
      {"", true, false, "", {}},
      {" \t\r\n ", true, false, "", {}},
      {"AAA010101AAA/A1;2;150.5", false, true, "AAA010101AAA", {{"A1", "2", "150.5"}}},
      {"AAA010101AAA/A1;2;150.5/B7;1;99",
       false,
       true,
       "AAA010101AAA",
       {{"A1", "2", "150.5"}, {"B7", "1", "99"}}},
      // No "/": one segment and no RFC.
      {"A1;2;3", false, false, "", {{"A1", "2", "3"}}},
      // A closing "/" adds no line.
      {"R/A1;1;10/", false, true, "R", {{"A1", "1", "10"}}},
      {"R/A1;1;10/ ", false, true, "R", {{"A1", "1", "10"}}},
      {"R/A1;5", false, true, "R", {{"A1", "5", ""}}},
      // A fourth part is the line's discount (it used to stay in the price,
      // which made no number); further parts stay in it and are refused.
      {"R/A1;1;10;x", false, true, "R", {{"A1", "1", "10", "x"}}},
      {"R/A1;1;10;2.5/B7;1;9;", false, true, "R", {{"A1", "1", "10", "2.5"}, {"B7", "1", "9", ""}}},
      {"R/A1;1;10;2;3", false, true, "R", {{"A1", "1", "10", "2;3"}}},
      {"R//A1;1;10", false, true, "R", {{"", "", ""}, {"A1", "1", "10"}}},
      // Nothing is trimmed.
      {" R /  A1 ; 2 ; 3 ", false, true, " R ", {{"  A1 ", " 2 ", " 3 "}}},
      {"/", false, true, "", {{"", "", ""}}},
      {"ÑAÑ010101AAA/Ñ1;1;1", false, true, "ÑAÑ010101AAA", {{"Ñ1", "1", "1"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argumento);
    Argumento a = LeerArgumento(c.argumento);
    EXPECT_EQ(a.manual, c.manual);
    EXPECT_EQ(a.tiene_rfc, c.tiene_rfc);
    EXPECT_EQ(a.rfc, c.rfc);
    EXPECT_EQ(a.segmentos, c.segmentos);
  }
}

// An argument without "/" or without the customer's RFC is a bad call, not
// a product key to look up.
TEST(ArgumentoTest, MissingSlashOrRfcIsRefusedWithTheForm) {
  const std::string forma =
      "se escribe RFC/CLAVE;CANTIDAD;PRECIO/... (por ejemplo XOJI740919U48/P001;2;150.50).";
  const std::string sin_barra =
      "Al argumento le falta la \"/\" entre el RFC del cliente y los productos: " + forma;
  const std::string sin_rfc = "Falta el RFC del cliente antes de la primera \"/\": " + forma;
  const std::string kForma4 =
      "se escribe CLAVE;CANTIDAD;PRECIO o CLAVE;CANTIDAD;PRECIO;DESCUENTO (por ejemplo "
      "P001;2;150.50;30).";
  const std::string sin_productos =
      "Faltan los productos después del RFC del cliente XOJI740919U48: " + forma;
  const std::string sin_clave =
      " no tiene clave antes de la primera \";\": se escribe CLAVE;CANTIDAD;PRECIO (por ejemplo "
      "P001;2;150.50); las claves están en zorbel-admin productos.";
  const std::string kPartesDeMas =
      "El producto 2 (P002) tiene más de cuatro partes separadas por \";\": " + kForma4;
  const struct {
    std::string argumento, problema;
  } casos[] = {
      {"XOJI740919U48", sin_barra},
      {"A1;2;3", sin_barra},
      {"-x", sin_barra},
      {"/P001;1;10", sin_rfc},
      {" \t/P001;1;10", sin_rfc},
      {"/", sin_rfc},
      {"", ""},
      {"   ", ""},
      {"XOJI740919U48/P001;1;10", ""},
      {"xoji740919u48/P001;1;10", ""},  // lower case is taken in upper case later
      {"XOJI740919U48/P001;1;10;5", ""},
      {"XOJI740919U48/P001;1;10;5/P002;1;1;0;", kPartesDeMas},
      {"XOJI740919U48/;;;;",
       "El producto 1 tiene más de cuatro partes separadas por \";\": " + kForma4},
      // Nothing after the RFC is no product, not an invoice of zero.
      {"XOJI740919U48/", sin_productos},
      {"XOJI740919U48/ \t", sin_productos},
      {"XOJI740919U48//", sin_productos},
      // A line without its key is said in the argument's words.
      {"XOJI740919U48/;1;10", "El producto 1" + sin_clave},
      {"XOJI740919U48/P001;1;10//P002;1;5", "El producto 2" + sin_clave},
      {"XOJI740919U48/P001;1;10/ ;1;5", "El producto 2" + sin_clave},
      // What is echoed of the argument is cut and shows its control
      // characters escaped.
      {"XOJI740919U48/" + std::string(100000, 'P') + ";1;1;0;",
       "El producto 1 (" + std::string(60, 'P') +
           "…) tiene más de cuatro partes separadas por "
           "\";\": " +
           kForma4},
      {"X\x1B[2J/", "Faltan los productos después del RFC del cliente X\\x1B[2J: " + forma},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ProblemaArgumento(LeerArgumento(c.argumento)), c.problema) << c.argumento;
  }
  // A global invoice's segments are sales notes.
  EXPECT_EQ(ProblemaArgumento(LeerArgumento("XAXX010101000/"), true),
            "Faltan las notas de venta después del RFC del cliente XAXX010101000: se escribe "
            "XAXX010101000/NOTA;1;IMPORTE/... (por ejemplo XAXX010101000/5001;1;431.03).");
  EXPECT_EQ(ProblemaArgumento(LeerArgumento("XAXX010101000/5001;1;10/;1;5"), true),
            "La nota 2 no tiene número antes de la primera \";\": se escribe NOTA;1;IMPORTE (por "
            "ejemplo 5001;1;431.03).");
}

// A global invoice's note key: its number and, after a "|", its own IVA.
TEST(ArgumentoTest, NoteKeyNamesItsIva) {
  const std::string forma =
      ": su IVA se escribe tras el número: NOTA|16, NOTA|8, NOTA|0 o NOTA|exento (por ejemplo "
      "5003|0;1;150).";
  const struct {
    std::string clave;
    Nota nota;
    std::string problema;
  } casos[] = {
      {"5001", {"5001", "", false}, ""},
      {"N-7 ", {"N-7 ", "", false}, ""},
      {"5003|0", {"5003", "0", true}, ""},
      {"5003|16", {"5003", "16", true}, ""},
      {"5003|8", {"5003", "8", true}, ""},
      {"5003| Exento ", {"5003", "exento", true}, ""},
      {"5003|15", {"5003", "15", true}, "La nota 1 (5003) lleva el IVA \"15\"" + forma},
      {"5003|", {"5003", "", true}, "La nota 1 (5003) lleva el IVA \"\"" + forma},
      {"5003|16%", {"5003", "16%", true}, "La nota 1 (5003) lleva el IVA \"16%\"" + forma},
      {"|0", {"", "0", true}, "La nota 1 no tiene número antes de la \"|\"" + forma},
      {" |0", {" ", "0", true}, "La nota 1 no tiene número antes de la \"|\"" + forma},
      {"50|03|0", {"50|03", "0", true}, "La nota 1 (50|03) lleva más de una \"|\"" + forma},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.clave);
    const Nota n = LeerNota(c.clave);
    EXPECT_EQ(n, c.nota);
    EXPECT_EQ(ProblemaNota(n, 1), c.problema);
  }
  // The argument's grammar is untouched: the "|" stays in the segment's key.
  EXPECT_EQ(LeerArgumento("XAXX010101000/5003|0;1;150").segmentos,
            (std::vector<Segmento>{{"5003|0", "1", "150"}}));
}

TEST(ArgumentoTest, GridReusesTheSingleBlankRow) {
  struct GridCaso {
    std::string argumento;
    int data_rows;
  };
  const GridCaso casos[] = {
      {"R/A1;2;150.5", 1},   {"R/A1;2;150.5/B7;1;99", 2},
      {"R//A1;1;10", 1},  // the empty segment's blank row is reused
      {"R/A1;1;10/", 1},     {"R///", 1},
      {"R/ ; ; /A1;1;1", 1},  // blanks only: reused
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argumento);
    std::vector<LineaFactura> lineas;
    LlenarLineas(LeerArgumento(c.argumento).segmentos, lineas);
    EXPECT_EQ(static_cast<int>(lineas.size()), c.data_rows);
  }
  std::vector<LineaFactura> lineas;
  LlenarLineas(LeerArgumento("R/A1;2;150.5/B7;1;99").segmentos, lineas);
  ASSERT_EQ(lineas.size(), 2u);
  EXPECT_EQ(lineas[0].Clave, "A1");
  EXPECT_EQ(lineas[0].Cantidad, "2");
  EXPECT_EQ(lineas[0].Precio, "150.5");
  EXPECT_EQ(lineas[1].Clave, "B7");
  EXPECT_EQ(lineas[1].Precio, "99");
  EXPECT_EQ(lineas[1].Descuento, "");
  lineas.clear();
  LlenarLineas(LeerArgumento("R/A1;2;150.5; 20 ").segmentos, lineas);
  ASSERT_EQ(lineas.size(), 1u);
  EXPECT_EQ(lineas[0].Precio, "150.5");
  EXPECT_EQ(lineas[0].Descuento, " 20 ");
}

TEST(ArgumentoTest, HostileArgumentsSplitWithoutCrash) {
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "/K;1;2";
  std::string control;
  for (int b = 1; b < 256; ++b) control += static_cast<char>(b);
  const std::string megabyte_slashes(1 << 20, '/');
  const std::string casos[] = {"R" + many, megabyte_slashes, std::string(1 << 20, ';'),
                               std::string(1 << 20, 'x'), control};
  for (const auto& arg : casos) EXPECT_FALSE(LeerArgumento(arg).manual);
  // Every segment but the closing one.
  EXPECT_EQ(LeerArgumento(megabyte_slashes).segmentos.size(), (size_t{1} << 20) - 1);

  std::vector<LineaFactura> lineas;
  LlenarLineas(LeerArgumento("R" + many).segmentos, lineas);
  ASSERT_EQ(lineas.size(), 10000u);
  EXPECT_EQ(lineas.back().Clave, "K");
}

TEST(GridTest, NumericReading) {
  const std::pair<std::string, std::optional<double>> casos[] = {
      {"", 0.0},
      {"-", 0.0},
      {"1,234.50", 1234.5},
      {" 12 ", 12.0},
      {"abc", std::nullopt},
      {"1.2.3", std::nullopt},
      {"-3", -3.0},
      // A comma only between groups of three digits of the whole part.
      {"1,5", std::nullopt},
      {"1,50.00", std::nullopt},
      {"12,345,678.9", 12345678.9},
      {"1234,567", std::nullopt},
      {",123", std::nullopt},
      {"0.1,5", std::nullopt},
      {"-1,000", -1000.0},
      {"+2.5", 2.5},
      {"+-5", std::nullopt},
      {"+", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"1e999", std::nullopt},
  };
  for (const auto& [texto, valor] : casos) EXPECT_EQ(LeerNumero(texto), valor) << texto;
}

// A blank only line (an argument's empty segment, or the window's empty
// entry) is replaced by the next line; any other line stays.
TEST(LineasTest, NewLineReplacesOnlyABlankOnlyLine) {
  std::vector<LineaFactura> lineas(1);
  lineas[0].Cantidad = "  ";
  LineaFactura a;
  a.Clave = "A";
  AgregarLinea(lineas, a);
  ASSERT_EQ(lineas.size(), 1u);
  EXPECT_EQ(lineas[0].Clave, "A");
  AgregarLinea(lineas, LineaFactura{});
  LineaFactura b;
  b.Clave = "B";
  AgregarLinea(lineas, b);
  ASSERT_EQ(lineas.size(), 3u);
  EXPECT_EQ(lineas[2].Clave, "B");
  LineaFactura con_producto;
  con_producto.IDProducto = 7;
  EXPECT_FALSE(LineaEnBlanco(con_producto));
}

}  // namespace
}  // namespace zorbel::facturacion
