#include "crypto/pkcs8.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/proverr.h>
#include <openssl/x509.h>

#include <climits>
#include <system_error>
#include <vector>

#include "crypto/biblioteca.h"
#include "crypto/excepciones.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::crypto {

namespace {

// The library's own error texts are English codes ("error:00000000:lib(0)")
// that tell a user nothing: each failure says in Spanish what is wrong.
constexpr const char* kNoEsLlave =
    "El archivo no es una llave privada cifrada legible (PKCS#8 en DER o PEM).";

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

BioPtr OpenForReading(const std::filesystem::path& path) {
  BioPtr bio(BIO_new(BIO_s_file()));
  // OpenSSL takes the name in UTF-8 (its UTF-16 form on Windows).
  const std::string nombre = util::Utf8DeRuta(path);
  if (bio && BIO_read_filename(bio.get(), nombre.c_str()) <= 0) bio.reset();
  return bio;
}

// The password as the library takes it: its bytes and their count.
const char* PasswordBytes(std::string_view password) {
  return password.empty() ? "" : password.data();
}

int PasswordLength(std::string_view password) {
  return password.size() > INT_MAX ? INT_MAX : static_cast<int>(password.size());
}

// A read failure with its Spanish text; the library's queued errors
// belong to the same failure and are dropped.
ELlaveLecturaException ReadError(const char* text) {
  ERR_clear_error();
  return ELlaveLecturaException(text);
}

// The encrypted key of the file: DER as the SAT gives it, or PEM
// ("ENCRYPTED PRIVATE KEY").
X509SigPtr ReadEncrypted(BIO& bio) {
  X509SigPtr encrypted(d2i_PKCS8_bio(&bio, nullptr));
  if (!encrypted && BIO_reset(&bio) == 0) {
    encrypted.reset(PEM_read_bio_PKCS8(&bio, nullptr, SinClavePem, nullptr));
  }
  return encrypted;
}

// What deriving the encrypted key's cipher key costs: the iterations of
// PBKDF2 (PBES2) or PBES1, or for scrypt its N·r·p (0 when the parameters
// cannot be read; the library then decides).
struct Derivacion {
  bool scrypt = false;
  long costo = 0;
};

long Entero(const ASN1_INTEGER* n) {
  return n == nullptr ? 0 : ASN1_INTEGER_get(n);
}

// N·r·p, or -1 when it is out of range (negative or overflowing).
long CostoScrypt(const SCRYPT_PARAMS& p) {
  const long n = Entero(p.costParameter), r = Entero(p.blockSize),
             q = Entero(p.parallelizationParameter);
  if (n < 0 || r < 0 || q < 0) return -1;
  long costo = 0;
  if (__builtin_mul_overflow(n, r, &costo) || __builtin_mul_overflow(costo, q, &costo)) return -1;
  return costo;
}

Derivacion LeerDerivacion(const X509_SIG& encrypted) {
  Derivacion d;
  const X509_ALGOR* alg = nullptr;
  X509_SIG_get0(&encrypted, &alg, nullptr);
  if (alg == nullptr) return d;
  const ASN1_OBJECT* oid = nullptr;
  int tipo = 0;
  const void* valor = nullptr;
  X509_ALGOR_get0(&oid, &tipo, &valor, alg);
  if (tipo != V_ASN1_SEQUENCE || valor == nullptr) return d;
  ASN1_TYPE parametro;
  parametro.type = V_ASN1_SEQUENCE;
  parametro.value.sequence = const_cast<ASN1_STRING*>(static_cast<const ASN1_STRING*>(valor));
  if (OBJ_obj2nid(oid) == NID_pbes2) {
    PBE2PARAM* pbe2 =
        static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), &parametro));
    if (pbe2 != nullptr && pbe2->keyfunc != nullptr && pbe2->keyfunc->parameter != nullptr) {
      const int kdf_nid = OBJ_obj2nid(pbe2->keyfunc->algorithm);
      if (kdf_nid == NID_id_pbkdf2) {
        PBKDF2PARAM* kdf = static_cast<PBKDF2PARAM*>(
            ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter));
        if (kdf != nullptr) d.costo = Entero(kdf->iter);
        PBKDF2PARAM_free(kdf);
      } else if (kdf_nid == NID_id_scrypt) {
        d.scrypt = true;
        SCRYPT_PARAMS* sp = static_cast<SCRYPT_PARAMS*>(
            ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(SCRYPT_PARAMS), pbe2->keyfunc->parameter));
        if (sp != nullptr) d.costo = CostoScrypt(*sp);
        SCRYPT_PARAMS_free(sp);
      }
    }
    PBE2PARAM_free(pbe2);
  } else {
    PBEPARAM* pbe =
        static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), &parametro));
    if (pbe != nullptr) d.costo = Entero(pbe->iter);
    PBEPARAM_free(pbe);
  }
  return d;
}

