#pragma once
// The PAC's answer checked against what was sent, before anything of it is
// stored: the returned document must be ours with a stamp added, nothing
// else changed.

#include <string>

#include "util/clock.h"

namespace zorbel::facturacion {

// The stamp read from an accepted answer.
struct TimbreRecibido {
  std::string UUID, FechaTimbrado, SelloCFD, NoCertificadoSAT, SelloSAT;
};

// How far ahead of the current time a FechaTimbrado may be, and how long
// after the document's Fecha.
inline constexpr int kAdelantoTimbradoSegundos = 5 * 60;
inline constexpr int kPlazoTimbradoSegundos = 72 * 60 * 60;

// The current time read twice: in the issuer's zone, that of the document's
// Fecha, and in the PAC's (central Mexico), that of FechaTimbrado. Their
// difference, to the quarter hour, is the difference of the zones.
struct HoraActual {
  util::DateTime emisor;
  util::DateTime pac;
};

// Checks `timbrado` (the stamped document as the PAC returned it) against
// `sellado` (the sealed document sent): it reads as a CFDI, carries the same
// Sello and certificate, the same cadena original, a TimbreFiscalDigital
// whose SelloCFD equals the Sello, and is the very document sent with that
// one stamp added in its Complemento and nothing else
// (cfdi::RevisarTimbreAgregado); the UUID is well formed and FechaTimbrado
// a date not before the document's Fecha, at most kPlazoTimbradoSegundos
// after it (both taken to the same zone) and at most
// kAdelantoTimbradoSegundos ahead of `ahora.pac`. Returns
// the empty text and fills `*timbre` when it passes, else the reason (a
// Spanish message ending in ". "). Never throws.
std::string VerificarTimbrado(const std::string& sellado, const std::string& timbrado,
                              const HoraActual& ahora, TimbreRecibido* timbre);

// True for "8-4-4-4-12" hexadecimal digits.
bool UuidBienFormado(const std::string& uuid);

}  // namespace zorbel::facturacion
