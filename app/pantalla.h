#pragma once
// The screen of the run without a window: the texts that the steps read and
// write by the component names the system uses. The invoice lines that the
// product grid shows are the run state's `lineas`.

#include <string>

#include "util/clock.h"

namespace zorbel::app {

struct Pantalla {
  util::DateTime dtpFecha;
  std::string edtNumFactura;
  std::string edtRFCCliente, edtNomCliente;
  std::string edtProducto, mmoDescripcion, edtCantidad, edtPrecio;
  std::string edtSubtotalFac, edtIVAFactura, edtTotalPagar;
  std::string pnlTotalaPagarLetra;
  std::string edtNumCertificado, edtIniciaVigencia, edtFinVigencia;
  std::string mmoError, mmoXML, mmoPeticion, mmoRespuesta;
  bool btnGuardarErrorVisible = false;
};

}  // namespace zorbel::app
