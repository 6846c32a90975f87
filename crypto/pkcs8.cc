#include "crypto/pkcs8.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/proverr.h>
#include <openssl/x509.h>

#include <climits>
#include <system_error>
#include <vector>

#include "crypto/biblioteca.h"
#include "crypto/excepciones.h"
#include "util/texto.h"
#include "util/strings.h"

namespace zorbel::crypto {

namespace {

constexpr const char* kErrorLectura = "Error al leer llave privada. Error reportado: ";

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

BioPtr OpenForReading(const std::filesystem::path& path) {
  BioPtr bio(BIO_new(BIO_s_file()));
  if (bio && BIO_read_filename(bio.get(), path.c_str()) <= 0) bio.reset();
  return bio;
}

// The password as the library takes it: its bytes and their count.
const char* PasswordBytes(std::string_view password) {
  return password.empty() ? "" : password.data();
}

int PasswordLength(std::string_view password) {
  return password.size() > INT_MAX ? INT_MAX : static_cast<int>(password.size());
}

enum class DecryptFailure { wrong_password, unknown_algorithm, other };

std::string ErrorText(unsigned long code) {
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Why PKCS8_decrypt failed, from the errors it queued (oldest first).
// OpenSSL 3 words these failures differently from 1.0 ("unsupported" where
// 1.0 said "unknown pbe algorithm"), so the reason codes decide; the 1.0
// texts are still recognised.
DecryptFailure ClassifyDecryptFailure(const std::vector<unsigned long>& codes) {
  bool unknown = false;
  for (unsigned long code : codes) {
    const int lib = ERR_GET_LIB(code);
    const int reason = ERR_GET_REASON(code);
    const std::string text = ErrorText(code);
    // A wrong password: the cipher's last block does not unpad, or (about
    // one time in 256) it does and the clear text is not a key.
    if ((lib == ERR_LIB_PROV && reason == PROV_R_BAD_DECRYPT) ||
        (lib == ERR_LIB_EVP && reason == EVP_R_BAD_DECRYPT) ||
        (lib == ERR_LIB_PKCS12 && reason == PKCS12_R_PKCS12_CIPHERFINAL_ERROR) ||
        (lib == ERR_LIB_PKCS12 && reason == PKCS12_R_DECODE_ERROR) ||
        text.find("cipherfinal error") != std::string::npos ||
        text.find("bad decrypt") != std::string::npos) {
      return DecryptFailure::wrong_password;
    }
    if (reason == ERR_R_UNSUPPORTED ||
        (lib == ERR_LIB_EVP &&
         (reason == EVP_R_UNKNOWN_PBE_ALGORITHM || reason == EVP_R_UNSUPPORTED_CIPHER ||
          reason == EVP_R_UNSUPPORTED_ALGORITHM || reason == EVP_R_UNKNOWN_CIPHER ||
          reason == EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION ||
          reason == EVP_R_UNSUPPORTED_PRF || reason == EVP_R_UNKNOWN_DIGEST)) ||
        text.find("unknown pbe algorithm") != std::string::npos) {
      unknown = true;
    }
  }
  return unknown ? DecryptFailure::unknown_algorithm : DecryptFailure::other;
}

}  // namespace

TPKCS8::TPKCS8() { InitCryptoLibrary(); }

bool TPKCS8::OpenKey(const std::filesystem::path& path, std::string_view password) {
  if (!Exists(path)) return false;
  BioPtr bio = OpenForReading(path);
  X509SigPtr encrypted(bio ? d2i_PKCS8_bio(bio.get(), nullptr) : nullptr);
  bool opened = false;
  if (encrypted) {
    Pkcs8InfoPtr info(
        PKCS8_decrypt(encrypted.get(), PasswordBytes(password), PasswordLength(password)));
    if (info) {
      EvpPkeyPtr key(EVP_PKCS82PKEY(info.get()));
      if (key) {
        key_ = std::move(key);
        opened = true;
      }
    }
  }
  ERR_clear_error();
  return opened;
}

std::string TPKCS8::PrivateKeyBase64() const {
  if (!key_) throw ELlaveLecturaException("No hay llave privada abierta");
  // The type-specific DER form: PKCS#1 RSAPrivateKey for an RSA key.
  unsigned char* der = nullptr;
  const int length = i2d_PrivateKey(key_.get(), &der);
  if (length <= 0) {
    throw ELlaveLecturaException(std::string(kErrorLectura) + LastErrorText());
  }
  std::string text =
      util::EncodeBase64(std::string_view(reinterpret_cast<const char*>(der), static_cast<size_t>(length)));
  OPENSSL_clear_free(der, static_cast<size_t>(length));
  return text;
}

TOpenSSL::TOpenSSL() { InitCryptoLibrary(); }

std::string TOpenSSL::LastErrorText() { return crypto::LastErrorText(); }

Pkcs8InfoPtr TOpenSSL::DecryptKeyFile(const std::filesystem::path& path,
                                      std::string_view password) {
  // Errors queued by earlier operations would otherwise be reported here.
  ERR_clear_error();
  BioPtr bio(BIO_new(BIO_s_file()));
  if (!Exists(path)) throw ENoExisteArchivoException("El archivo de llave privada no existe.");
  if (util::ToUpperAscii(path.string()).find(".PEM") != std::string::npos) {
    throw ELlaveFormatoIncorrectoException(
        "La llave privada debe de ser el archivo binario (.key, .cer) y no el formato base64 .pem");
  }
  if (!bio || BIO_read_filename(bio.get(), path.c_str()) <= 0) {
    throw ELlaveLecturaException(kErrorLectura + LastErrorText());
  }
  if (util::Trim(password).empty()) {
    throw ELlavePrivadaClaveIncorrectaException("La clave de la llave privada esta vacia");
  }
  X509SigPtr encrypted(d2i_PKCS8_bio(bio.get(), nullptr));
  if (!encrypted) throw ELlaveLecturaException(kErrorLectura + LastErrorText());

  Pkcs8InfoPtr info(
      PKCS8_decrypt(encrypted.get(), PasswordBytes(password), PasswordLength(password)));
  if (info) {
    ERR_clear_error();
    return info;
  }
  std::vector<unsigned long> codes;
  while (const unsigned long code = ERR_get_error()) codes.push_back(code);
  switch (ClassifyDecryptFailure(codes)) {
    case DecryptFailure::wrong_password:
      throw ELlavePrivadaClaveIncorrectaException("La clave de la llave privada fue incorrecta");
    case DecryptFailure::unknown_algorithm:
      throw ELlavePareceSerFiel("Al parecer la llave privada pertenece a la FIEL");
    case DecryptFailure::other:
      break;
  }
  // The error after the first one, as the system has always reported it;
  // with a single error, that one rather than an empty "error 0".
  const unsigned long detail = codes.size() > 1 ? codes[1] : codes.empty() ? 0 : codes[0];
  throw ELlaveLecturaException(
      "Error desconocido al desencriptar llave privada. Error reportado: " + ErrorText(detail));
}

EvpPkeyPtr TOpenSSL::LoadPrivateKey(const std::filesystem::path& path,
                                    std::string_view password) {
  Pkcs8InfoPtr info = DecryptKeyFile(path, password);
  EvpPkeyPtr key(EVP_PKCS82PKEY(info.get()));
  if (!key) {
    std::string detail = LastErrorText();
    ERR_clear_error();
    throw ELlaveLecturaException(kErrorLectura + detail);
  }
  return key;
}

std::unique_ptr<TX509Certificate> TOpenSSL::LoadCertificate(const std::filesystem::path& path) {
  auto cert = std::make_unique<TX509Certificate>();
  try {
    cert->LoadFromFile(path, kEncodingDer);
  } catch (const Exception& e) {
    if (std::string_view(e.what()).find("Unable to read certificate") != std::string_view::npos) {
      throw ECertificadoFallaLecturaException("No fue posible leer certificado");
    }
    return nullptr;
  }
  return cert;
}

bool KeyMatchesCertificate(const TX509Certificate& cert, const EVP_PKEY& key) {
  const bool match = cert.Handle() != nullptr && X509_check_private_key(cert.Handle(), &key) == 1;
  ERR_clear_error();
  return match;
}

}  // namespace zorbel::crypto
