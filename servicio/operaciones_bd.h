#pragma once
// The service's Operaciones over the program folder's database: every
// document on the runs' issuance path, its idempotency keys in the
// database, and what a run would open kept warm between requests.

#include <filesystem>
#include <memory>
#include <string>

#include "servicio/operaciones.h"

namespace zorbel::servicio {

// Opens what is kept warm from the program folder `carpeta` for `trabajadores` workers
// (one database connection each). Null with the reason in *error when it cannot
// (settings, database, certificate, key, time zone): the service then does not start.
std::unique_ptr<Operaciones> AbrirOperaciones(const std::filesystem::path& carpeta,
                                              int trabajadores, std::string* error);

}  // namespace zorbel::servicio
