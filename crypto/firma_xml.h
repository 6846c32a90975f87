#pragma once
// The enveloped XML signature of a request to the SAT (a cancellation): the
// document signed with the CSD as XML-DSig, C14N 1.0 inclusive, RSA-SHA1,
// one Reference to the whole document (URI "") with the enveloped-signature
// transform, and a KeyInfo carrying the certificate (issuer and serial, and
// the DER certificate as Base64). The signing and its check go through
// xmlsec1 over OpenSSL (only here): it canonicalises the document the way
// the SAT checks it, which we never write by hand.

#include <string>
#include <string_view>

#include "crypto/llave_abierta.h"
#include "crypto/x509_certificate.h"

namespace zorbel::crypto {

// `xml` with a Signature element appended as the last child of its root, no
// white space added anywhere; the document serialised as UTF-8 with its XML
// declaration. Raises crypto::Exception with a Spanish sentence when the
// text is not XML, no key is held, the key is not the certificate's or the
// library cannot sign.
std::string FirmarXmlEnvolvente(std::string_view xml, const LlaveAbierta& llave,
                                const TX509Certificate& certificado);

struct FirmaXmlRevisada {
  bool valida = false;
  // The certificate that signed (Base64 of its DER) when `valida`.
  std::string certificado_base64;
  // Why it does not verify, in Spanish, when not `valida`.
  std::string error;
};

// Checks the signature of a document signed as above: exactly one
// Signature, the last child of the root, with one Reference to the whole
// document through the enveloped-signature transform, verified with the
// certificate its KeyInfo carries (the certificate's chain is not checked
// here: the caller compares its holder with who the document says signs).
// Raises nothing.
FirmaXmlRevisada RevisarFirmaXmlEnvolvente(std::string_view xml) noexcept;

}  // namespace zorbel::crypto
