// The CSV files of the import commands: the reader (separator, quotes, line
// breaks, UTF-8 or Windows-1252) and the import frame over it (header
// checked against the documented columns, each row's values).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "admin/csv.h"
#include "admin/importar.h"
#include "fuzz/archivo_temporal.h"
#include "util/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::admin;
  const std::string contenido(reinterpret_cast<const char*>(data), size);
  (void)EsUtf8(contenido);
  std::string error;
  const auto csv = LeerCsv(contenido, &error);
  if (!csv) {
    if (error.empty()) std::abort();
  } else {
    // Records come in file order, after the header line.
    int anterior = 1;
    for (const auto& r : csv->registros) {
      if (r.linea <= anterior) std::abort();
      anterior = r.linea;
    }
  }

  static zorbel::fuzz::ArchivoTemporal archivo(".csv");
  const auto& path = archivo.Escribir(data, size);
  zorbel::util::Settings ajustes;
  ajustes.set_use_environment(false);
  std::istringstream in;
  std::ostringstream out, err;
  Contexto ctx{ajustes, "/nonexistent", in, out, err};
  const std::vector<ColumnaCsv> columnas = {
      {"rfc", true}, {"nombre", true}, {"regimen", false}, {"codigo_postal", false}};
  auto importacion = ImportacionCsv::Abrir(path, columnas, ctx);
  if (!importacion) return 0;
  for (const auto& r : importacion->registros()) {
    for (const auto& c : columnas) (void)importacion->Valor(r, c.nombre);
    (void)importacion->Sobran(r);
  }
  return 0;
}
