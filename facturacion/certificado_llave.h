#pragma once
// The company's seal certificate (.cer) and private key (.key): looked for in
// the program folder and then in its "Cert" subfolder, the certificate read
// to show and classify it, the key opened to prove that its password works.
// The crypto library stays behind the Criptografia seam (its adapter over
// crypto/ lives beside this file; tests use fakes).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "crypto/llave_abierta.h"
#include "crypto/x509_certificate.h"
#include "facturacion/etapas.h"
#include "facturacion/prompt.h"
#include "util/clock.h"
#include "util/zona_horaria.h"

namespace zorbel::facturacion {

// What the run needs of a certificate.
struct CertificadoLeido {
  std::string SerialNumberText;
  int64_t ValidFromUtc = 0, ValidToUtc = 0;  // seconds since 1970 UTC
  int Tipo = 0;  // ClassifyCertificate: 0 unknown or test, 1 FIEL, 2 CSD
  // The parsed certificate, kept by the run for the key check and the seal;
  // null when the reader keeps none (then they read the file themselves).
  std::shared_ptr<const crypto::TX509Certificate> Certificado;
};

class Criptografia {
 public:
  virtual ~Criptografia() = default;
  // Reads the certificate file in its default encoding. Raises an exception
  // whose message is fit to show when the file cannot be read.
  virtual CertificadoLeido LeerCertificado(const std::filesystem::path& archivo) = 0;
  // Opens (decrypts) the encrypted key with `clave` and returns it as an
  // opaque key. Raises an exception when the password is wrong or the key
  // cannot be read.
  virtual std::shared_ptr<const crypto::LlaveAbierta> AbrirLlave(
      const std::filesystem::path& archivo, const std::string& clave) = 0;
  // Before anything is stored, over the key opened before (the file is not
  // decrypted again): the certificate is valid at `fecha` and passes
  // crypto::RevisarCsd (a 20-digit number, an RSA key of at least 2048 bits
  // that belongs to it, the key usage of a CSD, no CA), the check that
  // "zorbel-admin certificado instalar" applies too. Returns the empty text,
  // or the reason (a Spanish message ending in ". "). Never throws.
  // `certificado` is the one LeerCertificado parsed.
  virtual std::string RevisarLlave(const crypto::TX509Certificate& certificado,
                                   const crypto::LlaveAbierta& llave,
                                   const util::DateTime& fecha) = 0;
};

// Clears EsCSD and EsCertificadoDesconocido; with a certificate name, sets
// RutaCertificados (the program folder, or its "Cert" subfolder when the file
// is not in the program folder), sets the serial number and validity as
// shown (NoCertificado, VigenciaDesde, VigenciaHasta; in `zona`, named:
// "31/12/2026 17:59:59 (America/Mexico_City)")
// and classifies the certificate: kind 0 sets
// EsCertificadoDesconocido, kind 2 sets EsCSD, each putting its name into
// Mensajes. A missing file shows "No se localizó el certificado(.cer),
// verifique" and sets no flag. A file that cannot be read raises.
void CargarCertificado(Corrida& c, Criptografia& cripto, Prompt& prompt,
                       const util::ZonaHoraria& zona);

// Opens the private key once: takes the password (the stored one, or asked
// for when none is stored) into ClaveLlave, sets LlavePrivada to the opened
// key and cleanses ClaveLlave, which nothing needs after the opening.
// LlavePrivada is emptied first, so it is set only by a key that opened now.
// It fails (code 0) when the key file is missing, saying and showing "No se
// localizó el archivo de la llave(.key), verifique"; without a password,
// saying "No se proporcionó la clave de la llave privada. "; with a key that
// does not open, saying kLlaveNoAbreGuardada (the stored password: it was
// stored under another `clave.cifrado`, or the key file changed) or
// kLlaveNoAbreTecleada.
Resultado AbrirLlave(Corrida& c, Criptografia& cripto, Prompt& prompt);

inline constexpr const char kLlaveNoAbreGuardada[] =
    "La llave privada del certificado no abre con la clave guardada: el ajuste clave.cifrado de "
    "zorbel.ini no es el que había cuando se instaló el certificado, o la llave cambió. "
    "Restaure el clave.cifrado de entonces, o instale de nuevo el certificado y su llave con "
    "zorbel-admin certificado instalar ARCHIVO.cer ARCHIVO.key (la clave de la llave en la "
    "entrada estándar). ";
inline constexpr const char kLlaveNoAbreTecleada[] =
    "La llave privada del certificado no abre con la clave tecleada: revise que sea la "
    "correcta y vuelva a intentarlo. ";

}  // namespace zorbel::facturacion
