#pragma once
// The PAC's cancellation operation: the issuer's signed cancellation
// request goes to the PAC, which presents it to the SAT and hands back the
// SAT's acknowledgement (acuse). The PAC's SOAP 1.2 service at urlTimbrado
// takes it as requestCancelarCFDI (the account, the issuer's RFC and the
// signed request as Base64 in text2Cancelacion) and answers the acuse as
// Base64 in `acuse`. This file is the one place that knows that operation:
// another PAC's operation replaces it here and nowhere else.

#include <string>
#include <string_view>

#include "stamping/http_transport.h"
#include "stamping/lista_valores.h"

namespace zorbel::stamping {

// An answer that is neither a fault nor carries an acuse.
inline constexpr std::string_view kCodigoSinAcuse = "E-008";
inline constexpr std::string_view kMensajeSinAcuse =
    "La respuesta del servicio de timbrado no trae el acuse de cancelación";

struct ResultadoCancelacionPac {
  // "code=" and "message=" on failure (the PAC's fault, or one of the E-
  // codes of stamping/ws.h and kCodigoSinAcuse); empty when `acuse` came.
  ListaValores falla;
  std::string acuse;            // the acuse as received (decoded), when there is one
  std::string texto_respuesta;  // the whole HTTP answer body (empty without one)
  std::string texto_peticion;   // the envelope sent, the password masked

  bool Fallo() const { return falla.Tiene("code"); }
};

// Sends `solicitud_firmada` with the settings emisorRFC, urlTimbrado,
// userPass and userId. Never throws for bad input or a bad answer.
ResultadoCancelacionPac CancelarCFDI(std::string_view solicitud_firmada,
                                     const ListaValores& ajustes, HttpTransport& transporte);

// The envelope of the operation; with `ocultar_clave` the password is
// written as kClaveOculta.
std::string SobreCancelarCFDI(const ListaValores& ajustes, std::string_view solicitud_base64,
                              bool ocultar_clave);

}  // namespace zorbel::stamping
