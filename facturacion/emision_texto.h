#pragma once
// The text and number forms of the issued CFDI: the cleaning of free texts,
// the three number texts of the document and the byte order mark that the
// external stamping program expects.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/currency.h"
#include "util/decimal.h"

namespace zorbel::facturacion {

// Every CR LF pair, then every remaining LF, becomes one blank; then every
// blank that follows a blank is dropped (a leading blank stays).
std::string LimpiarTexto(std::string_view texto);
// The same with every CR, then every LF, made a blank.
std::string LimpiarRetornos(std::string_view texto);

// "General" number text: the shortest decimal text, no grouping, no trailing
// zeros (1160 gives "1160", 116.50 gives "116.5", zero gives "0"). A double
// is written with up to 15 significant digits and never in exponent form.
std::string NumeroGeneral(util::Currency valor);
std::string NumeroGeneral(double valor);
std::string NumeroGeneral(util::Decimal valor);
// "###,###,##0.000000": six decimals, thousands grouped with "," (0.16
// gives "0.160000").
std::string NumeroSeisDecimales(double valor);
std::string NumeroSeisDecimales(util::Decimal valor);

// Puts the UTF-8 byte order mark in front of a non-empty file that does not
// start with byte 0xEF. An empty or missing file is left alone. False when
// the file exists but cannot be read or written again.
bool AgregarBOM(const std::filesystem::path& archivo);

}  // namespace zorbel::facturacion