// A key asking for more work than any CSD needs would hold the run for
// minutes (or hours): it is refused before the password is tried.
bool DerivacionExcesiva(const Derivacion& d) {
  return d.costo < 0 || d.costo > (d.scrypt ? kMaxCostoScryptLlave : kMaxIteracionesLlave);
}

bool IteracionesExcesivas(const X509_SIG& encrypted) {
  return DerivacionExcesiva(LeerDerivacion(encrypted));
}

std::string TextoDerivacionExcesiva(const Derivacion& d) {
  if (d.scrypt) {
    return "La llave privada pide un costo de derivación (scrypt N·r·p) de " +
           std::to_string(d.costo) + " para abrirse; se admite hasta " +
           std::to_string(kMaxCostoScryptLlave) + ".";
  }
  return "La llave privada pide " + std::to_string(d.costo) +
         " iteraciones para abrirse; se admiten hasta " + std::to_string(kMaxIteracionesLlave) +
         ".";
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
          reason == EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION || reason == EVP_R_UNSUPPORTED_PRF ||
          reason == EVP_R_UNKNOWN_DIGEST)) ||
        text.find("unknown pbe algorithm") != std::string::npos) {
      unknown = true;
    }
  }
  return unknown ? DecryptFailure::unknown_algorithm : DecryptFailure::other;
}

// Frees a parameter array built from private numbers, wiping their values.
void ClearFreeParams(OSSL_PARAM* params) {
  for (OSSL_PARAM* p = params; p != nullptr && p->key != nullptr; ++p) {
    if (p->data != nullptr) OPENSSL_cleanse(p->data, p->data_size);
  }
  OSSL_PARAM_free(params);
}

// The clear RSA key of a PKCS#8 key information through the RSA key
// manager's parameters. OpenSSL 3.0's generic decoders (behind
// EVP_PKCS82PKEY) cost more than a third of the whole seal; this path gives
// the same key for a two-prime RSAPrivateKey. Nothing when the content is
// anything else (the caller then takes the generic path).
EvpPkeyPtr RsaKeyFromInfo(const PKCS8_PRIV_KEY_INFO& info) {
  const unsigned char* der = nullptr;
  int length = 0;
  const X509_ALGOR* algorithm = nullptr;
  if (PKCS8_pkey_get0(nullptr, &der, &length, &algorithm, &info) != 1 || algorithm == nullptr) {
    return nullptr;
  }
  const ASN1_OBJECT* oid = nullptr;
  X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
  if (OBJ_obj2nid(oid) != NID_rsaEncryption) return nullptr;

  struct Integers {
    STACK_OF(ASN1_TYPE) * items = nullptr;
    ~Integers() {
      // The private numbers are wiped before their memory is released.
      for (int i = 0; i < sk_ASN1_TYPE_num(items); ++i) {
        ASN1_TYPE* t = sk_ASN1_TYPE_value(items, i);
        if (t != nullptr && t->type == V_ASN1_INTEGER && t->value.integer != nullptr) {
          OPENSSL_cleanse(t->value.integer->data, static_cast<size_t>(t->value.integer->length));
        }
      }
      sk_ASN1_TYPE_pop_free(items, ASN1_TYPE_free);
    }
  } parsed;
  const unsigned char* p = der;
  parsed.items = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, length);
  // version 0, n, e, d, p, q, dp, dq, qinv: nothing before, nothing after.
  if (parsed.items == nullptr || p != der + length || sk_ASN1_TYPE_num(parsed.items) != 9) {
    return nullptr;
  }
  for (int i = 0; i < 9; ++i) {
    if (ASN1_TYPE_get(sk_ASN1_TYPE_value(parsed.items, i)) != V_ASN1_INTEGER) return nullptr;
  }
  if (ASN1_INTEGER_get(sk_ASN1_TYPE_value(parsed.items, 0)->value.integer) != 0) return nullptr;

  static const char* const kNames[8] = {
      OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,           OSSL_PKEY_PARAM_RSA_D,
      OSSL_PKEY_PARAM_RSA_FACTOR1,   OSSL_PKEY_PARAM_RSA_FACTOR2,     OSSL_PKEY_PARAM_RSA_EXPONENT1,
      OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1};
  using BnPtr = OpenSslPtr<BIGNUM, BN_clear_free>;
  using BuildPtr = OpenSslPtr<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>;
  using ParamsPtr = OpenSslPtr<OSSL_PARAM, ClearFreeParams>;
  using PkeyCtxPtr = OpenSslPtr<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
  BnPtr numbers[8];
  BuildPtr build(OSSL_PARAM_BLD_new());
  if (!build) return nullptr;
  for (int i = 0; i < 8; ++i) {
    const ASN1_INTEGER* value = sk_ASN1_TYPE_value(parsed.items, i + 1)->value.integer;
    numbers[i].reset(ASN1_INTEGER_to_BN(value, nullptr));
    if (!numbers[i] || BN_is_negative(numbers[i].get()) ||
        OSSL_PARAM_BLD_push_BN(build.get(), kNames[i], numbers[i].get()) != 1) {
      return nullptr;
    }
  }
  ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    return nullptr;
  }
  return EvpPkeyPtr(key);
}

