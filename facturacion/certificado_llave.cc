/*
 * Finds the company's certificate file in the program folder or its Cert subfolder, reads it
 * through the Criptografia seam to record its serial number, its validity in the company's zone
 * and its kind, and opens the private key with the stored or typed password. CargarCertificado
 * sets RutaCertificados, which AbrirLlave reads to find the key, so the certificate is loaded
 * first. Each function clears its flags or key before working, so a failed step leaves nothing
 * from an earlier call.
 */
#include "facturacion/certificado_llave.h"

#include <exception>
#include <optional>
#include <system_error>

#include "crypto/biblioteca.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace fs = std::filesystem;

namespace {

// The error_code overload turns a missing or unreadable path into false instead of an exception; a
// directory with that name counts as missing.
bool Existe(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

void CargarCertificado(Corrida& c, Criptografia& cripto, Prompt& prompt,
                       const util::ZonaHoraria& zona) {
  auto& s = c.estado;
  auto& k = s.certificado;
  k.EsCSD = false;
  k.EsCertificadoDesconocido = false;
  k.Certificado.reset();
  // Trimmed, so " CSD.cer " finds CSD.cer; an empty or blank name returns here, after the flags
  // were cleared, with no prompt.
  const std::string nombre = util::Trim(s.empresa.NomArchivoCSD);
  if (nombre.empty()) return;

  const std::string& carpeta = s.constantes.CarpetaPrograma;
  // The program folder wins when the file is there; otherwise the Cert subfolder is taken
  // unchecked, and a file missing there too is reported below.
  if (Existe(util::RutaDeUtf8(carpeta) / util::RutaDeUtf8(nombre))) {
    k.RutaCertificados = carpeta;
  } else {
    k.RutaCertificados = util::Utf8DeRuta(util::RutaDeUtf8(carpeta) / "Cert") + "/";
  }
  const fs::path archivo = util::RutaDeUtf8(k.RutaCertificados) / util::RutaDeUtf8(nombre);
  if (!Existe(archivo)) {
    prompt.Mostrar("No se localizó el certificado(.cer), verifique");
    return;
  }
  CertificadoLeido cer = cripto.LeerCertificado(archivo);
  k.Certificado = cer.Certificado;
  c.estado.certificado.NoCertificado = cer.SerialNumberText;
  // The certificate's times are UTC; the company reads them in its zone.
  c.estado.certificado.VigenciaDesde = zona.Mostrar(cer.ValidFromUtc);
  c.estado.certificado.VigenciaHasta = zona.Mostrar(cer.ValidToUtc);
  // Kind 1 sets neither flag; an unlisted kind leaves Mensajes as it was.
  switch (cer.Tipo) {
    case 0:
      k.EsCertificadoDesconocido = true;
      s.control.Mensajes = "Certificado Desconocido o de Pruebas";
      break;
    case 1:
      s.control.Mensajes = "Certificado FIEL";
      break;
    case 2:
      k.EsCSD = true;
      s.control.Mensajes = "Certificado de Sello Digital";
      break;
    default:
      break;
  }
}

Resultado AbrirLlave(Corrida& c, Criptografia& cripto, Prompt& prompt) {
  auto& s = c.estado;
  auto& k = s.certificado;
  // Emptied before anything can fail, so a key opened by an earlier call never survives a failed
  // opening.
  k.LlavePrivada.reset();
  crypto::Cleanse(k.ClaveLlave);
  const fs::path archivo = util::RutaDeUtf8(k.RutaCertificados) /
                           util::RutaDeUtf8(util::Trim(s.empresa.NomArchivoLlave));
  if (!Existe(archivo)) {
    // Also in the result: without a window the failure log must say why.
    Resultado r{0, "No se localizó el archivo de la llave(.key), verifique. "};
    SinPerderDicho(r.mensaje, [&] {
      prompt.Mostrar("No se localizó el archivo de la llave(.key), verifique");
    });
    return r;
  }
  // The stored password is trimmed; a typed one is used exactly as typed.
  std::string guardada = util::Trim(s.empresa.ClaveLlaveGuardada);
  const bool guardada_antes = !guardada.empty();
  if (guardada_antes) {
    k.ClaveLlave = guardada;
  } else {
    // "SE REQUIERE LA CLAVE"
    std::optional<std::string> tecleada =
        prompt.PedirTexto("Introduzca su Clave Privada del Certificado", true);
    if (tecleada) {
      k.ClaveLlave = *tecleada;
      crypto::Cleanse(*tecleada);
    }
  }
  // The local copy is cleansed on both paths, so only ClaveLlave holds the password until the
  // opening.
  crypto::Cleanse(guardada);
  if (k.ClaveLlave.empty()) return {0, "No se proporcionó la clave de la llave privada. "};
  try {
    k.LlavePrivada = cripto.AbrirLlave(archivo, k.ClaveLlave);
  } catch (const std::exception&) {
    // The library's reason is not shown: the message names the likely cause.
    k.LlavePrivada.reset();
  }
  // The key is open (or will not open): nothing reads the password again.
  crypto::Cleanse(k.ClaveLlave);
  // The message depends on where the password came from, since the remedy differs: restore the
  // setting or retype.
  if (!k.LlavePrivada) return {0, guardada_antes ? kLlaveNoAbreGuardada : kLlaveNoAbreTecleada};
  return {};
}

}  // namespace zorbel::facturacion
