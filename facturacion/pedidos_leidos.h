#pragma once
// A payment receipt or credit note asked by name and value: the options of
// "zorbel-admin pago" and "nota-credito" (without their leading "--"), as
// the command line and the service both give them, read and checked.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "facturacion/pedidos.h"

namespace zorbel::facturacion {

// The receipt of the options "forma" (required), "fecha", "moneda",
// "tipo-cambio", "operacion", "sustituye" and the invoices paid as
// "FOLIO:IMPORTE". The empty text, or why the request is bad (a sentence
// that names the option as "--forma").
std::string LeerPedidoPago(const std::map<std::string, std::string, std::less<>>& op,
                           const std::vector<std::string>& abonos, PedidoPago* p);

// The note of the invoice `folio` and the options "importe", "descripcion",
// "renglones", "relacion", "forma" (one of importe and renglones given). The
// empty text, or why the request is bad.
std::string LeerPedidoNota(const std::map<std::string, std::string, std::less<>>& op,
                           const std::string& folio, PedidoNota* n);

}  // namespace zorbel::facturacion
