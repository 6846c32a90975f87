#include "printing/disenos.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "cfdi/cfd.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::printing {

// Generated at configure time from printing/disenos/*.zrl.
extern const char* const kDisenoFacturaV40;
extern const char* const kDisenoFacturaV33;
extern const char* const kDisenoPagosV40;
extern const char* const kDisenosAnteriores;

const std::vector<DisenoIncluido>& DisenosIncluidos() {
  static const std::vector<DisenoIncluido> kDisenos = {
      {"FacturaV40.zrl", kDisenoFacturaV40},
      {"FacturaV33.zrl", kDisenoFacturaV33},
      {"PagosV40.zrl", kDisenoPagosV40},
  };
  return kDisenos;
}

bool EsDisenoAnterior(std::string_view nombre, std::string_view sha256) {
  // Lines "<64 hex digits>  <name>"; '#' starts a comment.
  std::string_view resto = kDisenosAnteriores;
  while (!resto.empty()) {
    const size_t fin = std::min(resto.find('\n'), resto.size());
    const std::string_view linea = resto.substr(0, fin);
    resto.remove_prefix(std::min(fin + 1, resto.size()));
    if (linea.size() < 66 || linea[0] == '#') continue;
    if (linea.substr(0, 64) == sha256 && util::Trim(std::string(linea.substr(64))) == nombre) {
      return true;
    }
  }
  return false;
}

std::filesystem::path RutaDiseno(const std::filesystem::path& plantilla) {
  std::filesystem::path p = plantilla;
  if (util::ToLowerAscii(util::Utf8DeRuta(p.extension())) == ".rav") p.replace_extension(".zrl");
  return p;
}

std::string DisenoPara(const cfdi::TCFD& cfd) {
  const auto root = cfd.Root();
  const cfdi::xml::Element complemento =
      root ? root.FindChild("Complemento") : cfdi::xml::Element();
  if (complemento) {
    for (const auto& hijo : complemento.Children()) {
      const std::string n = hijo.QualifiedName();
      if (n.find("pago10") != std::string::npos || n.find("pago20") != std::string::npos) {
        return "PagosV40.zrl";
      }
    }
  }
  return cfd.VersionCode() == cfdi::kCfdi33 ? "FacturaV33.zrl" : "FacturaV40.zrl";
}

Raster LogoDeDemo() {
  // A navy tile with a white "Z" and a teal bar: 240 x 240 pixels.
  const Color azul{31, 58, 95}, verde{0, 150, 136};
  Raster r(240, 240);
  r.FillRect(20, 20, 200, 200, azul);
  r.FillRect(60, 60, 120, 22, kWhite);
  r.FillRect(60, 158, 120, 22, kWhite);
  for (int i = 0; i < 76; ++i) {
    int y = 82 + i;
    int x = 180 - 22 - (i * 98) / 76;
    r.FillRect(x, y, 24, 1, kWhite);
  }
  r.FillRect(20, 196, 200, 24, verde);
  return r;
}

bool InstalarDisenos(const std::filesystem::path& carpeta, bool reemplazar, std::string* err,
                     LogoDemo logo_demo) {
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  for (const DisenoIncluido& d : DisenosIncluidos()) {
    const auto destino = carpeta / util::RutaDeUtf8(d.nombre);
    if (!reemplazar && std::filesystem::exists(destino, ec)) continue;
    if (!util::WriteFileAtomic(destino, std::string(d.texto))) {
      if (err) *err = "no se pudo escribir el diseño " + util::Utf8DeRuta(destino);
      return false;
    }
  }
  if (logo_demo == LogoDemo::no_instalar) return true;
  const auto logo = carpeta / "logo.png";
  if (!std::filesystem::exists(logo, ec)) return LogoDeDemo().WritePng(logo, err);
  return true;
}

std::string RevisarLogoPng(const std::string& png) {
  static constexpr unsigned char kFirma[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  static constexpr unsigned char kIhdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  const auto u = [&png](size_t i) { return static_cast<unsigned char>(png[i]); };
  if (png.size() < 33 ||
      !std::equal(std::begin(kFirma), std::end(kFirma), png.begin(),
                  [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); })) {
    return "no es una imagen PNG";
  }
  if (!std::equal(std::begin(kIhdr), std::end(kIhdr), png.begin() + 8,
                  [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); })) {
    return "es un PNG dañado (sin encabezado de imagen)";
  }
  const auto entero = [&u](size_t i) {
    return (uint32_t{u(i)} << 24) | (uint32_t{u(i + 1)} << 16) | (uint32_t{u(i + 2)} << 8) |
           uint32_t{u(i + 3)};
  };
  const uint32_t ancho = entero(16), alto = entero(20);
  if (ancho == 0 || alto == 0 || ancho > 4000 || alto > 4000) {
    return "mide " + std::to_string(ancho) + " × " + std::to_string(alto) +
           " pixeles; se admiten de 1 a 4000 por lado";
  }
  return "";
}

}  // namespace zorbel::printing
