/*
 * Signs bytes with RSA over SHA-256 and applies the seal to a document through DocumentoSellable.
 * The three SealDocument overloads nest: the one taking a key path and password opens a
 * LlaveAbierta, the one taking a certificate path loads the certificate, and the one taking a
 * loaded certificate does the work. Each turns any exception into its returned status text, so
 * none raises.
 */
#include "crypto/sello.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <exception>
#include <vector>

#include "crypto/excepciones.h"
#include "crypto/openssl_ptr.h"
#include "crypto/pkcs8.h"
#include "util/texto.h"

namespace zorbel::crypto {

namespace {

constexpr const char* kErrorFirma =
    "Error al firmar: la llave privada no pudo firmar la cadena original con SHA-256.";

}  // namespace

std::string FirmarSha256(EVP_PKEY& key, std::string_view bytes) {
  // Non-RSA keys are refused before any signing context is made.
  if (EVP_PKEY_is_a(&key, "RSA") != 1) throw Exception("La llave privada no es una llave RSA");
  EvpMdCtxPtr ctx(EVP_MD_CTX_new());
  size_t length = 0;
  // RSA's default padding is PKCS#1 v1.5: the signature EVP_SignFinal made.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, &key) != 1 ||
      EVP_DigestSignUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestSignFinal(ctx.get(), nullptr, &length) != 1) {
    // The library's own error codes tell a user nothing.
    ERR_clear_error();
    throw Exception(kErrorFirma);
  }
  // The first DigestSignFinal, with no buffer, only gave the maximum length; this call writes the
  // signature and may lower `length`, which then bounds the bytes encoded.
  std::vector<unsigned char> signature(length);
  if (EVP_DigestSignFinal(ctx.get(), signature.data(), &length) != 1) {
    ERR_clear_error();
    throw Exception(kErrorFirma);
  }
  return util::EncodeBase64(
      std::string_view(reinterpret_cast<const char*>(signature.data()), length));
}

std::string SealDocument(DocumentoSellable& doc, const TX509Certificate& cert,
                         const LlaveAbierta& llave) noexcept {
  // Kept when something other than a std::exception is thrown.
  std::string status = "Error Desconocido";
  try {
    const std::string numero = cert.SerialNumberText();
    const std::string contenido = cert.ContentBase64();
    doc.SetNoCertificado(numero);
    doc.SetCertificado(contenido);
    // The cadena includes NoCertificado, so it is taken only now. Texts are
    // UTF-8 inside the program: these are the bytes that get signed.
    const std::string cadena = doc.CadenaOriginal();
    const std::string version = doc.Version();
    // Checked after the certificate attributes are set, so a refused version leaves NoCertificado
    // and Certificado set but no Sello.
    if (version != "4.0" && version != "3.3") {
      throw Exception("No se puede sellar un comprobante de version " + version);
    }
    const std::string sello = llave.FirmarSha256(cadena);
    doc.SetNoCertificado(numero);
    doc.SetCertificado(contenido);
    doc.SetSello(sello);
    status = "OK";
  } catch (const std::exception& e) {
    status = e.what();
  } catch (...) {
    // The status stays "Error Desconocido".
  }
  return status;
}

std::string SealDocument(DocumentoSellable& doc, const std::filesystem::path& certificado,
                         const LlaveAbierta& llave) noexcept {
  try {
    TOpenSSL ssl;
    std::unique_ptr<TX509Certificate> cert = ssl.LoadCertificate(certificado);
    // LoadCertificate gives nullptr only when the file cannot be loaded for a reason other than
    // its content.
    if (!cert) throw Exception("El archivo de certificado no existe.");
    return SealDocument(doc, *cert, llave);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Error Desconocido";
  }
}

std::string SealDocument(DocumentoSellable& doc, const std::filesystem::path& certificado,
                         const std::filesystem::path& llave, std::string_view password) noexcept {
  try {
    // The key is opened before the certificate is read, so a key that fails leaves the document
    // untouched; Abrir's exception becomes the returned status.
    return SealDocument(doc, certificado, LlaveAbierta::Abrir(llave, password));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Error Desconocido";
  }
}

}  // namespace zorbel::crypto
