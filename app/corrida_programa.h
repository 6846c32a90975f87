#pragma once
// One start of the program: settings, database, steps and prompts put
// together, the run walked, the outcome reported.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "db/database.h"
#include "facturacion/certificado_llave.h"
#include "facturacion/etapas.h"
#include "facturacion/facturador.h"
#include "facturacion/pedidos.h"
#include "facturacion/prompt.h"
#include "util/settings.h"
#include "util/zona_horaria.h"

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

// What a run opens before it walks, kept by whoever runs several documents
// one after another (the service keeps one per worker): the program
// folder's settings, the prompt, the database connection and the company's
// time zone with its clock. Its members refer to each other: it stays
// where it was opened.
struct Puesto {
  std::filesystem::path carpeta;
  util::Settings settings;
  std::unique_ptr<facturacion::Prompt> prompt;
  std::unique_ptr<db::Database> bd;
  std::unique_ptr<util::RelojZona> reloj;
};

// Opens `p` for the program folder `carpeta`: at a terminal (`terminal`)
// the prompt asks there; else the answers come from the settings and the
// questions go to `mensajes`. The empty text, or why it could not open
// (settings, database, time zone), fit to show after the program's name.
std::string AbrirPuesto(const std::filesystem::path& carpeta, Puesto& p, std::ostream& mensajes,
                        bool terminal);

// One run on an opened puesto with steps of its own, so that every hold it
// took ends with it: `c` is prepared (its programa, orden, id_clave as the
// caller set them), `pedir` puts what was asked into it, `correr` walks it.
facturacion::Desenlace CorrerEnPuesto(
    Puesto& p, facturacion::Criptografia& cripto, facturacion::Corrida& c,
    const std::function<void(facturacion::Corrida&, const util::Settings&)>& pedir,
    const std::function<facturacion::Desenlace(facturacion::Facturador&, facturacion::Corrida&)>&
        correr);

// The exit code of a run that ended so (the manual load aside).
int SalidaDe(facturacion::Desenlace d);

// What a request for an invoice puts into its run: the terms asked, and the
// IVA of a global invoice from the settings.
void PedirFactura(facturacion::Corrida& c, const util::Settings& settings,
                  const facturacion::Terminos& terminos);

}  // namespace zorbel::app
