#pragma once
// The invoice a run replaces (relation 04), kept apart from cancelling so
// that an invoicing run carries none of the cancellation's machinery (the
// XML signature, the PAC's cancellation and status calls).

#include <string>

#include "db/database.h"
#include "facturacion/etapas.h"

namespace zorbel::facturacion {

// The invoice a run replaces (c.terminos.sustituye), checked before
// anything is stored and put into c.estado.sustitucion: it exists, is
// stamped by this company, is not cancelled and is the run's customer's.
// What is wrong, as sentences; empty when it is right or none is asked.
std::string PonerSustitucion(db::Database& bd, Corrida& c);

}  // namespace zorbel::facturacion
