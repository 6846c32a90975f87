#pragma once
// Test-only: running the PDF tools of poppler and zbar on rendered files.

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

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
  return Ejecuta("command -v pdfinfo && command -v pdftotext && command -v pdftoppm && "
                 "command -v zbarimg")
             .rc == 0;
}

inline std::string TextoPdf(const std::filesystem::path& pdf, const std::string& opciones = "") {
  return Ejecuta("pdftotext " + opciones + " " + Comillas(pdf.string()) + " -").texto;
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
           ("zorbel_" + nombre + "_" + std::to_string(getpid()) + "_" + std::to_string(n++));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

inline std::filesystem::path DisenosFuente() {
  return std::filesystem::path(ZORBEL_SOURCE_DIR) / "printing" / "disenos";
}

}  // namespace zorbel::printing::prueba
