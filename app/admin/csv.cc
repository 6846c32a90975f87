#include "app/admin/csv.h"

#include <cstdint>

#include "util/strings.h"

namespace zorbel::app::admin {

bool EsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr uint32_t kMinimo[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimo[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

std::optional<ArchivoCsv> LeerCsv(const std::string& bruto, std::string* error) {
  std::string texto = EsUtf8(bruto) ? bruto : util::Cp1252ToUtf8(bruto);
  if (texto.starts_with("\xEF\xBB\xBF")) texto.erase(0, 3);
  const size_t fin_encabezado = texto.find_first_of("\r\n");
  const char sep = texto.substr(0, fin_encabezado).find(';') != std::string::npos ? ';' : ',';

  std::vector<RegistroCsv> filas;
  RegistroCsv actual;
  std::string campo;
  bool comillas = false;
  bool hay_algo = false;
  int linea = 1;
  actual.linea = 1;
  auto cerrar_campo = [&] {
    actual.campos.push_back(util::Trim(campo));
    campo.clear();
  };
  auto cerrar_fila = [&] {
    cerrar_campo();
    if (hay_algo) filas.push_back(std::move(actual));
    actual = RegistroCsv();
    hay_algo = false;
  };
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (comillas) {
      if (c == '"') {
        if (i + 1 < texto.size() && texto[i + 1] == '"') {
          campo += '"';
          ++i;
        } else {
          comillas = false;
        }
      } else {
        if (c == '\n' || (c == '\r' && (i + 1 >= texto.size() || texto[i + 1] != '\n'))) ++linea;
        campo += c;
      }
      continue;
    }
    if (c == '"') {
      comillas = true;
      hay_algo = true;
    } else if (c == sep) {
      cerrar_campo();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
      cerrar_fila();
      actual.linea = ++linea;
    } else {
      if (c != ' ' && c != '\t') hay_algo = true;
      campo += c;
    }
  }
  if (comillas) {
    *error = "unas comillas del renglón " + std::to_string(actual.linea) + " no se cierran";
    return std::nullopt;
  }
  cerrar_fila();
  if (filas.empty() || filas.front().linea != 1) {
    *error = "el archivo no tiene renglón de encabezado";
    return std::nullopt;
  }
  ArchivoCsv out;
  for (auto& c : filas.front().campos) out.encabezado.push_back(util::ToLowerAscii(c));
  out.registros.assign(std::make_move_iterator(filas.begin() + 1),
                       std::make_move_iterator(filas.end()));
  return out;
}

}  // namespace zorbel::app::admin
