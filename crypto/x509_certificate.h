#pragma once
// The issuer's certificate (the .cer of the CSD): what a CFDI takes from it
// (the number for NoCertificado, the certificate as Base64 for Certificado),
// its validity and its kind (seal certificate, FIEL or unknown).

#include <openssl/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "crypto/openssl_ptr.h"
#include "util/clock.h"

namespace zorbel::crypto {

// How LoadFromFile reads the file.
using TCertificateEncoding = std::uint8_t;
inline constexpr TCertificateEncoding kEncodingAny = 0;  // DER, then PEM, then PKCS#12
inline constexpr TCertificateEncoding kEncodingPem = 1;
inline constexpr TCertificateEncoding kEncodingDer = 2;
inline constexpr TCertificateEncoding kEncodingNone = 4;    // accepted; nothing is tried
inline constexpr TCertificateEncoding kEncodingPkcs12 = 5;  // bundle without password

// Kinds returned by ClassifyCertificate.
inline constexpr int kCertificadoDesconocido = 0;  // unknown or test
inline constexpr int kCertificadoFiel = 1;
inline constexpr int kCertificadoCsd = 2;

// Holds at most one parsed certificate. Every failure raises EOpenSSL with
// its message. Queries on an object that holds no certificate raise
// EOpenSSL "No certificate loaded.".
class TX509Certificate {
 public:
  TX509Certificate() = default;
  TX509Certificate(const TX509Certificate&) = delete;
  TX509Certificate& operator=(const TX509Certificate&) = delete;

  // Reads the certificate from `path`; on success it replaces (and releases)
  // the one held before, on failure that one stays. Selector 3 or above 5: "Bad certificate
  // encoding." (the file is not touched); no file: "No existe el archivo del certificado " +
  // path + "."; nothing parsed: ECertificadoIlegible "El archivo " + path + " no es un
  // certificado legible (X.509 en DER o PEM).".
  void LoadFromFile(const std::filesystem::path& path,
                    TCertificateEncoding encoding = kEncodingAny);
  // Reads a DER certificate given as Base64 (line breaks allowed).
  // Not a certificate: "Bad Base64 certificate encoding.".
  void LoadFromBase64(std::string_view text);

  // The certificate number: the serial's octets read as characters, at most
  // 20, ending at a zero octet.
  std::string SerialNumberText() const;
  // notBefore / notAfter as calendar values (see Asn1TimeToDateTime).
  util::DateTime ValidFrom() const;
  util::DateTime ValidTo() const;
  // notBefore / notAfter as instants: seconds since 1970-01-01 UTC. Raises
  // EOpenSSL "Invalid ASN1 date format." for a time that does not read.
  int64_t ValidFromUtc() const;
  int64_t ValidToUtc() const;
  // The DER certificate as Base64 on one line: the value of Certificado.
  std::string ContentBase64() const;
  // The DER certificate's bytes (the .cer file of a CSD).
  std::string ContentDer() const;
  // The first eight bits of the key usage, digitalSignature worth 0x80; 0
  // without the extension.
  int KeyUsageByte() const;
  // True when the basic constraints make it a certification authority.
  bool IsCa() const;
  // Each extended key usage purpose by its long name followed by ","; empty
  // without the extension.
  std::string ExtendedKeyUsageText() const;

  const X509* Handle() const { return cert_.get(); }

 private:
  const X509& Held() const;
  X509Ptr cert_;
};

// ASN.1 time (type 23 UTCTime or 24 GeneralizedTime, and its text) to a
// calendar value. A final "Z" adds one hour exactly. Raises EOpenSSL with
// "Invalid ASN1 date format." (other type, or a date that does not exist),
// "Invalid ASN1 date format (invalid char).", "Invalid ASN1 UTC date format
// (too short)." or "Invalid ASN1 generic date format (too short).".
util::DateTime Asn1TimeToDateTime(int type, std::string_view text);

// 2 (CSD), 1 (FIEL) or 0 (unknown or test) for a certificate given as
// Base64. Never raises: anything unreadable is 0.
int ClassifyCertificate(std::string_view base64) noexcept;
// The same for a certificate read before (it is not parsed again); 0 when
// none is held.
int ClassifyCertificate(const TX509Certificate& cert) noexcept;

// "Certificado de Sello Digital", "Certificado FIEL" or "Certificado
// Desconocido o de Pruebas".
std::string_view CertificateKindText(int kind);

}  // namespace zorbel::crypto
