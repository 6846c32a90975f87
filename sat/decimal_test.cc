#include "sat/decimal.h"

#include <gtest/gtest.h>

#include "sat/catalogos.h"

namespace zorbel::sat {
namespace {

TEST(Decimal, ReadsWhatACfdiWritesAndNothingElse) {
  const struct {
    const char* texto;
    bool valido;
    const char* con_dos;  // written back with two decimals
  } kCasos[] = {
      {"0", true, "0.00"},        {"116.00", true, "116.00"},
      {"0.160000", true, "0.16"}, {"924.224956", true, "924.22"},
      {"-1.005", true, "-1.01"},  {"1.005", true, "1.01"},
      {"1.0000001", false, ""},   {"1.", false, ""},
      {".5", true, "0.50"},       {"", false, ""},
      {"1e3", false, ""},         {"12,5", false, ""},
      {" 1", false, ""},
  };
  for (const auto& c : kCasos) {
    const auto d = LeerDecimal(c.texto);
    EXPECT_EQ(d.has_value(), c.valido) << c.texto;
    if (d) {
      EXPECT_EQ(Texto(*d, 2), c.con_dos) << c.texto;
    }
  }
}

// The SAT's window: the lower bound truncated, the upper rounded up, each
// factor moved by half a unit of its last written decimal (a rate is exact).
TEST(Decimal, ProductWindowFollowsTheWrittenDecimals) {
  const struct {
    const char* a;
    const char* b;
    bool b_exacto;
    const char* inferior;
    const char* superior;
  } kCasos[] = {
      {"1.5", "10.25", false, "14.85", "15.90"},
      {"4", "500", false, "1748.25", "2252.25"},
      {"1.000000", "999.98", false, "999.97", "999.99"},
      {"1500", "0.160000", true, "239.92", "240.08"},
      {"300.00", "0.160000", true, "47.99", "48.01"},
  };
  for (const auto& c : kCasos) {
    const auto v = VentanaProducto(*LeerDecimal(c.a), *LeerDecimal(c.b), c.b_exacto, 2);
    ASSERT_TRUE(v) << c.a << " × " << c.b;
    EXPECT_EQ(Texto(v->inferior, 2), c.inferior) << c.a << " × " << c.b;
    EXPECT_EQ(Texto(v->superior, 2), c.superior) << c.a << " × " << c.b;
  }
  // Too large to compute exactly: no window, no finding.
  EXPECT_FALSE(VentanaProducto(*LeerDecimal("999999999999999999.5"),
                               *LeerDecimal("999999999999999999.5"), false, 2));
}

TEST(Catalogos, ReadsTheSqlAsPublishedWithQuotesLineBreaksAndValidity) {
  const Tabla t = Catalogos::Leer(
      "CREATE TABLE x(\n  \"id\" text not null,\n  \"texto\" text,\n  \"vigencia_desde\" text,\n"
      "  \"vigencia_hasta\" text,\n  PRIMARY KEY(\"id\")\n);\n",
      "BEGIN TRANSACTION;\nINSERT INTO x VALUES('A','O''Brien','2022-01-01','');\n"
      "INSERT INTO x VALUES('B','dos\nlineas','2022-01-01','2023-12-31');\nCOMMIT;\n");
  ASSERT_EQ(t.Filas().size(), 2u);
  EXPECT_EQ((*t.Buscar("A"))["texto"], "O'Brien");
  EXPECT_EQ((*t.Buscar("B"))["texto"], "dos\nlineas");
  EXPECT_EQ((*t.Buscar("A"))["no_existe"], "");
  EXPECT_NE(t.Vigente("B", "2023-12-31T23:59:59"), nullptr);
  EXPECT_EQ(t.Vigente("B", "2024-01-01T00:00:00"), nullptr);
  EXPECT_EQ(t.Vigente("A", "2021-12-31T10:00:00"), nullptr);
  EXPECT_EQ(t.Buscar("C"), nullptr);
}

TEST(Catalogos, TheProgramCarriesTheSatCatalogues) {
  const Catalogos& cat = Catalogos::Sat();
  EXPECT_EQ((*cat["cfdi_40_monedas"].Buscar("MXN"))["decimales"], "2");
  EXPECT_EQ((*cat["cfdi_40_usos_cfdi"].Buscar("S01"))["aplica_moral"], "1");
  EXPECT_GT(cat["cfdi_40_claves_unidades"].Filas().size(), 2000u);
  EXPECT_EQ(cat["cfdi_40_reglas_tasa_cuota"].Filas().size(), 19u);
}

}  // namespace
}  // namespace zorbel::sat
