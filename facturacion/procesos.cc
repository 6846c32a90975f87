/*
 * Production versions of the pause and program-start interfaces: a pause sleeps this thread, and a
 * start hands off to util::EjecutarConLimite.
 */
#include "facturacion/procesos.h"

#include <chrono>
#include <thread>

#include "util/proceso_hijo.h"

namespace zorbel::facturacion {

void EsperaReal::Esperar(int milisegundos) {
  // Zero or a negative duration returns at once.
  if (milisegundos > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milisegundos));
}

bool ArranqueReal::Ejecutar(const std::filesystem::path& programa,
                            const std::vector<std::string>& argumentos, int limite_ms,
                            std::string* error) {
  return util::EjecutarConLimite(programa, argumentos, limite_ms, error);
}

}  // namespace zorbel::facturacion
