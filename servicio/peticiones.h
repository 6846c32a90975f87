#pragma once
// The issuing requests' bodies as the runs' requests: an invoice as the
// argument text and terms of "zorbel", a receipt and a credit note as the
// PedidoPago and PedidoNota of "zorbel-admin pago" and "nota-credito", a
// cancellation as "zorbel-admin cancelar" takes it. Each refuses what the
// command line refuses, with the same sentences (options named as the
// body's fields), by raising PeticionMala.

#include <string>

#include "facturacion/etapas.h"
#include "facturacion/pedidos.h"

namespace zorbel::servicio {

struct PedidoFactura {
  std::string argumento;  // "RFC/CLAVE;CANTIDAD;PRECIO[;DESCUENTO]/..."
  facturacion::Terminos terminos;
  std::string iva_global;  // "iva" of "global"; empty: the setting's
};

struct PedidoCancelacion {
  std::string folio, motivo, sustituye;
};

// `anio_actual`: the year a global invoice's is checked against.
PedidoFactura LeerFactura(const std::string& cuerpo, int anio_actual);
facturacion::PedidoPago LeerPago(const std::string& cuerpo);
facturacion::PedidoNota LeerNota(const std::string& cuerpo);
PedidoCancelacion LeerCancelacion(const std::string& cuerpo);

}  // namespace zorbel::servicio
