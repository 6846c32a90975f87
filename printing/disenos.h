#pragma once
// The layouts we ship (printing/disenos/*.zrl, carried inside the program),
// how a series' template name leads to a layout file, and the demo images.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "printing/raster.h"

namespace zorbel::cfdi {
class TCFD;
}

namespace zorbel::printing {

struct DisenoIncluido {
  std::string_view nombre;  // file name, "FacturaV40.zrl"
  std::string_view texto;
};

// FacturaV40.zrl (CFDI 4.0 invoice, credit note, with the Carta Porte
// sheet), FacturaV33.zrl (CFDI 3.3) and PagosV40.zrl (payment receipts,
// Pagos 1.0 and 2.0).
const std::vector<DisenoIncluido>& DisenosIncluidos();

// The layout file for a series' template name: the same folder and name
// with the extension ".zrl" in place of ".rav" (any case), so the series
// "FacturaV40.rav" prints with "FacturaV40.zrl". Other names are kept.
std::filesystem::path RutaDiseno(const std::filesystem::path& plantilla);

// The shipped layout for a document when none is named: PagosV40.zrl for a
// document with a payments complement, FacturaV33.zrl for a 3.3 one,
// FacturaV40.zrl otherwise.
std::string DisenoPara(const cfdi::TCFD& cfd);

// A plain mark for the demo company's logo ("Bitmap1").
Raster LogoDeDemo();

// Whether InstalarDisenos leaves the demo company's logo: only a demo
// installation prints the demo's mark; a company's own prints its logo
// ("zorbel-admin empresa logo") or none.
enum class LogoDemo { instalar, no_instalar };

// Writes the shipped layouts and, with LogoDemo::instalar and when absent,
// the demo logo "logo.png" into `carpeta`. Layout files already there are
// kept unless `reemplazar` (an installation may have edited them). False
// with `*err` on failure.
bool InstalarDisenos(const std::filesystem::path& carpeta, bool reemplazar, std::string* err,
                     LogoDemo logo = LogoDemo::no_instalar);

// Whether `sha256` (lower-case hex) is the digest of an earlier version of
// the shipped layout `nombre` ("FacturaV40.zrl"): a file a program folder
// holds untouched since an older program installed it.
bool EsDisenoAnterior(std::string_view nombre, std::string_view sha256);

// Checks that `png` looks like a PNG image the layouts can print (the PNG
// signature and an image header of sensible size). Empty when it does; the
// reason, in Spanish, otherwise.
std::string RevisarLogoPng(const std::string& png);

}  // namespace zorbel::printing
