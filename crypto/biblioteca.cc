#include "crypto/biblioteca.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

namespace zorbel::crypto {

void InitCryptoLibrary() {
  // OpenSSL 3 is linked when the program loads and sets itself up on first
  // use; this call only asks for the algorithm tables and the error strings
  // up front, as the 1.0 entry points did. With the library linked, "not
  // loaded" and "entry not defined" cannot happen, so there is no failure to
  // report here. Releasing the tables (EVP_cleanup) is a no-op since 1.1.
  OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS |
                          OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                      nullptr);
}

std::string LastErrorText() {
  char buffer[256];
  ERR_error_string_n(ERR_get_error(), buffer, sizeof buffer);
  return buffer;
}

int SinClavePem(char*, int, int, void*) {
  return -1;
}

void Cleanse(std::string& secret) {
  // The whole capacity: a text that shrank keeps old bytes past its end.
  secret.resize(secret.capacity());
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

SecretText& SecretText::operator=(SecretText&& other) {
  if (this != &other) {
    Cleanse(text_);
    text_ = other.text_;
    Cleanse(other.text_);
  }
  return *this;
}

}  // namespace zorbel::crypto
