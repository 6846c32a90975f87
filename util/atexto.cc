#include "util/atexto.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "util/currency.h"
#include "util/strings.h"

namespace zorbel::util {

// ---------------------------------------------------------------------------
// CantidadEnLetras

namespace {

constexpr const char* kUnidades[] = {"",       "UN ",   "DOS ",   "TRES ", "CUATRO ",
                                     "CINCO ", "SEIS ", "SIETE ", "OCHO ", "NUEVE "};
constexpr const char* kDecenas[] = {"",           "DIEZ ",    "VEINTE ",  "TREINTA ", "CUARENTA ",
                                    "CINCUENTA ", "SESENTA ", "SETENTA ", "OCHENTA ", "NOVENTA "};
constexpr const char* kCentenas[] = {"",
                                     "CIEN ",
                                     "DOSCIENTOS ",
                                     "TRESCIENTOS ",
                                     "CUATROCIENTOS ",
                                     "QUINIENTOS ",
                                     "SEISCIENTOS ",
                                     "SETECIENTOS ",
                                     "OCHOCIENTOS ",
                                     "NOVECIENTOS "};
constexpr const char* kOnceADiecinueve[] = {"",           "ONCE ",      "DOCE ",      "TRECE ",
                                            "CATORCE ",   "QUINCE ",    "DIECISEIS ", "DIECISIETE ",
                                            "DIECIOCHO ", "DIECINUEVE "};

// Words of a group of three digits, each word followed by a blank.
std::string Grupo(int value) {
  int c = value / 100, d = value / 10 % 10, u = value % 10;
  std::string out;
  if (c == 1 && (d != 0 || u != 0)) {
    out += "CIENTO ";
  } else if (c != 0) {
    out += kCentenas[c];
  }
  if (d == 2 && u != 0) {
    out += "VEINTI";
  } else if (d == 1 && u != 0) {
    out += kOnceADiecinueve[u];
  } else {
    out += kDecenas[d];
    if (d >= 3 && u != 0) out += "Y ";
  }
  if (d != 1 && u != 0) out += kUnidades[u];
  return out;
}

}  // namespace

std::string CantidadEnLetras(double amount) {
  if (std::isnan(amount) || amount < 0) {
    throw std::out_of_range(
        "El importe no se puede escribir con letras: debe ser un número de 0 en adelante");
  }
  std::string text = FormatTwoDecimals(amount);
  if (text.size() > 15) {
    throw std::out_of_range(
        "El importe no se puede escribir con letras: el mayor que se escribe es "
        "999,999,999,999.99");
  }
  if (text.size() < 12) text.insert(0, 12 - text.size(), '0');
  // The last nine integer digits are the millions, thousands and units
  // groups; whatever stands before them (amounts of 10^9 and more) adds
  // thousands of millions.
  size_t point = text.size() - 3;
  int miles_de_millones = point > 9 ? std::stoi(text.substr(0, point - 9)) : 0;
  int millones = std::stoi(text.substr(point - 9, 3));
  int miles = std::stoi(text.substr(point - 6, 3));
  int unidades = std::stoi(text.substr(point - 3, 3));

  std::string words;
  if (miles_de_millones != 0) words += Grupo(miles_de_millones) + "MIL ";
  if (millones != 0) words += Grupo(millones);
  if (miles_de_millones != 0 || millones != 0) words += words == "UN " ? "MILLON " : "MILLONES ";
  if (miles != 0) words += Grupo(miles) + "MIL ";
  words += Grupo(unidades);
  return "(" + words + "PESOS " + text.substr(point + 1) + "/100 M.N.)";
}

// ---------------------------------------------------------------------------
// TLetras

namespace {

class Palabras {
 public:
  explicit Palabras(bool masculino) : masculino_(masculino) {}

  std::string Unidades(uint64_t k) const {
    static constexpr const char* kNombres[] = {"",      "",     "dos",   "tres", "cuatro",
                                               "cinco", "seis", "siete", "ocho", "nueve"};
    if (k == 1) return masculino_ ? "un" : "una";
    return kNombres[k];
  }

