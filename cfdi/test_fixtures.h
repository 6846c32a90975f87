#pragma once
// Test-only: where the SAT reference data lives (ZORBEL_FIXTURES, else the
// copy in testdata/ the build names). Tests GTEST_SKIP() when it is absent.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "rutas_compilacion.h"

namespace zorbel::cfdi::testing {

inline std::filesystem::path FixturesDir() {
  if (const char* env = std::getenv("ZORBEL_FIXTURES"); env != nullptr && *env != '\0') {
    return env;
  }
  return std::filesystem::path(ZORBEL_FIXTURES_DIR);
}

inline std::filesystem::path SamplesDir() {
  return FixturesDir() / "samples";
}

inline bool HaveSamples() {
  return std::filesystem::is_directory(SamplesDir() / "cfdi40");
}

}  // namespace zorbel::cfdi::testing
