#pragma once
// The stamping operation of the local PAC simulator: answers one SOAP
// requestTimbrarCFDI the way the PAC does, for tests and the demo.
//
// A good request gets the document back with a TimbreFiscalDigital 1.1
// added to its Complemento (a new UUID, FechaTimbrado from the clock,
// SelloCFD = the document's Sello). SelloSAT is a fixed dummy value, not a
// signature: nothing here holds a SAT key.

#include <string>
#include <string_view>

#include "util/clock.h"

namespace zorbel::tools {

// Fault codes, in env:Code/env:Value; the stamping ones are the SAT's.
inline constexpr std::string_view kFallaSolicitud = "SIM-400";     // not a requestTimbrarCFDI
inline constexpr std::string_view kFallaCredenciales = "AUT-401";  // user or password wrong
inline constexpr std::string_view kFallaXml = "301";               // document not well-formed
inline constexpr std::string_view kFallaSello = "302";             // no seal
inline constexpr std::string_view kFallaTimbrePrevio = "307";      // already stamped

inline constexpr std::string_view kRfcProvCertif = "SPR190613I52";
inline constexpr std::string_view kNoCertificadoSat = "30001000000500003456";

struct CuentaPac {
  std::string usuario;
  std::string clave;
};

struct RespuestaSoap {
  int estado = 200;  // HTTP status: 200 stamped, 500 fault
  std::string cuerpo;
};

// The answer to one request body. Never throws.
RespuestaSoap AtenderTimbrado(std::string_view peticion, const CuentaPac& cuenta,
                              const util::Clock& reloj);

// A random version 4 UUID in upper case ("8-4-4-4-12" hexadecimal digits).
std::string NuevoUuid();

}  // namespace zorbel::tools
