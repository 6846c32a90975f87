#pragma once
// A certificate and private key for a demo installation, shaped like a SAT
// seal certificate (CSD): RSA 2048, key usage digitalSignature and
// nonRepudiation only, no extended key usage, the 20-digit certificate
// number written as the ASCII text of the serial number, the company's RFC in
// x500UniqueIdentifier. Self-signed: it is only good for demos and tests.

#include <string>

namespace zorbel::crypto {

struct CertificadoDemo {
  std::string cer;  // the certificate, DER (the .cer file)
  std::string key;  // the private key, PKCS#8 DER enciphered with the password (the .key file)
};

// Generates a fresh key pair and certificate valid from yesterday for
// `dias` days. `numero` must be 20 digits. Raises std::runtime_error with the
// library's message on failure.
CertificadoDemo GenerarCertificadoDemo(const std::string& rfc, const std::string& razon_social,
                                       const std::string& numero, const std::string& clave,
                                       int dias);

}  // namespace zorbel::crypto

namespace zorbel::crypto {

// The demo key's password derived from an installation's secret (its
// stored-password cipher key): the same program folder always gives the same
// password, so a demo certificate made once serves every database of that
// folder. 16 letters and digits.
std::string ClaveDemoDerivada(const std::string& secreto);

}  // namespace zorbel::crypto
