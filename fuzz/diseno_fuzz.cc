// The layout file of the printed invoice (.zrl): read into its model and
// laid out into a PDF with a few parameters and no data connections, or
// refused with a ReportError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/archivo_temporal.h"
#include "printing/diseno.h"
#include "printing/informe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::printing;
  static zorbel::fuzz::ArchivoTemporal archivo(".zrl");
  TRvReport informe;
  try {
    informe.Open(archivo.Escribir(data, size));
  } catch (const ReportError&) {
    return 0;
  }
  informe.SetParam("EmisorNombre", "ESCUELA KEMPER URGATE");
  informe.SetParam("Serie", "A");
  informe.SetParam("Folio", "12");
  informe.SetParam("TipoDeComprobante", "I");
  informe.SetParam("Cancelado", std::string(size % 97, 'X'));
  try {
    const std::string pdf = informe.Render([](std::string_view) { return nullptr; });
    if (pdf.compare(0, 5, "%PDF-") != 0) std::abort();
  } catch (const ReportError&) {
    // Content that does not fit a sheet, an image that cannot be read.
  }
  return 0;
}