  std::string Decenas(uint64_t k) const {
    static constexpr const char* kDiezAVeinte[] = {
        "diez",      "once",       "doce",      "trece",      "catorce", "quince",
        "dieciséis", "diecisiete", "dieciocho", "diecinueve", "veinte"};
    static constexpr const char* kRedondas[] = {
        "", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
    if (k < 10) return Unidades(k);
    if (k <= 20) return kDiezAVeinte[k - 10];
    if (k == 22) return "veintidós";
    if (k == 23) return "veintitrés";
    if (k == 26) return "veintiséis";
    if (k < 30) return "veinti" + Unidades(k % 10);
    if (k % 10 == 0) return kRedondas[k / 10];
    return Decenas(k - k % 10) + " y " + Unidades(k % 10);
  }

  std::string Centenas(uint64_t k) const {
    if (k < 100) return Decenas(k);
    if (k == 100) return "cien";
    if (k < 200) return "ciento " + Decenas(k % 100);
    uint64_t cientos = k / 100;
    if (cientos == 5 || cientos == 7 || cientos == 9) {
      const char* raiz = cientos == 5 ? "quinient" : cientos == 7 ? "setecient" : "novecient";
      return std::string(raiz) + (masculino_ ? "os " : "as ") + Decenas(k % 100);
    }
    return Unidades(cientos) + (masculino_ ? "cientos" : "cientas") + " " + Decenas(k % 100);
  }

  std::string Miles(uint64_t k) const {
    if (k < 1000) return Centenas(k);
    if (k < 2000) return "mil " + Centenas(k % 1000);
    return Centenas(k / 1000) + " mil " + Centenas(k % 1000);
  }

  std::string Millones(uint64_t k) const {
    return Escala(
        k, 1'000'000, "un millón ", " millones ", [this](uint64_t q) { return Miles(q); },
        [this](uint64_t r) { return Miles(r); });
  }

  std::string Billones(uint64_t k) const {
    return Escala(
        k, 1'000'000'000'000, "un billón ", " billones ", [this](uint64_t q) { return Miles(q); },
        [this](uint64_t r) { return Millones(r); });
  }

  std::string Trillones(uint64_t k) const {
    constexpr uint64_t kTrillon = 1'000'000'000'000'000'000;
    if (k / kTrillon > 9) return "# # # # # # # # #";
    return Escala(
        k, kTrillon, "un trillón ", " trillones ", [this](uint64_t q) { return Miles(q); },
        [this](uint64_t r) { return Billones(r); });
  }

 private:
  // One scale over the next lower one: the count q = k / unit and the rest.
  // The count is always masculine ("doscientos un millones").
  template <typename Cuenta, typename Resto>
  static std::string Escala(uint64_t k, uint64_t unit, const char* uno, const char* varios,
                            Cuenta cuenta, Resto resto) {
    uint64_t q = k / unit, r = k % unit;
    if (q == 1) return uno + resto(r);
    std::string words = cuenta(q);
    if (Trim(words).empty()) return resto(r);
    words = ReplaceText(ReplaceText(words, "as", "os"), "na", "n");
    return words + varios + resto(r);
  }

  bool masculino_;
};

// Lower case for the letters of the Latin-1 range written in UTF-8.
std::string Minusculas(std::string_view s) {
  std::string out = ToLowerAscii(s);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    auto b0 = static_cast<unsigned char>(out[i]);
    auto b1 = static_cast<unsigned char>(out[i + 1]);
    if (b0 == 0xC3 && b1 >= 0x80 && b1 <= 0x9E && b1 != 0x97) {
      out[i + 1] = static_cast<char>(b1 + 0x20);
    }
  }
  return out;
}

std::string UnBlanco(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

}  // namespace

std::string TLetras::Convertir() {
  Numero = std::fabs(Numero);
  Palabras palabras(Masculino);
  std::string entero;
  int centavos = 0;
  if (Numero >= 1e19) {  // also infinity
    entero = palabras.Trillones(10'000'000'000'000'000'000u);
  } else if (!std::isnan(Numero)) {
    auto n = static_cast<uint64_t>(Numero);
    if (n < 1'000'000'000'000'000) {
      std::string texto = FormatTwoDecimals(Numero);
      centavos = std::stoi(texto.substr(texto.size() - 2));
    }
    entero = palabras.Trillones(n);
  }
  std::string centavos_texto =
      centavos >= 1 ? palabras.Decenas(static_cast<uint64_t>(centavos)) + " " + Centavos : "";
  std::string resultado;
  if (std::string limpio = Trim(entero); !limpio.empty()) {
    resultado = limpio + " " + Moneda;
    if (!centavos_texto.empty()) resultado += " con " + centavos_texto;
  } else {
    resultado = centavos_texto;
  }
  return UnBlanco(Minusculas(resultado));
}

}  // namespace zorbel::util
