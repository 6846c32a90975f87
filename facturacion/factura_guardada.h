#pragma once
// What cancelling an invoice and replacing it (relation 04) read of a
// stored, stamped invoice: its state, its customer, its stamped document and
// its series' folder and PAC.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.h"
#include "facturacion/pendientes.h"

namespace zorbel::facturacion::guardada {

struct Registro {
  FacturaPendiente factura;
  std::string estado_cancelacion;
  std::string tipo_comprobante;  // Ingreso, Egreso, Pago (tipocomprobante)
  bool con_acuse = false;        // the SAT's acknowledgement of a request is recorded
  std::string rfc_cliente;
  int64_t id_cliente = 0;
  std::string xml_timbrado;  // the stamped document as stored
  std::string nombre_base;   // the sealed base name of its files
  // The invoice's series: its invoice folder and PAC.
  std::string ruta, url, url_resp, usuario, clave;
};

// The record of `f`; nullopt with the sentence in `error` when it no longer
// exists. A series without a folder has carpeta_programa/FAC.
std::optional<Registro> Leer(db::Database& bd, const FacturaPendiente& f,
                             const std::filesystem::path& carpeta_programa, std::string* error);

// Stamped (with its UUID), finished or not.
bool Timbrada(const Registro& r);

// An attribute of the root of `texto` (hijo empty) or of its first child
// `hijo` in the root's namespace; empty when the text or the node is missing.
std::string AtributoRaiz(const std::string& texto, std::string_view hijo, std::string_view attr);

}  // namespace zorbel::facturacion::guardada
