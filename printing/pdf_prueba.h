#pragma once
// Test-only: running the PDF tools of poppler and zbar on rendered files.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "rutas_compilacion.h"
#include "util/plataforma.h"

namespace zorbel::printing::prueba {

struct Salida {
  int rc = -1;
  std::string texto;  // stdout
};

inline std::string Comillas(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline Salida Ejecuta(const std::string& comando) {
  Salida s;
  FILE* p = popen((comando + " 2>/dev/null").c_str(), "r");
  if (!p) return s;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) s.texto.append(buf.data(), n);
  int st = pclose(p);
  s.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

// pdfinfo, pdftotext, pdftoppm and zbarimg are all on the PATH.
inline bool HayHerramientas() {
  return Ejecuta(
             "command -v pdfinfo && command -v pdftotext && command -v pdftoppm && "
             "command -v zbarimg")
             .rc == 0;
}

inline std::string TextoPdf(const std::filesystem::path& pdf, const std::string& opciones = "") {
  return Ejecuta("pdftotext " + opciones + " " + Comillas(pdf.string()) + " -").texto;
}

// The file with every compressed stream inflated (python3's zlib): what a
// sheet draws, including the text a reader of the text skips (turned text).
inline std::string ContenidoPdf(const std::filesystem::path& pdf) {
  return Ejecuta(
             "python3 -c 'import re, sys, zlib\n"
             "d = open(sys.argv[1], \"rb\").read()\n"
             "for m in re.finditer(rb\"stream\\r?\\n(.*?)endstream\", d, re.S):\n"
             "    try: sys.stdout.buffer.write(zlib.decompressobj().decompress(m.group(1)))\n"
             "    except zlib.error: sys.stdout.buffer.write(m.group(1))' " +
             Comillas(pdf.string()))
      .texto;
}

inline int Paginas(const std::filesystem::path& pdf) {
  Salida s = Ejecuta("pdfinfo " + Comillas(pdf.string()));
  if (s.rc != 0) return -1;
  size_t i = s.texto.find("Pages:");
  return i == std::string::npos ? -1 : std::stoi(s.texto.substr(i + 6));
}

// The QR texts zbar reads on page `pagina` rendered at 150 dpi.
inline std::string QrDePagina(const std::filesystem::path& pdf, int pagina) {
  const std::string base = (pdf.parent_path() / "qr_pagina").string();
  const std::string n = std::to_string(pagina);
  Ejecuta("pdftoppm -r 150 -gray -png -singlefile -f " + n + " -l " + n + " " +
          Comillas(pdf.string()) + " " + Comillas(base));
  return Ejecuta("zbarimg -q --raw " + Comillas(base + ".png")).texto;
}

inline std::string SinBlancos(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f') out += c;
  }
  return out;
}

inline std::filesystem::path CarpetaTemporal(const std::string& nombre) {
  static int n = 0;
  auto p = std::filesystem::temp_directory_path() /
           ("zorbel_" + nombre + "_" + std::to_string(util::IdDeEsteProceso()) + "_" +
            std::to_string(n++));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

inline std::filesystem::path DisenosFuente() {
  return std::filesystem::path(ZORBEL_SOURCE_DIR) / "printing" / "disenos";
}

struct Palabra {
  double x0, y0, x1, y1;
  std::string texto;
};
struct HojaLeida {
  double ancho = 0, alto = 0;
  std::vector<Palabra> palabras;
};

inline std::vector<HojaLeida> Cajas(const std::filesystem::path& pdf) {
  std::string html = Ejecuta("pdftotext -bbox " + Comillas(pdf.string()) + " -").texto;
  std::vector<HojaLeida> hojas;
  std::regex pagina(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  std::regex palabra(
      R"re(<word xMin="([0-9.-]+)" yMin="([0-9.-]+)" xMax="([0-9.-]+)" yMax="([0-9.-]+)">([^<]*)</word>)re");
  std::string resto = html;
  while (true) {
    std::smatch mp, mw;
    bool hay_p = std::regex_search(resto, mp, pagina);
    bool hay_w = std::regex_search(resto, mw, palabra);
    if (!hay_p && !hay_w) break;
    if (hay_p && (!hay_w || mp.position(0) < mw.position(0))) {
      hojas.push_back({std::stod(mp[1]), std::stod(mp[2]), {}});
      resto = mp.suffix();
    } else {
      if (hojas.empty()) break;
      hojas.back().palabras.push_back(
          {std::stod(mw[1]), std::stod(mw[2]), std::stod(mw[3]), std::stod(mw[4]), mw[5]});
      resto = mw.suffix();
    }
  }
  return hojas;
}

// No word outside the sheet, and no two words on top of each other.
inline void SinEncimarse(const std::vector<HojaLeida>& hojas) {
  for (size_t h = 0; h < hojas.size(); ++h) {
    const auto& p = hojas[h].palabras;
    for (size_t i = 0; i < p.size(); ++i) {
      EXPECT_TRUE(p[i].x0 >= 0 && p[i].y0 >= 0 && p[i].x1 <= hojas[h].ancho &&
                  p[i].y1 <= hojas[h].alto)
          << "hoja " << h + 1 << ": \"" << p[i].texto << "\" fuera de la hoja";
      for (size_t j = i + 1; j < p.size(); ++j) {
        const double dx = std::min(p[i].x1, p[j].x1) - std::max(p[i].x0, p[j].x0);
        const double dy = std::min(p[i].y1, p[j].y1) - std::max(p[i].y0, p[j].y0);
        EXPECT_FALSE(dx > 0.5 && dy > 0.5)
            << "hoja " << h + 1 << ": \"" << p[i].texto << "\" sobre \"" << p[j].texto << "\"";
      }
    }
  }
}

}  // namespace zorbel::printing::prueba
