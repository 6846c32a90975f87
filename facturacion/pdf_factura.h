#pragma once
// The PDF step of the run (`GenerarPDF`): the printed invoice beside its
// stamped XML in the invoice folder, laid out by the series' template.

#include <filesystem>
#include <string>

#include "db/database.h"
#include "facturacion/etapas.h"
#include "facturacion/prompt.h"
#include "util/settings.h"

namespace zorbel::facturacion {

// The layout file of the series: the program folder + `NomArchivoRave`
// ("2.rav" read as "3.rav", "V32" as "V33"), with our layout extension
// ".zrl" in place of ".rav" (printing/disenos.h).
std::filesystem::path PlantillaSerie(const RunState& e);

// Renders `RutaFacturas`/`NombreXML`.pdf from `RutaFacturas`/`NombreXML`.xml
// with the invoice record `IDFactura`. Without an XML name it shows "No está
// seleccionado ningún Archivo XML" and makes nothing; a version other than
// "3.3" or "4.0" makes nothing. Ok when the PDF was written or there was
// nothing to make. On failure it writes no PDF, shows through `prompt` a
// message saying why, that the invoice stays issued and how to make the PDF
// again with `zorbel-admin pdf`, and fails (code 0) with that message;
// nothing stored is touched. Throws only what `prompt` throws.
Resultado GenerarPDFFactura(Corrida& c, db::Database& bd, const util::Settings& ajustes,
                            Prompt& prompt);

}  // namespace zorbel::facturacion
