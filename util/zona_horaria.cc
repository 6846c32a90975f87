/*
 * Turns a tz database zone into transition instants, an offset index for each, the offset table,
 * the offset in force before the first transition, and an optional fixed offset taken from the
 * footer rule. The TZif bytes come from the program's carried zones or from a file. Cargar checks
 * the name, picks the source and calls Leer. Desplazamiento picks the offset for an instant, and
 * Local adds it and splits the result into a civil date and time.
 */
#include "util/zona_horaria.h"

#include <cctype>

#include "util/file.h"
#include "util/ruta.h"
#include "util/zonas_incluidas.h"

namespace zorbel::util {

namespace {

int64_t Grande(const std::string& d, size_t at, size_t bytes) {
  uint64_t v = 0;
  // Big-endian. A 4-byte value is sign-extended: FF FF FF FF gives -1.
  for (size_t i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint8_t>(d[at + i]);
  if (bytes == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
  return static_cast<int64_t>(v);
}

// The standard offset of a POSIX TZ rule without daylight saving ("CST6",
// "<-03>3"); nothing when the rule has one or does not read.
std::optional<int32_t> OffsetFijo(const std::string& regla) {
  size_t i = 0;
  // A quoted name such as "<-03>" ends at '>'; otherwise the name is the run of letters. An empty
  // name leaves i at 0 and fails.
  if (i < regla.size() && regla[i] == '<') {
    i = regla.find('>');
    if (i == std::string::npos) return std::nullopt;
    ++i;
  } else {
    while (i < regla.size() && std::isalpha(static_cast<unsigned char>(regla[i]))) ++i;
  }
  if (i == 0 || i >= regla.size()) return std::nullopt;
  int signo = 1;
  if (regla[i] == '+' || regla[i] == '-') signo = regla[i++] == '-' ? -1 : 1;
  int32_t partes[3] = {0, 0, 0};
  int n = 0;
  // Reads up to three numbers, hours[:minutes[:seconds]].
  while (n < 3 && i < regla.size() && std::isdigit(static_cast<unsigned char>(regla[i]))) {
    while (i < regla.size() && std::isdigit(static_cast<unsigned char>(regla[i]))) {
      partes[n] = partes[n] * 10 + (regla[i++] - '0');
    }
    ++n;
    if (i < regla.size() && regla[i] == ':') ++i;
  }
  // "CST6" ends after the 6 and gives -21600. "CST6CDT" has text after the offset and is refused.
  if (n == 0 || i != regla.size()) return std::nullopt;  // more follows: daylight saving
  // POSIX counts west of UTC as positive.
  return -signo * (partes[0] * 3600 + partes[1] * 60 + partes[2]);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilDe(int64_t dias, int* y, int* m, int* d) {
  // The year counted here starts in March: mp 0 is March and mp 10 and 11 are January and
  // February. That is why the year gains one for months 1 and 2. The era division rounds negative
  // day counts down.
  dias += 719468;
  const int64_t era = (dias >= 0 ? dias : dias - 146096) / 146097;
  const int64_t doe = dias - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2 ? 1 : 0));
}

}  // namespace

std::optional<ZonaHoraria> ZonaHoraria::Cargar(const std::string& nombre, std::string* error,
                                               const std::filesystem::path& carpeta) {
  const std::filesystem::path relativo = RutaDeUtf8(nombre);
  // No root of any kind: "/etc/localtime" is relative on Windows, but
  // rooted on the current drive.
  bool simple = !nombre.empty() && !relativo.has_root_path();
  // Any "." or ".." part, or a root of any kind, refuses the name: "America/../x" is refused.
  for (const auto& parte : relativo) simple = simple && parte != ".." && parte != ".";
  if (!simple) {
    *error = "La zona horaria \"" + nombre + "\" no es un nombre válido (p. ej. " +
             kZonaHorariaPredeterminada + ").";
    return std::nullopt;
  }
  // UTC and the carried zones apply only without a folder; given a folder, every zone is read from
  // it.
  if (carpeta.empty() && nombre == "UTC") return Utc();
  if (carpeta.empty()) {
    for (size_t i = 0; i < zonas::kNumZonasIncluidas; ++i) {
      const zonas::ZonaIncluida& z = zonas::kZonasIncluidas[i];
      if (z.nombre == nombre) {
        std::optional<ZonaHoraria> zona = Leer(nombre, std::string(z.tzif));
        if (!zona) *error = "La zona horaria \"" + nombre + "\" que trae el programa no se lee.";
        return zona;
      }
    }
  }
  const std::filesystem::path archivo =
      (carpeta.empty() ? std::filesystem::path(kCarpetaZonasDelSistema) : carpeta) / relativo;
  // A missing or unreadable file reads as empty text, which Leer refuses for being shorter than 44
  // bytes, so both cases end with the same message.
  std::optional<ZonaHoraria> zona = Leer(nombre, ReadInputFile(archivo, nullptr).value_or(""));
  if (!zona) {
    *error = "No se conoce la zona horaria \"" + nombre + "\" (" + Utf8DeRuta(archivo) + ").";
  }
  return zona;
}

std::optional<ZonaHoraria> ZonaHoraria::Leer(const std::string& nombre, const std::string& d) {
  auto malo = [] { return std::nullopt; };
  // The header is 44 bytes, with six 4-byte counts starting at offset 20.
  if (d.size() < 44 || d.compare(0, 4, "TZif") != 0) return malo();
  auto cuentas = [&](size_t at, int64_t c[6]) {
    for (int i = 0; i < 6; ++i) c[i] = Grande(d, at + 20 + 4 * i, 4);
  };
  int64_t c[6];  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
  cuentas(0, c);
  size_t at = 44;
  size_t ancho = 4;
  // A version byte of '2' or higher means 32-bit data followed by a second header and 64-bit data;
  // only the 64-bit data is used.
  if (d[4] >= '2') {
    // Skip the 32-bit block; the 64-bit one follows with its own header.
    at += c[3] * 4 + c[3] + c[4] * 6 + c[5] + c[2] * 8 + c[1] + c[0];
    if (d.size() < at + 44 || d.compare(at, 4, "TZif") != 0) return malo();
    cuentas(at, c);
    at += 44;
    ancho = 8;
  }
  const size_t fin = at + c[3] * ancho + c[3] + c[4] * 6 + c[5] + c[2] * (ancho + 4) + c[1] + c[0];
  // At least one type is required, because inicial_ may fall back to desplazamientos_[0].
  if (c[4] <= 0 || d.size() < fin) return malo();
  ZonaHoraria z;
  z.nombre_ = nombre;
  for (int64_t i = 0; i < c[3]; ++i) z.transiciones_.push_back(Grande(d, at + i * ancho, ancho));
  at += c[3] * ancho;
  for (int64_t i = 0; i < c[3]; ++i) {
    const uint8_t t = static_cast<uint8_t>(d[at + i]);
    // An index past the type table is refused, so Desplazamiento never reads beyond
    // desplazamientos_.
    if (t >= c[4]) return malo();
    z.tipos_.push_back(t);
  }
  at += c[3];
  bool inicial = false;
  for (int64_t i = 0; i < c[4]; ++i) {
    const int32_t off = static_cast<int32_t>(Grande(d, at + i * 6, 4));
    z.desplazamientos_.push_back(off);
    // Byte 4 of each six-byte type is its daylight flag. The first type with a zero flag sets
    // inicial_; with no such type, the first type does.
    if (!inicial && d[at + i * 6 + 4] == 0) {
      z.inicial_ = off;
      inicial = true;
    }
  }
  if (!inicial) z.inicial_ = z.desplazamientos_[0];
  // The footer follows the 64-bit data as newline, TZ rule, newline. Only a rule without daylight
  // saving sets fijo_.
  if (ancho == 8 && d.size() > fin + 1 && d[fin] == '\n') {
    const size_t nl = d.find('\n', fin + 1);
    if (nl != std::string::npos) z.fijo_ = OffsetFijo(d.substr(fin + 1, nl - fin - 1));
  }
  return z;
}

int32_t ZonaHoraria::Desplazamiento(int64_t utc) const {
  if (transiciones_.empty() || utc < transiciones_.front()) {
    // With no transitions at all, fijo_ wins when set, as for Utc.
    return transiciones_.empty() && fijo_ ? *fijo_ : inicial_;
  }
  if (utc >= transiciones_.back() && fijo_) return *fijo_;
  size_t i = 0;
  while (i + 1 < transiciones_.size() && transiciones_[i + 1] <= utc) ++i;
  return desplazamientos_[tipos_[i]];
}

DateTime ZonaHoraria::Local(int64_t utc) const {
  const int64_t t = utc + Desplazamiento(utc);
  int64_t dias = t / 86400;
  int64_t resto = t % 86400;
  // Floor division: t = -1 gives day -1 and 86399 seconds, that is 1969-12-31 23:59:59.
  if (resto < 0) {
    resto += 86400;
    --dias;
  }
  DateTime r;
  CivilDe(dias, &r.year, &r.month, &r.day);
  r.hour = static_cast<int>(resto / 3600);
  r.minute = static_cast<int>(resto / 60 % 60);
  r.second = static_cast<int>(resto % 60);
  return r;
}

ZonaHoraria ZonaHoraria::Utc() {
  ZonaHoraria z;
  z.nombre_ = "UTC";
  // No transitions and fijo_ 0 make Desplazamiento return 0 for every instant.
  z.fijo_ = 0;
  return z;
}

std::string ZonaHoraria::Mostrar(int64_t utc) const {
  return Local(utc).Display() + " (" + nombre_ + ")";
}

}  // namespace zorbel::util
