/*
 * Loads one X.509 certificate into an OpenSSL handle, from a file or from Base64 text. It reads
 * back the serial text, validity times, DER and Base64 content, key usage bits and kind. Loading
 * parses into a local handle and moves it into cert_ only on success, so a failed load keeps the
 * earlier certificate. Every query goes through Held, which raises on an empty object.
 * Asn1TimeToDateTime turns the validity times into calendar values. ClassifyCertificate votes on
 * key usage bits and extended usage names to call a certificate FIEL, CSD or unknown.
 */
#include "crypto/x509_certificate.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <system_error>

#include "crypto/biblioteca.h"
#include "crypto/excepciones.h"
#include "util/ruta.h"
#include "util/texto.h"

namespace zorbel::crypto {

namespace {

constexpr std::string_view kPemBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kPemEnd = "-----END CERTIFICATE-----";

// A two-digit field of an ASN.1 time.
int Pair(std::string_view text, size_t at) {
  // The bounds check comes first, so a text cut short inside a field raises the same invalid-char
  // error as a non-digit.
  if (at + 2 > text.size()) throw EOpenSSL("Invalid ASN1 date format (invalid char).");
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') {
    throw EOpenSSL("Invalid ASN1 date format (invalid char).");
  }
  return (a - '0') * 10 + (b - '0');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

util::DateTime FromTime(const ASN1_TIME* t) {
  if (t == nullptr) throw EOpenSSL("Invalid ASN1 date format.");
  const auto* data = ASN1_STRING_get0_data(t);
  const int length = ASN1_STRING_length(t);
  // A non-positive length is read as an empty text, which Asn1TimeToDateTime then refuses as too
  // short.
  return Asn1TimeToDateTime(ASN1_STRING_type(t),
                            std::string_view(reinterpret_cast<const char*>(data),
                                             length > 0 ? static_cast<size_t>(length) : 0));
}

}  // namespace

void TX509Certificate::LoadFromFile(const std::filesystem::path& path,
                                    TCertificateEncoding encoding) {
  // Rejected before the file is looked at. Selector 4 passes this check but matches no reader
  // below, so it ends in the unreadable-certificate error.
  if (encoding == 3 || encoding > 5) throw EOpenSSL("Bad certificate encoding.");
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    throw EOpenSSL("No existe el archivo del certificado " + util::Utf8DeRuta(path) + ".");
  }
  BioPtr bio(BIO_new(BIO_s_file()));
  if (!bio) throw EOpenSSL("Error creating BIO.");
  // OpenSSL takes the name in UTF-8 (and opens it by its UTF-16 name on
  // Windows). A file that exists but cannot be opened (no permission, held
  // by another program, a folder on Windows) is said so: the reads below on
  // a file never opened would reach the C library with no file at all.
  const std::string nombre = util::Utf8DeRuta(path);
  if (BIO_read_filename(bio.get(), nombre.c_str()) <= 0) {
    ERR_clear_error();
    throw ECertificadoIlegible("No se pudo abrir el archivo del certificado " + nombre +
                               " (revise que se pueda leer y que ningún programa lo tenga "
                               "abierto).");
  }

  X509Ptr cert;
  // In auto mode each reader runs only if the previous one produced nothing. The BIO is rewound
  // after each failure so the next reader starts at the first byte; an explicit selector runs its
  // single reader only.
  if (encoding == kEncodingAny || encoding == kEncodingDer) {
    cert.reset(d2i_X509_bio(bio.get(), nullptr));
    if (!cert && encoding == kEncodingAny) (void)BIO_reset(bio.get());
  }
  if ((!cert && encoding == kEncodingAny) || encoding == kEncodingPem) {
    cert.reset(PEM_read_bio_X509_AUX(bio.get(), nullptr, SinClavePem, nullptr));
    if (!cert && encoding == kEncodingAny) (void)BIO_reset(bio.get());
  }
  if ((!cert && encoding == kEncodingAny) || encoding == kEncodingPkcs12) {
    PKCS12Ptr bundle(d2i_PKCS12_bio(bio.get(), nullptr));
    if (bundle) {
      EVP_PKEY* key = nullptr;
      X509* found = nullptr;
      STACK_OF(X509)* chain = nullptr;
      if (PKCS12_parse(bundle.get(), nullptr, &key, &found, &chain) == 1) {
        cert.reset(found);
      } else {
        // On a failed parse, any certificate the call still returned is released here.
        X509_free(found);
      }
      // Only the certificate is kept; the bundle's key and chain go at once.
      EVP_PKEY_free(key);
      sk_X509_pop_free(chain, X509_free);
    }
  }
  // The failed attempts leave entries in the library's error queue that
  // belong to no later operation.
  ERR_clear_error();
  if (!cert) {
    throw ECertificadoIlegible("El archivo " + util::Utf8DeRuta(path) +
                               " no es un certificado legible (X.509 en DER o PEM).");
  }
  // Replacing cert_ releases the earlier certificate only now, after the new one has parsed.
  cert_ = std::move(cert);
}

