#pragma once
// The SAT's public status service of a CFDI (ConsultaCFDIService, operation
// Consulta, SOAP 1.1, no account): given the document's printed expression
// (the text of its verification code: id, re, rr, tt, fe) it tells whether
// the CFDI is valid, whether it can be cancelled and how its cancellation
// stands.

#include <string>
#include <string_view>

#include "stamping/http_transport.h"

namespace zorbel::stamping {

// The SAT's address of the service, the default of the setting
// "estado.url".
inline constexpr std::string_view kUrlConsultaEstadoSat =
    "https://consultaqr.facturaelectronica.sat.gob.mx/ConsultaCFDIService.svc";
inline constexpr std::string_view kAccionConsultaEstado =
    "http://tempuri.org/IConsultaCFDIService/Consulta";

struct EstadoCfdi {
  // False when the service gave no usable answer; `error` says why.
  bool respondio = false;
  std::string error;
  // The answer's fields, as the SAT writes them (UTF-8), empty when absent.
  std::string codigo_estatus;  // "S - …" found, "N - 602: …" not found
  std::string estado;          // Vigente, Cancelado, No Encontrado
  std::string es_cancelable;   // Cancelable sin aceptación, … con aceptación, No cancelable
  std::string estatus_cancelacion;  // (empty), En proceso, Plazo vencido, Cancelado con
                                    // aceptación, Cancelado sin aceptación, Solicitud rechazada
  std::string validacion_efos;

  // The SAT knows the document: the status code starts with "S".
  bool Encontrado() const {
    return respondio && !codigo_estatus.empty() && codigo_estatus[0] == 'S';
  }
};

// The request envelope for `expresion` (escaped as XML text).
std::string SobreConsultaEstado(std::string_view expresion);
// Reads an answer body: the children of ConsultaResult by local name.
EstadoCfdi LeerConsultaEstado(std::string_view respuesta, long estado_http);
// Asks the service at `url`. Never throws.
EstadoCfdi ConsultarEstadoCfdi(const std::string& url, std::string_view expresion,
                               HttpTransport& transporte);

}  // namespace zorbel::stamping
