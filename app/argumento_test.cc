#include "app/argumento.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace zorbel::app {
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
      {"R/A1;1;10;x", false, true, "R", {{"A1", "1", "10;x"}}},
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
    GridProductos grid;
    grid.Preparar();
    LlenarGrid(LeerArgumento(c.argumento).segmentos, grid);
    EXPECT_EQ(grid.RowCount() - 1, c.data_rows);
    for (int r = 1; r < grid.RowCount(); ++r) EXPECT_TRUE(grid.HasCheckBox(r));
  }
  GridProductos grid;
  grid.Preparar();
  LlenarGrid(LeerArgumento("R/A1;2;150.5/B7;1;99").segmentos, grid);
  EXPECT_EQ(grid.Cell(kColClave, 1), "A1");
  EXPECT_EQ(grid.Cell(kColCantidad, 1), "2");
  EXPECT_EQ(grid.Cell(kColPrecio, 1), "150.5");
  EXPECT_EQ(grid.Cell(kColClave, 2), "B7");
  EXPECT_EQ(grid.Cell(kColPrecio, 2), "99");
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

  GridProductos grid;
  grid.Preparar();
  Argumento a = LeerArgumento("R" + many);
  LlenarGrid(a.segmentos, grid);
  EXPECT_EQ(grid.RowCount(), 10001);
  EXPECT_EQ(grid.Cell(kColClave, 10000), "K");
}

TEST(GridTest, LayoutAndHiddenColumns) {
  GridProductos grid;
  grid.Preparar();
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.Cell(1, 0), "Clave Prod");
  EXPECT_EQ(grid.Cell(14, 0), "Cve ProdServ");
  EXPECT_TRUE(grid.HasCheckBox(1));
  for (int c = 0; c < GridProductos::kColumnas; ++c) EXPECT_EQ(grid.IsHidden(c), c >= 8);
}

TEST(GridTest, NumericReading) {
  GridProductos grid;
  grid.Preparar();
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
  };
  for (const auto& [texto, valor] : casos) {
    grid.SetCell(kColCantidad, 1, texto);
    EXPECT_EQ(grid.Numero(kColCantidad, 1), valor) << texto;
  }
  grid.SetCell(kColPrecio, 1, "1O0");
  EXPECT_EQ(grid.MensajeNoNumero(kColPrecio, 1),
            "El valor \"1O0\" de la columna Precio, renglón 1, no es un número. ");
}

TEST(GridTest, RemoveCheckedRowsKeepsTwoRows) {
  GridProductos grid;
  grid.Preparar();
  LlenarGrid(LeerArgumento("R/A;1;1/B;1;1/C;1;1").segmentos, grid);
  grid.SetChecked(2, true);
  grid.RemoveCheckedRows();
  ASSERT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.Cell(kColClave, 2), "C");
  grid.SetChecked(1, true);
  grid.SetChecked(2, true);
  grid.RemoveCheckedRows();
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.Cell(kColClave, 1), "");
  EXPECT_TRUE(grid.HasCheckBox(1));
}

}  // namespace
}  // namespace zorbel::app
