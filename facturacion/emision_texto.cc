/*
 * Turns free texts and amounts into the plain text forms the issued document uses, and puts the
 * UTF-8 byte order mark in front of a file. Both cleaners turn line breaks into blanks, then share
 * one pass that collapses runs of blanks. The general number forms cut trailing decimal zeros, and
 * the six-decimal forms group the thousands.
 */
#include "facturacion/emision_texto.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <system_error>

#include "util/file.h"
#include "util/locale_numerico.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

// Each character is checked against the output built so far, so a run of any length collapses: "a
// b" gives "a b". Only ' ' counts as a blank.
std::string SinBlancosRepetidos(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (char ch : texto) {
    if (ch == ' ' && !out.empty() && out.back() == ' ') continue;
    out += ch;
  }
  return out;
}

// Drops the trailing zeros of the decimals, and the point when none is left.
std::string SinCerosFinales(std::string texto) {
  // Without a point the zeros are integer digits, so "1160" must stay whole.
  if (texto.find('.') == std::string::npos) return texto;
  while (!texto.empty() && texto.back() == '0') texto.pop_back();
  if (!texto.empty() && texto.back() == '.') texto.pop_back();
  return texto;
}

}  // namespace

std::string LimpiarTexto(std::string_view texto) {
  // Pairs go before single LFs so that one line break becomes one blank; a lone CR is kept.
  std::string t = util::ReplaceText(texto, "\r\n", " ");
  t = util::ReplaceText(t, "\n", " ");
  return SinBlancosRepetidos(t);
}

std::string LimpiarRetornos(std::string_view texto) {
  // A CR LF pair first becomes two blanks, and the collapse turns them into one.
  std::string t = util::ReplaceText(texto, "\r", " ");
  t = util::ReplaceText(t, "\n", " ");
  return SinBlancosRepetidos(t);
}

std::string NumeroGeneral(util::Currency valor) {
  const int64_t raw = valor.raw();
  // Negating in unsigned arithmetic keeps the lowest int64 value from overflowing.
  const uint64_t abs = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  char buf[48];
  // Raw counts ten-thousandths: 1165000 is written "116.5000" and trimmed to "116.5", and -5 gives
  // "-0.0005".
  std::snprintf(buf, sizeof buf, "%s%" PRIu64 ".%04" PRIu64, raw < 0 ? "-" : "", abs / 10000,
                abs % 10000);
  return SinCerosFinales(buf);
}

std::string NumeroGeneral(double valor) {
  // This also catches -0.0, so "-0" never comes out.
  if (valor == 0) return "0";
  std::string texto = util::FormatoDouble(valor, std::chars_format::general, 15);
  if (texto.find_first_of("eE") != std::string::npos) {
    // Very large or very small: the same 15 digits written out in full.
    const std::string cifras = util::FormatoDouble(valor, std::chars_format::scientific, 15);
    double redondeado = valor;
    // When the parse fails, redondeado keeps the unrounded value.
    std::from_chars(cifras.data(), cifras.data() + cifras.size(), redondeado);
    texto = SinCerosFinales(util::FormatoDouble(redondeado, std::chars_format::fixed, 20));
  }
  return texto;
}

std::string NumeroGeneral(util::Decimal valor) {
  return valor.Texto();
}

namespace {

// Fixed-point text with its thousands grouped with ",".
std::string Agrupado(std::string texto) {
  const bool negativo = !texto.empty() && texto[0] == '-';
  if (negativo) texto.erase(0, 1);
  const size_t punto = texto.find('.');
  std::string entero = texto.substr(0, punto);
  std::string agrupado;
  for (size_t i = 0; i < entero.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it: "1234567" gives
    // "1,234,567".
    if (i > 0 && (entero.size() - i) % 3 == 0) agrupado += ',';
    agrupado += entero[i];
  }
  return (negativo ? "-" : "") + agrupado + texto.substr(punto);
}

}  // namespace

std::string NumeroSeisDecimales(double valor) {
  return Agrupado(util::FormatoDouble(valor, std::chars_format::fixed, 6));
}

std::string NumeroSeisDecimales(util::Decimal valor) {
  return Agrupado(valor.TextoSeisDecimales());
}

bool AgregarBOM(const std::filesystem::path& archivo) {
  std::error_code ec;
  // The error code is dropped, so a path whose existence cannot be checked is treated as missing.
  if (!std::filesystem::exists(archivo, ec)) return true;
  auto contenido = util::ReadInputFile(archivo, nullptr);
  if (!contenido) return false;
  if (contenido->empty() || static_cast<unsigned char>((*contenido)[0]) == 0xEF) return true;
  return util::WriteFileAtomic(archivo, "\xEF\xBB\xBF" + *contenido);
}

}  // namespace zorbel::facturacion