void TX509Certificate::LoadFromBase64(std::string_view text) {
  std::string body;
  body.reserve(text.size());
  for (char c : text) {
    // Line breaks are dropped and the body is rewrapped at 64 characters between the PEM markers,
    // so Base64 parses whether it is on one line or broken anywhere. For example, 130 characters
    // give lines of 64, 64 and 2.
    if (c != '\n' && c != '\r') body += c;
  }
  std::string pem;
  pem.reserve(body.size() + body.size() / 32 + 80);
  pem.append(kPemBegin).append("\r\n");
  for (size_t at = 0; at < body.size(); at += 64) {
    pem.append(body, at, 64).append("\r\n");
  }
  pem.append(kPemEnd).append("\r\n");

  X509Ptr cert;
  // BIO_new_mem_buf takes an int length, so a text larger than INT_MAX is treated as not a
  // certificate.
  if (pem.size() <= INT_MAX) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (bio) cert.reset(PEM_read_bio_X509_AUX(bio.get(), nullptr, SinClavePem, nullptr));
  }
  ERR_clear_error();
  if (!cert) throw EOpenSSL("Bad Base64 certificate encoding.");
  cert_ = std::move(cert);
}

const X509& TX509Certificate::Held() const {
  if (!cert_) throw EOpenSSL("No certificate loaded.");
  return *cert_;
}

std::string TX509Certificate::SerialNumberText() const {
  const ASN1_INTEGER* serial = X509_get0_serialNumber(&Held());
  const unsigned char* data = ASN1_STRING_get0_data(serial);
  const int length = ASN1_STRING_length(serial);
  std::string text;
  // Reads at most 20 octets and stops at the first zero octet, so a serial stored as ASCII digits
  // comes back as those digits.
  for (int i = 0; i < length && i < 20 && data[i] != 0; ++i) {
    text += static_cast<char>(data[i]);
  }
  return text;
}

util::DateTime TX509Certificate::ValidFrom() const {
  return FromTime(X509_get0_notBefore(&Held()));
}

util::DateTime TX509Certificate::ValidTo() const {
  return FromTime(X509_get0_notAfter(&Held()));
}

namespace {

// The instant of an ASN.1 time as seconds since 1970 UTC.
int64_t SegundosUtc(const ASN1_TIME* t) {
  std::tm tm{};
  // ASN1_TIME_to_tm reads both UTCTime and GeneralizedTime. This path does not use
  // Asn1TimeToDateTime and adds no hour.
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) throw EOpenSSL("Invalid ASN1 date format.");
  using namespace std::chrono;
  const sys_days dia{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                     day{static_cast<unsigned>(tm.tm_mday)}};
  // Days since 1970 times 86400, plus the time of day. One day after the epoch at 01:00:00 gives
  // 86400 + 3600 = 90000.
  return dia.time_since_epoch().count() * 86400LL + tm.tm_hour * 3600LL + tm.tm_min * 60LL +
         tm.tm_sec;
}

}  // namespace

int64_t TX509Certificate::ValidFromUtc() const {
  return SegundosUtc(X509_get0_notBefore(&Held()));
}

int64_t TX509Certificate::ValidToUtc() const {
  return SegundosUtc(X509_get0_notAfter(&Held()));
}

std::string TX509Certificate::ContentBase64() const {
  return util::EncodeBase64(ContentDer());
}

