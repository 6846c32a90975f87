#pragma once
// The TZif files of Mexico's zones carried in the program (data/zoneinfo,
// compiled in at configure time by util/CMakeLists.txt).

#include <cstddef>
#include <string_view>

namespace zorbel::util::zonas {

struct ZonaIncluida {
  std::string_view nombre;  // "America/Mexico_City"
  std::string_view tzif;
};

extern const ZonaIncluida kZonasIncluidas[];
extern const size_t kNumZonasIncluidas;

}  // namespace zorbel::util::zonas
