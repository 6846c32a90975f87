// Reading certificates: encodings, number, dates, content and kind.
#include "crypto/x509_certificate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/asn1.h>

#include <chrono>

#include "crypto/excepciones.h"
#include "crypto/fixtures_test.h"

namespace zorbel::crypto {
namespace {

using testing::GetFixtures;
using testing::Quote;
using testing::RunCommand;

// Returns the message of the EOpenSSL that LoadFromFile throws, or an empty string when the load
// succeeds. An expected message then fails visibly on an unexpected success, and any other
// exception type escapes and fails the test.
std::string LoadError(const std::filesystem::path& path, TCertificateEncoding encoding) {
  TX509Certificate cert;
  try {
    cert.LoadFromFile(path, encoding);
  } catch (const EOpenSSL& e) {
    return e.what();
  }
  return "";
}

// Each file is tried with selector 0 and with its own selector: 2 for DER, 1 for PEM and 5 for the
// p12 file. Every pair must load and give the same serial text.
TEST(X509CertificateTest, LoadsEachEncodingWithItsSelector) {
  const auto& f = GetFixtures();
  struct Case {
    std::filesystem::path path;
    TCertificateEncoding encoding;
  } cases[] = {{f.csd_der, 0}, {f.csd_der, 2}, {f.csd_pem, 0},
               {f.csd_pem, 1}, {f.csd_p12, 0}, {f.csd_p12, 5}};
  for (const auto& c : cases) {
    TX509Certificate cert;
    // ASSERT stops at the first case that throws. The selector is cast to int so it prints as a
    // number whatever TCertificateEncoding's underlying type is.
    ASSERT_NO_THROW(cert.LoadFromFile(c.path, c.encoding))
        << c.path << " selector " << int(c.encoding);
    EXPECT_EQ(cert.SerialNumberText(), "30001000000500003416") << c.path;
  }
}

// A DER file under 1, 4 or 5, a PEM under 2, and a key file under 0 all fail with one shared "not
// readable" message built for each path by the lambda.
TEST(X509CertificateTest, WrongSelectorOrMissingFileFailsWithItsMessage) {
  const auto& f = GetFixtures();
  auto ilegible = [](const std::filesystem::path& p) {
    return "El archivo " + p.string() + " no es un certificado legible (X.509 en DER o PEM).";
  };
  EXPECT_EQ(LoadError(f.csd_der, 1), ilegible(f.csd_der));
  EXPECT_EQ(LoadError(f.csd_pem, 2), ilegible(f.csd_pem));
  EXPECT_EQ(LoadError(f.csd_der, 5), ilegible(f.csd_der));
  EXPECT_EQ(LoadError(f.csd_der, 4), ilegible(f.csd_der));
  EXPECT_EQ(LoadError(f.key_des3, 0), ilegible(f.key_des3));
  // Selector 3 and those above 5 fail before the file is looked at.
  for (int selector : {3, 6, 255}) {
    // The path does not exist, so getting the encoding message shows the selector is checked
    // before the file.
    EXPECT_EQ(LoadError("/no/such/file.cer", static_cast<TCertificateEncoding>(selector)),
              "Bad certificate encoding.");
  }
  // With an accepted selector, a missing file gets its own message rather than the unreadable one.
  EXPECT_EQ(LoadError("/no/such/file.cer", 0),
            "No existe el archivo del certificado /no/such/file.cer.");
  // A folder: refused naming it (opened and unreadable on Linux, not even
  // opened on Windows), never a read on a file that was not opened.
  const std::string carpeta = LoadError(f.dir, 0);
  // Only the presence of the path is checked, because the surrounding wording differs by platform.
  EXPECT_NE(carpeta.find(f.dir.string()), std::string::npos) << carpeta;
}

// The throwing load leaves the earlier certificate in place: the FIEL's serial ending 3415
// survives the key file, and the next good load replaces it with the CSD's ending 3416.
TEST(X509CertificateTest, FailedLoadKeepsTheCertificateHeldBefore) {
  TX509Certificate cert;
  cert.LoadFromFile(GetFixtures().fiel_der);
  EXPECT_THROW(cert.LoadFromFile(GetFixtures().key_des3), EOpenSSL);
  EXPECT_EQ(cert.SerialNumberText(), "30001000000500003415");
  cert.LoadFromFile(GetFixtures().csd_der);
  EXPECT_EQ(cert.SerialNumberText(), "30001000000500003416");
}

// Following the test name, the text ends at twenty characters or at a zero octet. So the
// long-serial fixture yields the same twenty characters as the CSD, and the zero-serial one only
// "12".
TEST(X509CertificateTest, SerialNumberIsItsAsciiOctetsUpToTwentyAndAZero) {
  const auto& f = GetFixtures();
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {f.csd_der, "30001000000500003416"},
      {f.short_serial_der, "123"},
      {f.zero_serial_der, "12"},
      {f.long_serial_der, "30001000000500003416"},
  };
  for (const auto& [path, expected] : cases) {
    TX509Certificate cert;
    cert.LoadFromFile(path);
    EXPECT_EQ(cert.SerialNumberText(), expected) << path;
  }
}

// The Base64 must be one line with no CR, LF or PEM dashes, and must equal openssl's single-line
// (-A) encoding of the DER file.
TEST(X509CertificateTest, ContentBase64IsTheDerOnOneLineAndLoadsBack) {
  const auto& f = GetFixtures();
  TX509Certificate cert;
  cert.LoadFromFile(f.csd_der);
  const std::string text = cert.ContentBase64();
  EXPECT_EQ(text.find_first_of("\r\n-"), std::string::npos);
  EXPECT_EQ(text, RunCommand("openssl base64 -A -in " + Quote(f.csd_der)).value());

  // Loading the text into a fresh certificate and encoding it again returns the identical string.
  TX509Certificate again;
  again.LoadFromBase64(text);
  EXPECT_EQ(again.ContentBase64(), text);
  // Line breaks of any kind and length are accepted.
  std::string broken;
  // The text is rewrapped into 50-character lines, each ending in CRLF, including the last; substr
  // shortens the final chunk without running past the end.
  for (size_t i = 0; i < text.size(); i += 50) broken += text.substr(i, 50) + "\r\n";
  again.LoadFromBase64(broken);
  EXPECT_EQ(again.SerialNumberText(), "30001000000500003416");
}

// All three inputs, the empty one included, must raise EOpenSSL with the one Base64 message.
// ADD_FAILURE records any input that loads without throwing.
TEST(X509CertificateTest, BadBase64Fails) {
  for (std::string_view text : {"", "not a certificate", "QUJD"}) {
    TX509Certificate cert;
    try {
      cert.LoadFromBase64(text);
      ADD_FAILURE() << text;
    } catch (const EOpenSSL& e) {
      EXPECT_STREQ(e.what(), "Bad Base64 certificate encoding.");
    }
  }
}

// For each fixture the test reads the key usage byte and the extended usage text, where each name
// is followed by a comma and the text is empty when there are none. It also checks the kind from
// both ClassifyCertificate overloads. The mixed fixture shares the CSD's byte but carries an
// extended usage, and it classifies as unknown.
TEST(X509CertificateTest, KeyUsagesAndKind) {
  const auto& f = GetFixtures();
  struct Case {
    std::filesystem::path path;
    int usage;
    std::string extended;
    int kind;
  } cases[] = {
      {f.csd_der, 0xC0, "", kCertificadoCsd},
      {f.fiel_der, 0xD8, "E-mail Protection,TLS Web Client Authentication,", kCertificadoFiel},
      {f.mixed_der, 0xC0, "TLS Web Client Authentication,", kCertificadoDesconocido},
  };
  for (const auto& c : cases) {
    TX509Certificate cert;
    cert.LoadFromFile(c.path);
    EXPECT_EQ(cert.KeyUsageByte(), c.usage) << c.path;
    EXPECT_EQ(cert.ExtendedKeyUsageText(), c.extended) << c.path;
    EXPECT_EQ(ClassifyCertificate(cert.ContentBase64()), c.kind) << c.path;
    EXPECT_EQ(ClassifyCertificate(cert), c.kind) << c.path;
  }
  // Text that is not a certificate, and a certificate never loaded, classify as unknown instead of
  // throwing.
  EXPECT_EQ(ClassifyCertificate("not a certificate"), kCertificadoDesconocido);
  EXPECT_EQ(ClassifyCertificate(TX509Certificate()), kCertificadoDesconocido);
  EXPECT_EQ(CertificateKindText(kCertificadoCsd), "Certificado de Sello Digital");
  EXPECT_EQ(CertificateKindText(kCertificadoFiel), "Certificado FIEL");
  EXPECT_EQ(CertificateKindText(kCertificadoDesconocido), "Certificado Desconocido o de Pruebas");
}

// ValidFrom and ValidTo are compared with openssl's own reading of the same file moved one hour
// later, so the test does not depend on which dates the fixture holds.
TEST(X509CertificateTest, ValidityAddsOneHourToTheZuluTimes) {
  // notAfter lies beyond 2049, so it is a GeneralizedTime; notBefore a UTCTime.
  const auto& f = GetFixtures();
  TX509Certificate cert;
  cert.LoadFromFile(f.csd_der);
  const auto dates =
      RunCommand("openssl x509 -inform DER -noout -dateopt iso_8601 -startdate -enddate -in " +
                 Quote(f.csd_der));
  // Stops before dates is dereferenced when the command fails.
  ASSERT_TRUE(dates);
  // "notBefore=2026-12-12 13:59:00Z\nnotAfter=2054-04-29 13:59:00Z\n"
  auto parse = [](const std::string& line) {
    const auto at = line.find('=') + 1;
    util::DateTime t;
    t.year = std::stoi(line.substr(at, 4));
    t.month = std::stoi(line.substr(at + 5, 2));
    t.day = std::stoi(line.substr(at + 8, 2));
    t.hour = std::stoi(line.substr(at + 11, 2));
    t.minute = std::stoi(line.substr(at + 14, 2));
    t.second = std::stoi(line.substr(at + 17, 2));
    return t;
  };
  // One hour later, across midnight (and month and year) when it must.
  auto plus_hour = [](util::DateTime t) {
    using namespace std::chrono;
    // Adding the hour to a whole time point lets hour 24 roll over, and floor<days> splits the
    // result back into date and time of day. Example: 2049-12-31 23:59:59 → 2050-01-01 00:59:59.
    const sys_seconds s = sys_days{year{t.year} / t.month / t.day} + hours{t.hour + 1} +
                          minutes{t.minute} + seconds{t.second};
    const year_month_day ymd{floor<days>(s)};
    const hh_mm_ss<seconds> hms{s - floor<days>(s)};
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(hms.hours().count());
    t.minute = static_cast<int>(hms.minutes().count());
    t.second = static_cast<int>(hms.seconds().count());
    return t;
  };
  // The text before the first newline is notBefore. The rest is notAfter, whose trailing newline
  // parse never reads because every field has a fixed width.
  const auto newline = dates->find('\n');
  const util::DateTime before = parse(dates->substr(0, newline));
  const util::DateTime after = parse(dates->substr(newline + 1));
  EXPECT_EQ(cert.ValidFrom(), plus_hour(before));
  EXPECT_EQ(cert.ValidTo(), plus_hour(after));
  // A year past 2049 confirms that the end date went through the GeneralizedTime path.
  EXPECT_GT(cert.ValidTo().year, 2049);
}

// Builds a DateTime from year, month, day, hour, minute and second, in that order.
util::DateTime Dt(int y, int mo, int d, int h, int mi, int s) {
  util::DateTime t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
  return t;
}

TEST(Asn1TimeTest, ReadsUtcAndGeneralizedTimes) {
  // Across these cases, a UTCTime year of 49 reads as 2049 and one of 50 as 1950. The hour is
  // added only when the text ends in Z: "2305181143" stays at 11:43, while "2305181143Z" becomes
  // 12:43. Seconds may be absent in either type.
  const struct {
    int type;
    std::string text;
    util::DateTime expected;
  } cases[] = {
      // The added hour crosses the year.
      {V_ASN1_UTCTIME, "491231235959Z", Dt(2050, 1, 1, 0, 59, 59)},
      {V_ASN1_UTCTIME, "500101000000Z", Dt(1950, 1, 1, 1, 0, 0)},
      {V_ASN1_UTCTIME, "230518114351Z", Dt(2023, 5, 18, 12, 43, 51)},
      // Ten characters: no seconds, no Z.
      {V_ASN1_UTCTIME, "2305181143", Dt(2023, 5, 18, 11, 43, 0)},
      {V_ASN1_UTCTIME, "2305181143Z", Dt(2023, 5, 18, 12, 43, 0)},
      {V_ASN1_UTCTIME, "230518114351", Dt(2023, 5, 18, 11, 43, 51)},
      {V_ASN1_GENERALIZEDTIME, "20540429135900Z", Dt(2054, 4, 29, 14, 59, 0)},
      {V_ASN1_GENERALIZEDTIME, "205402282330Z", Dt(2054, 3, 1, 0, 30, 0)},
      {V_ASN1_GENERALIZEDTIME, "20240228233000Z", Dt(2024, 2, 29, 0, 30, 0)},
  };
  // Day rollover follows the calendar. 2054 is not a leap year, so 23:30 on Feb 28 becomes 00:30
  // on Mar 1, while in 2024 it becomes 00:30 on Feb 29.
  for (const auto& c : cases) {
    EXPECT_EQ(Asn1TimeToDateTime(c.type, c.text), c.expected) << c.text;
  }
}

// A type other than UTC or Generalized gets the generic message. Texts that are too short (nine
// characters for UTC, eleven for Generalized) get their own. A letter O or a '-' among the digits
// is an invalid char, and month 13 gets the generic message.
TEST(Asn1TimeTest, RejectsWhatIsNotATime) {
  const struct {
    int type;
    std::string text;
    std::string message;
  } cases[] = {
      {V_ASN1_OCTET_STRING, "230518114351Z", "Invalid ASN1 date format."},
      {V_ASN1_UTCTIME, "230518114", "Invalid ASN1 UTC date format (too short)."},
      {V_ASN1_GENERALIZEDTIME, "20230518114", "Invalid ASN1 generic date format (too short)."},
      {V_ASN1_GENERALIZEDTIME, "2023O5181143Z", "Invalid ASN1 date format (invalid char)."},
      {V_ASN1_UTCTIME, "23O518114351Z", "Invalid ASN1 date format (invalid char)."},
      {V_ASN1_UTCTIME, "2305181-4351Z", "Invalid ASN1 date format (invalid char)."},
      {V_ASN1_UTCTIME, "231318114351Z", "Invalid ASN1 date format."},
  };
  // Each case must throw EOpenSSL with the exact message; returning normally is recorded as a
  // failure.
  for (const auto& c : cases) {
    try {
      Asn1TimeToDateTime(c.type, c.text);
      ADD_FAILURE() << c.text;
    } catch (const EOpenSSL& e) {
      EXPECT_EQ(e.what(), c.message) << c.text;
    }
  }
}

}  // namespace
}  // namespace zorbel::crypto