std::string TX509Certificate::ContentDer() const {
  unsigned char* der = nullptr;
  // i2d_X509 allocates the buffer because der starts null; it is freed after the copy.
  const int length = i2d_X509(&Held(), &der);
  if (length <= 0) {
    ERR_clear_error();
    throw EOpenSSL("Unable to write certificate.");
  }
  std::string out(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
  OPENSSL_free(der);
  return out;
}

int TX509Certificate::KeyUsageByte() const {
  BitStringPtr usage(
      static_cast<ASN1_BIT_STRING*>(X509_get_ext_d2i(&Held(), NID_key_usage, nullptr, nullptr)));
  // Any error entries left by the lookup are cleared. A null result reads as no extension and
  // gives 0.
  ERR_clear_error();
  if (!usage) return 0;
  int byte = 0;
  for (int bit = 0; bit < 8; ++bit) {
    // Bit 0 of the ASN.1 bit string becomes the high bit of the byte: bits 0 and 1 set give 0x80 |
    // 0x40 = 0xC0.
    if (ASN1_BIT_STRING_get_bit(usage.get(), bit)) byte |= 0x80 >> bit;
  }
  return byte;
}

bool TX509Certificate::IsCa() const {
  // The flags are computed from the extensions on first use.
  const bool ca = (X509_get_extension_flags(const_cast<X509*>(&Held())) & EXFLAG_CA) != 0;
  ERR_clear_error();
  return ca;
}

std::string TX509Certificate::ExtendedKeyUsageText() const {
  ExtKeyUsagePtr usage(static_cast<EXTENDED_KEY_USAGE*>(
      X509_get_ext_d2i(&Held(), NID_ext_key_usage, nullptr, nullptr)));
  ERR_clear_error();
  std::string text;
  if (!usage) return text;
  for (int i = 0; i < sk_ASN1_OBJECT_num(usage.get()); ++i) {
    char name[128];
    const int n = i2t_ASN1_OBJECT(name, sizeof name, sk_ASN1_OBJECT_value(usage.get(), i));
    // The append is capped at 127 characters, the most the buffer holds before its terminator. A
    // comma follows every purpose, even one whose name did not print.
    if (n > 0) text.append(name, std::min<size_t>(static_cast<size_t>(n), sizeof name - 1));
    text += ',';
  }
  return text;
}

util::DateTime Asn1TimeToDateTime(int type, std::string_view text) {
  if (type != V_ASN1_UTCTIME && type != V_ASN1_GENERALIZEDTIME) {
    throw EOpenSSL("Invalid ASN1 date format.");
  }
  util::DateTime t;
  size_t at = 0;
  if (type == V_ASN1_UTCTIME) {
    if (text.size() < 10) throw EOpenSSL("Invalid ASN1 UTC date format (too short).");
    t.year = Pair(text, 0) + 1900;
    // Two-digit years below 50 belong to the 2000s: 49 reads as 2049, 50 as 1950.
    if (t.year < 1950) t.year += 100;
    at = 2;
  } else {
    if (text.size() < 12) throw EOpenSSL("Invalid ASN1 generic date format (too short).");
    t.year = Pair(text, 0) * 100 + Pair(text, 2);
    at = 4;
  }
  t.month = Pair(text, at);
  t.day = Pair(text, at + 2);
  t.hour = Pair(text, at + 4);
  t.minute = Pair(text, at + 6);
  at += 8;
  // Seconds are optional. When the two characters after the minutes are not both digits, as with a
  // "Z" right after the minutes, the second is 0.
  t.second =
      (at + 1 < text.size() && IsDigit(text[at]) && IsDigit(text[at + 1])) ? Pair(text, at) : 0;

  using namespace std::chrono;
  const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)},
                            day{static_cast<unsigned>(t.day)}};
  // date.ok() rejects days that do not exist, such as day 31 of month 4, and months such as 13.
  if (!date.ok() || t.hour > 23 || t.minute > 59 || t.second > 59) {
    throw EOpenSSL("Invalid ASN1 date format.");
  }
  if (text.back() == 'Z') {
    // One hour exactly, whatever the machine's zone: the value the system
    // has always shown.
    const sys_seconds later =
        sys_days(date) + hours(t.hour + 1) + minutes(t.minute) + seconds(t.second);
    const auto midnight = floor<days>(later);
    const year_month_day d{midnight};
    const hh_mm_ss<seconds> clock{later - midnight};
    t.year = static_cast<int>(d.year());
    t.month = static_cast<int>(static_cast<unsigned>(d.month()));
    t.day = static_cast<int>(static_cast<unsigned>(d.day()));
    t.hour = static_cast<int>(clock.hours().count());
    t.minute = static_cast<int>(clock.minutes().count());
    t.second = static_cast<int>(clock.seconds().count());
  }
  return t;
}

int ClassifyCertificate(const TX509Certificate& cert) noexcept {
  try {
    const int usage = cert.KeyUsageByte();
    const std::string extended = cert.ExtendedKeyUsageText();
    int fiel = 0, csd = 0;
    // Each signal is one vote. Either of the two usage bytes and a client-authentication purpose
    // count for FIEL; the 0xC0 byte and a missing extended usage count for CSD.
    if (usage == 0xE8 || usage == 0xD8) ++fiel;
    if (extended.find("TLS Web Client Authentication") != std::string::npos) ++fiel;
    if (usage == 0xC0) ++csd;
    if (extended.empty()) ++csd;
    // A tie, including no votes at all, is unknown. A certificate with neither extension gets one
    // CSD vote from its empty extended usage and is classed CSD.
    if (fiel > csd) return kCertificadoFiel;
    if (csd > fiel) return kCertificadoCsd;
    return kCertificadoDesconocido;
  } catch (...) {
    // The catch turns the error Held raises on an empty object into unknown, keeping the function
    // noexcept.
    return kCertificadoDesconocido;
  }
}

int ClassifyCertificate(std::string_view base64) noexcept {
  try {
    TX509Certificate cert;
    cert.LoadFromBase64(base64);
    return ClassifyCertificate(cert);
  } catch (...) {
    return kCertificadoDesconocido;
  }
}

std::string_view CertificateKindText(int kind) {
  switch (kind) {
    case kCertificadoFiel:
      return "Certificado FIEL";
    case kCertificadoCsd:
      return "Certificado de Sello Digital";
    default:
      // Any other number, not only 0, gets the unknown text.
      return "Certificado Desconocido o de Pruebas";
  }
}

}  // namespace zorbel::crypto
