#pragma once
// The PAC's answer checked against what was sent, before anything of it is
// stored: the returned document must be ours with a stamp added, nothing
// else changed.

#include <string>

namespace zorbel::app {

// The stamp read from an accepted answer.
struct TimbreRecibido {
  std::string UUID, FechaTimbrado, SelloCFD, NoCertificadoSAT, SelloSAT;
};

// Checks `timbrado` (the stamped document as the PAC returned it) against
// `sellado` (the sealed document sent): it reads as a CFDI, carries the same
// Sello and certificate, the same cadena original (every attribute and node
// other than the stamp), a TimbreFiscalDigital whose SelloCFD equals the
// Sello, a well-formed UUID and a valid FechaTimbrado. Returns the empty
// text and fills `*timbre` when it passes, else the reason (a Spanish
// message ending in ". "). Never throws.
std::string VerificarTimbrado(const std::string& sellado, const std::string& timbrado,
                              TimbreRecibido* timbre);

// True for "8-4-4-4-12" hexadecimal digits.
bool UuidBienFormado(const std::string& uuid);

}  // namespace zorbel::app
