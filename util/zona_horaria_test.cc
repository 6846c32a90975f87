#include "util/zona_horaria.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "util/zonas_incluidas.h"

namespace zorbel::util {
namespace {

bool HayZonas() {
  return std::filesystem::exists("/usr/share/zoneinfo/America/Mexico_City");
}

// The issuer's wall clock, whatever zone the machine runs in (and whether
// it has a zone database at all: Mexico's zones come with the program).
TEST(ZonaHorariaTest, LocalTimeOfNamedZones) {
  struct Caso {
    const char* zona;
    int64_t utc;
    DateTime local;
  };
  const Caso casos[] = {
      // Mexico City has had no daylight saving since 30 Oct 2022: UTC-6.
      {"America/Mexico_City", 1781272800, {2026, 6, 12, 8, 0, 0}},   // 2026-06-12 14:00 UTC
      {"America/Mexico_City", 1765540800, {2025, 12, 12, 6, 0, 0}},  // 2025-12-12 12:00 UTC
      // Summer time still applied in 2022.
      {"America/Mexico_City", 1656000000, {2022, 6, 23, 11, 0, 0}},  // UTC-5
      // Border zones keep US daylight saving.
      {"America/Tijuana", 1781272800, {2026, 6, 12, 7, 0, 0}},   // UTC-7
      {"America/Tijuana", 1765540800, {2025, 12, 12, 4, 0, 0}},  // UTC-8
      {"America/Cancun", 1781272800, {2026, 6, 12, 9, 0, 0}},    // UTC-5
      {"UTC", 0, {1970, 1, 1, 0, 0, 0}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.zona) + " " + std::to_string(caso.utc));
    std::string error;
    auto z = ZonaHoraria::Cargar(caso.zona, &error);
    ASSERT_TRUE(z) << error;
    EXPECT_EQ(z->Local(caso.utc), caso.local) << z->Local(caso.utc).Iso();
  }
}

// Every zone of Mexico an issuer may name, read from the carried files:
// the offset in June 2026 and in December 2025.
TEST(ZonaHorariaTest, LasZonasDeMexicoVienenConElPrograma) {
  const struct {
    const char* zona;
    int horas_junio;
    int horas_diciembre;
  } casos[] = {
      {"America/Mexico_City", -6, -6},   {"America/Cancun", -5, -5},
      {"America/Merida", -6, -6},        {"America/Monterrey", -6, -6},
      {"America/Matamoros", -5, -6},     {"America/Chihuahua", -6, -6},
      {"America/Ciudad_Juarez", -6, -7}, {"America/Ojinaga", -5, -6},
      {"America/Mazatlan", -7, -7},      {"America/Bahia_Banderas", -6, -6},
      {"America/Hermosillo", -7, -7},    {"America/Tijuana", -7, -8},
  };
  ASSERT_EQ(zonas::kNumZonasIncluidas, std::size(casos));
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.zona);
    bool incluida = false;
    for (size_t i = 0; i < zonas::kNumZonasIncluidas; ++i) {
      incluida = incluida || zonas::kZonasIncluidas[i].nombre == caso.zona;
    }
    EXPECT_TRUE(incluida);
    std::string error;
    auto z = ZonaHoraria::Cargar(caso.zona, &error);
    ASSERT_TRUE(z) << error;
    EXPECT_EQ(z->Desplazamiento(1781272800), caso.horas_junio * 3600);
    EXPECT_EQ(z->Desplazamiento(1765540800), caso.horas_diciembre * 3600);
  }
}

// A zone the program does not carry is the system's, where it has them.
TEST(ZonaHorariaTest, OtraZonaSeLeeDelSistema) {
  if (!HayZonas()) GTEST_SKIP() << "sin la base de zonas horarias en /usr/share/zoneinfo";
  std::string error;
  auto z = ZonaHoraria::Cargar("Europe/Madrid", &error);
  ASSERT_TRUE(z) << error;
  EXPECT_EQ(z->Desplazamiento(1781272800), 2 * 3600);
  EXPECT_FALSE(ZonaHoraria::Cargar("America/Mexico_City", &error, "/no/existe"));
  const std::filesystem::path ruta =
      std::filesystem::path("/no/existe") / "America/Mexico_City";  // "\\" between on Windows
  EXPECT_EQ(error, "No se conoce la zona horaria \"America/Mexico_City\" (" + ruta.string() + ").");
}

TEST(ZonaHorariaTest, UnknownOrUnsafeNamesAreRefused) {
  for (const char* nombre :
       {"America/Nowhere", "../../etc/passwd", "/etc/localtime", "",
        "America/../../../etc/hostname", "C:/Windows/win.ini", "\\\\servidor\\zonas\\x"}) {
    SCOPED_TRACE(nombre);
    std::string error;
    EXPECT_FALSE(ZonaHoraria::Cargar(nombre, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace zorbel::util
