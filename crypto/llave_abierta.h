#pragma once
// The issuer's private key once opened: an opaque owner of the crypto
// library's key. It signs and it tells whether it belongs to a certificate;
// nothing reads its bytes or its text back out. The library releases the key
// with its own free function, which clears the private numbers before their
// memory is returned. Move-only; a default-made or moved-from object holds no
// key.
//
// This header names nothing of the crypto library, so the run's state can
// hold an opened key without seeing the library.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct evp_pkey_st;  // the library's key, never reached from outside this folder

namespace zorbel::crypto {

class TX509Certificate;

class LlaveAbierta {
 public:
  LlaveAbierta() = default;  // holds no key
  LlaveAbierta(LlaveAbierta&&) noexcept = default;
  LlaveAbierta& operator=(LlaveAbierta&&) noexcept = default;
  LlaveAbierta(const LlaveAbierta&) = delete;
  LlaveAbierta& operator=(const LlaveAbierta&) = delete;
  ~LlaveAbierta() = default;

  // Decrypts the encrypted PKCS#8 key file (DER or PEM) with `password`,
  // once. Raises what TOpenSSL::LoadPrivateKey raises (crypto/pkcs8.h), each
  // with its user-facing message: missing file, unreadable file, blank
  // or wrong password, too costly a derivation, FIEL-like encryption.
  static LlaveAbierta Abrir(const std::filesystem::path& path, std::string_view password);

  // True when a key is held.
  bool Abierta() const { return key_ != nullptr; }
  explicit operator bool() const { return Abierta(); }

  // True for an RSA key; false when no key is held.
  bool EsRsa() const;
  // The key's size in bits (the modulus for RSA); 0 when no key is held.
  int Bits() const;
  // True when the key is the private half of the certificate's public key;
  // false when no key is held.
  bool CorrespondeA(const TX509Certificate& certificado) const;

  // RSA PKCS#1 v1.5 signature over the SHA-256 digest of `bytes`, as
  // standard Base64 on one line (344 characters for a 2048-bit key). Raises
  // crypto::Exception when no key is held ("No hay llave privada abierta"),
  // the key is not RSA, or the library cannot sign.
  std::string FirmarSha256(std::string_view bytes) const;

 private:
  // The enveloped XML signature hands the key to its library (firma_xml.cc).
  friend std::string FirmarXmlEnvolvente(std::string_view xml, const LlaveAbierta& llave,
                                         const TX509Certificate& certificado);

  struct Liberar {
    void operator()(evp_pkey_st* key) const;
  };
  explicit LlaveAbierta(evp_pkey_st* key) : key_(key) {}

  std::unique_ptr<evp_pkey_st, Liberar> key_;
};

}  // namespace zorbel::crypto
