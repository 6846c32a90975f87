#pragma once
// Local time of a named zone of the tz database, whatever the machine's own
// zone: the issuer's dates are the issuer's. Mexico's zones are carried in
// the program (data/zoneinfo), the same on every system; others are read
// from /usr/share/zoneinfo where it exists.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/clock.h"

namespace zorbel::util {

inline constexpr const char* kZonaHorariaPredeterminada = "America/Mexico_City";
inline constexpr const char* kCarpetaZonasDelSistema = "/usr/share/zoneinfo";

class ZonaHoraria {
 public:
  // The zone `nombre` (an IANA name such as "America/Mexico_City"): one
  // the program carries, else read from kCarpetaZonasDelSistema; with a
  // `carpeta`, read from that folder only. Nothing, with the reason in
  // `*error`, for a name that is not a plain relative name, a missing file
  // or one that is not TZif.
  static std::optional<ZonaHoraria> Cargar(const std::string& nombre, std::string* error,
                                           const std::filesystem::path& carpeta = {});

  // UTC itself, read from no file.
  static ZonaHoraria Utc();

  // Seconds east of UTC at the instant `utc`.
  int32_t Desplazamiento(int64_t utc) const;
  // The zone's wall-clock time at `utc`.
  DateTime Local(int64_t utc) const;
  // The name it was loaded by ("America/Mexico_City").
  const std::string& Nombre() const { return nombre_; }
  // The instant `utc` as people read it, saying the zone:
  // "31/12/2026 17:59:59 (America/Mexico_City)".
  std::string Mostrar(int64_t utc) const;

 private:
  // The zone of the TZif bytes `tzif`; nothing when they do not read.
  static std::optional<ZonaHoraria> Leer(const std::string& nombre, const std::string& tzif);

  std::string nombre_;
  std::vector<int64_t> transiciones_;  // UTC instants, ascending
  std::vector<uint8_t> tipos_;         // the offset index in force from each
  std::vector<int32_t> desplazamientos_;
  int32_t inicial_ = 0;          // before the first transition
  std::optional<int32_t> fijo_;  // after the last one, when the rule has no DST
};

// The clock of the zone.
class RelojZona final : public Clock {
 public:
  explicit RelojZona(ZonaHoraria zona) : zona_(std::move(zona)) {}
  DateTime Now() const override { return zona_.Local(std::time(nullptr)); }
  const ZonaHoraria& zona() const { return zona_; }

 private:
  ZonaHoraria zona_;
};

}  // namespace zorbel::util
