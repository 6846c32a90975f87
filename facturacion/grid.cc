/*
 * Reads the grid's column titles by number and turns a cell's text into a number. LeerNumero first
 * checks the commas with ComasDeMiles, then strips them and parses the rest with std::from_chars,
 * so the result does not depend on the locale.
 */
#include "facturacion/grid.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "util/strings.h"

namespace zorbel::facturacion {

const std::array<const char*, kColumnasGrid> kEncabezadosGrid = {"",
                                                                 "Clave Prod",
                                                                 "Descripción",
                                                                 "Cantidad",
                                                                 "Precio",
                                                                 "Subtotal",
                                                                 "IVA",
                                                                 "Total",
                                                                 "IDProducto",
                                                                 "IDCuentaContable",
                                                                 "IDClaveProdServ",
                                                                 "IDClaveUnidad",
                                                                 "Unidad Med",
                                                                 "Cve Unidad Med",
                                                                 "Cve ProdServ"};
const std::array<int, 8> kAnchosGrid = {25, 85, 180, 70, 90, 90, 90, 90};

const char* EncabezadoGrid(int col) {
  // A column outside 0 to 14 gives the empty title, so messages still build for any number passed
  // in.
  return col >= 0 && col < kColumnasGrid ? kEncabezadosGrid[static_cast<size_t>(col)] : "";
}

bool ComasDeMiles(std::string_view texto) {
  // The whole part is the text before the point, after the sign.
  size_t inicio = !texto.empty() && (texto[0] == '-' || texto[0] == '+') ? 1 : 0;
  size_t punto = texto.find('.');
  std::string_view entera = texto.substr(
      inicio, punto == std::string_view::npos ? std::string_view::npos : punto - inicio);
  // A comma after the whole part, as in "0.1,5", rejects the text.
  if (texto.find(',', inicio + entera.size()) != std::string_view::npos) return false;
  if (entera.find(',') == std::string_view::npos) return true;
  // 1 to 3 digits, then groups of exactly three.
  size_t primera = entera.find(',');
  // The first group holds 1 to 3 digits: ",123" and "1234,567" fail.
  if (primera == 0 || primera > 3) return false;
  for (size_t i = primera; i < entera.size(); i += 4) {
    // From each comma exactly three digits must follow. For "12,345", i=2 and i+4=6 fits the size
    // of 6. For "1,5", i=1 and i+4=5 exceeds the size of 3, so it fails.
    if (entera[i] != ',' || i + 4 > entera.size()) return false;
    for (size_t k = i + 1; k < i + 4; ++k)
      if (entera[k] < '0' || entera[k] > '9') return false;
  }
  return true;
}

std::optional<double> LeerNumero(std::string_view texto) {
  const std::string limpio = util::Trim(texto);
  // A comma only groups thousands: "1,5" is not fifteen.
  if (!ComasDeMiles(limpio)) return std::nullopt;
  std::string text;
  for (char ch : limpio)
    if (ch != ',') text += ch;
  // Only blank text can be empty here, since a lone comma already failed the check, and both it
  // and "-" read as 0.
  if (text.empty() || text == "-") return 0.0;
  // Decimal notation only (no "inf", "nan" or hexadecimal forms, which no
  // cell means as an amount), read the same whatever the locale.
  if (text.find_first_not_of("0123456789.+-eE") != std::string::npos) return std::nullopt;
  const char* inicio = text.data();
  const char* fin = text.data() + text.size();
  // std::from_chars takes no leading '+', so one is skipped. "+" alone, "++" and "+-" are refused.
  if (*inicio == '+' && (++inicio == fin || *inicio == '+' || *inicio == '-')) return std::nullopt;
  double v = 0;
  const auto [resto, error] = std::from_chars(inicio, fin, v, std::chars_format::general);
  // A text left partly unread, as in "1.2.3", is refused. So is one out of range, as in "1e999",
  // and any infinite result.
  if (error != std::errc() || resto != fin || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace zorbel::facturacion
