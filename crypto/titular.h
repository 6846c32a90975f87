#pragma once
// Whose certificate it is: the RFC the SAT writes in the subject.

#include <string>

#include "crypto/x509_certificate.h"

namespace zorbel::crypto {

// The holder's RFC: the subject's x500UniqueIdentifier up to " / " (a
// legal person's certificate adds its legal representative's RFC after it),
// without blanks. Empty when the certificate carries none. Raises EOpenSSL
// "No certificate loaded." on an empty object.
std::string RfcTitular(const TX509Certificate& cert);

}  // namespace zorbel::crypto
