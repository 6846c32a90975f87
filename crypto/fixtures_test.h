#pragma once
// Certificates and keys made with the openssl command line for the tests of
// this folder, once per test run, in a temporary folder removed at exit.

#include <filesystem>
#include <optional>
#include <string>

namespace zorbel::crypto::testing {

struct Fixtures {
  std::filesystem::path dir;
  // The RSA key (clear PEM) behind every certificate below, and another one.
  std::filesystem::path key_pem, other_key_pem;
  // CSD-like: serial = ASCII of "30001000000500003416", key usage
  // digitalSignature + nonRepudiation, no extended key usage, 10000 days (so
  // notAfter is a GeneralizedTime).
  std::filesystem::path csd_der, csd_pem, csd_p12;
  // FIEL-like: key usage 0xD8, email protection + TLS client authentication.
  std::filesystem::path fiel_der;
  // Key usage 0xC0 with TLS client authentication: one point each.
  std::filesystem::path mixed_der;
  // Serial "123"; serial "12\0" "34"; serial of 22 ASCII digits.
  std::filesystem::path short_serial_der, zero_serial_der, long_serial_der;
  // Encrypted PKCS#8 DER keys of key_pem with password "12345678a".
  std::filesystem::path key_des3, key_aes;
  // The same key under PBE-SHA1-RC2-40 (needs the legacy provider to read);
  // empty when this machine's openssl cannot make it.
  std::optional<std::filesystem::path> key_legacy;
  // key_pem under "clave " (trailing blank).
  std::filesystem::path key_blank_password;
  // The first 100 bytes of key_des3; key_pem encrypted as key_des3 but in
  // PEM form, named "llave.key.PEM".
  std::filesystem::path key_truncated, key_named_pem;
  // other_key_pem encrypted with "12345678a".
  std::filesystem::path other_key_des3;
};

// Made on first use; the test aborts when openssl fails.
const Fixtures& GetFixtures();

// Runs a shell command; its standard output, or nothing when it exits with
// a status other than 0.
std::optional<std::string> RunCommand(const std::string& command);

// A path quoted for the shell.
std::string Quote(const std::filesystem::path& p);

// The real SAT test material folder (…/sat/csd), or nothing when absent.
std::optional<std::filesystem::path> SatCsdFolder();

}  // namespace zorbel::crypto::testing
