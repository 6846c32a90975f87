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
      {"0", true, "0.00"},
      {"116.00", true, "116.00"},
      {"0.160000", true, "0.16"},
      {"924.224956", true, "924.22"},
      {"-1.005", true, "-1.01"},
      {"1.005", true, "1.01"},
      {"1.0000001", false, ""},
      {"1.", false, ""},
      {".5", true, "0.50"},
      {"", false, ""},
      {"1e3", false, ""},
      {"12,5", false, ""},
      {" 1", false, ""},
      // Every digit counts across the lengths a machine word holds.
      {"123456789012345678.125", true, "123456789012345678.13"},
      {"999999999999999999999999.999999", true, "1000000000000000000000000.00"},
      {"-123456789012345678901234.5", true, "-123456789012345678901234.50"},
      {"1234567890123456789012345", false, ""},
      {"0.000001", true, "0.00"},
      {"-0.004", true, "0.00"},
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

TEST(Catalogos, CompiledTablesKeepTheSqlTextsQuotesNumbersAndValidity) {
  const Catalogos& cat = Catalogos::Sat();
  const Fila* top = cat["cfdi_40_monedas"].Buscar("TOP");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ((*top)["texto"], "Pa'anga");  // '' in the SQL is one quote
  EXPECT_EQ((*top)["decimales"], "2");    // a bare number
  EXPECT_EQ((*top)["no_existe"], "");
  EXPECT_EQ((*cat["cfdi_40_paises"].Buscar("CIV"))["texto"], "C\u00f4te d'Ivoire");
  EXPECT_NE(cat["cfdi_40_monedas"].Vigente("TOP", "2022-01-01T00:00:00"), nullptr);
  EXPECT_EQ(cat["cfdi_40_monedas"].Vigente("TOP", "2021-12-31T23:59:59"), nullptr);
  EXPECT_EQ(cat["cfdi_40_monedas"].Buscar("XYZ"), nullptr);
  EXPECT_EQ(cat["cfdi_40_monedas"].Buscar(""), nullptr);
  EXPECT_TRUE(cat["no_existe"].Filas().empty());
  EXPECT_EQ(cat["no_existe"].Buscar("MXN"), nullptr);
}

// The build sorts each table's keys; every row must be found by its key
// (the first of a repeated key), whatever its bytes (digits, letters, accents).
TEST(Catalogos, EveryRowIsFoundByItsKey) {
  const Catalogos& cat = Catalogos::Sat();
  const std::pair<std::string_view, std::string_view> tablas[] = {
      {"cfdi_40_aduanas", "id"},
      {"cfdi_40_claves_unidades", "id"},
      {"cfdi_40_estados", "estado"},
      {"cfdi_40_formas_pago", "id"},
      {"cfdi_40_localidades", "localidad"},
      {"cfdi_40_monedas", "id"},
      {"cfdi_40_municipios", "municipio"},
      {"cfdi_40_paises", "id"},
      {"cfdi_40_patentes_aduanales", "id"},
      {"cfdi_40_regimenes_fiscales", "id"},
      {"cfdi_40_reglas_tasa_cuota", "tipo"},
      {"cfdi_40_usos_cfdi", "id"}};
  for (const auto& [nombre, clave] : tablas) {
    const Tabla& t = cat[nombre];
    ASSERT_FALSE(t.Filas().empty()) << nombre;
    for (const Fila& f : t.Filas()) {
      const Fila* hallada = t.Buscar(f[clave]);
      ASSERT_NE(hallada, nullptr) << nombre << " " << f[clave];
      EXPECT_EQ((*hallada)[clave], f[clave]) << nombre;
    }
  }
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
