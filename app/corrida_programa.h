#pragma once
// One start of the program: settings, database, steps and prompts put
// together, the run walked, the outcome reported.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "facturacion/etapas.h"
#include "facturacion/pedidos.h"

namespace zorbel::app {

// Exit codes of zorbel.
inline constexpr int kSalidaEmitida = 0;    // issued (manual mode: master data loaded)
inline constexpr int kSalidaFallo = 1;      // failed; nothing of the invoice is left stored
inline constexpr int kSalidaUso = 2;        // bad call
inline constexpr int kSalidaPendiente = 3;  // sent or stamped but unfinished: kept, to be
                                            // finished with "zorbel-admin pendientes"
inline constexpr int kSalidaSinPdf = 4;     // issued and finished, but its PDF is missing: the
                                            // final text says how to print it again

// Runs the program for `argumento`. Writes the run's final text to `out` and
// messages to `err`. Returns the exit code; an argument that
// ProblemaArgumento refuses gives kSalidaUso with its sentence on `err`, and
// nothing is opened.
// `terminos` are the invoice's terms asked for on the command line; `orden`
// the command as the failure log shows it (facturacion::OrdenParaBitacora).
int CorrerPrograma(const char* argv0, const std::string& argumento, std::ostream& out,
                   std::ostream& err, const facturacion::Terminos& terminos = {},
                   const std::string& orden = {});

// Issues the payment receipt or the credit note asked (zorbel-admin pago,
// nota-credito) from the program folder `carpeta`, on the same path and
// with the same exit codes and final text as CorrerPrograma.
int CorrerDocumento(const std::filesystem::path& carpeta,
                    const std::optional<facturacion::PedidoPago>& pago,
                    const std::optional<facturacion::PedidoNota>& nota, std::ostream& out,
                    std::ostream& err, const std::string& orden = {});

}  // namespace zorbel::app
