#pragma once
// Whose certificate it is: the RFC the SAT writes in the subject, and who
// issued it.

#include <string>

#include "crypto/x509_certificate.h"

namespace zorbel::crypto {

// The holder's RFC: the subject's x500UniqueIdentifier up to " / " (a
// legal person's certificate adds its legal representative's RFC after it),
// without blanks. Empty when the certificate carries none. Raises EOpenSSL
// "No certificate loaded." on an empty object.
std::string RfcTitular(const TX509Certificate& cert);

// Who issued it, as a person reads it: the issuer's common name, else its
// organisation; empty when the issuer carries neither. Raises EOpenSSL "No
// certificate loaded." on an empty object.
std::string NombreDelEmisor(const TX509Certificate& cert);

// True when the certificate names itself as its issuer (self-signed).
// Raises EOpenSSL "No certificate loaded." on an empty object.
bool Autoexpedido(const TX509Certificate& cert);

// True when one of the SAT's certification authorities issued it: the
// issuer's organisation is the SAT's ("SERVICIO DE ADMINISTRACION
// TRIBUTARIA", as the SAT's production and test authorities write it, case
// and accents aside) and the certificate is not its own issuer (a
// self-signed one names whatever it likes). Raises EOpenSSL "No certificate
// loaded." on an empty object.
bool ExpedidoPorSat(const TX509Certificate& cert);

}  // namespace zorbel::crypto