// The usable key of a decrypted key information, or nullptr.
EvpPkeyPtr KeyFromInfo(const PKCS8_PRIV_KEY_INFO& info) {
  EvpPkeyPtr key = RsaKeyFromInfo(info);
  ERR_clear_error();
  if (!key) key.reset(EVP_PKCS82PKEY(&info));
  return key;
}

}  // namespace

TPKCS8::TPKCS8() {
  InitCryptoLibrary();
}

bool TPKCS8::OpenKey(const std::filesystem::path& path, std::string_view password) {
  if (!Exists(path)) return false;
  BioPtr bio = OpenForReading(path);
  X509SigPtr encrypted = bio ? ReadEncrypted(*bio) : nullptr;
  bool opened = false;
  if (encrypted && !IteracionesExcesivas(*encrypted)) {
    Pkcs8InfoPtr info(
        PKCS8_decrypt(encrypted.get(), PasswordBytes(password), PasswordLength(password)));
    if (info) {
      EvpPkeyPtr key = KeyFromInfo(*info);
      if (key) {
        key_ = std::move(key);
        opened = true;
      }
    }
  }
  ERR_clear_error();
  return opened;
}

TOpenSSL::TOpenSSL() {
  InitCryptoLibrary();
}

std::string TOpenSSL::LastErrorText() {
  return crypto::LastErrorText();
}

Pkcs8InfoPtr TOpenSSL::DecryptKeyFile(const std::filesystem::path& path,
                                      std::string_view password) {
  // Errors queued by earlier operations would otherwise be reported here.
  ERR_clear_error();
  BioPtr bio(BIO_new(BIO_s_file()));
  if (!Exists(path)) throw ENoExisteArchivoException("El archivo de llave privada no existe.");
  const std::string nombre = util::Utf8DeRuta(path);
  if (!bio || BIO_read_filename(bio.get(), nombre.c_str()) <= 0) {
    throw ReadError("No se pudo leer el archivo de la llave privada.");
  }
  if (util::Trim(password).empty()) {
    throw ELlavePrivadaClaveIncorrectaException("La clave de la llave privada esta vacia");
  }
  X509SigPtr encrypted = ReadEncrypted(*bio);
  if (!encrypted) throw ReadError(kNoEsLlave);
  if (const Derivacion d = LeerDerivacion(*encrypted); DerivacionExcesiva(d)) {
    throw ELlaveLecturaException(TextoDerivacionExcesiva(d));
  }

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
  throw ELlaveLecturaException(
      "Error desconocido al desencriptar llave privada: su cifrado no es uno que se pueda abrir.");
}

EvpPkeyPtr TOpenSSL::LoadPrivateKey(const std::filesystem::path& path, std::string_view password) {
  Pkcs8InfoPtr info = DecryptKeyFile(path, password);
  EvpPkeyPtr key = KeyFromInfo(*info);
  if (!key) throw ReadError("La llave privada descifrada no es una llave RSA legible.");
  return key;
}

std::unique_ptr<TX509Certificate> TOpenSSL::LoadCertificate(const std::filesystem::path& path) {
  auto cert = std::make_unique<TX509Certificate>();
  try {
    // DER as the SAT gives it, or PEM.
    cert->LoadFromFile(path, kEncodingAny);
  } catch (const ECertificadoIlegible&) {
    throw ECertificadoFallaLecturaException("No fue posible leer certificado");
  } catch (const Exception&) {
    return nullptr;
  }
  return cert;
}

bool KeyMatchesCertificate(const TX509Certificate& cert, const EVP_PKEY& key) {
  const bool match = cert.Handle() != nullptr && X509_check_private_key(cert.Handle(), &key) == 1;
  ERR_clear_error();
  return match;
}

bool IsRsaKey(const EVP_PKEY& key) {
  return EVP_PKEY_get_base_id(&key) == EVP_PKEY_RSA;
}

}  // namespace zorbel::crypto
