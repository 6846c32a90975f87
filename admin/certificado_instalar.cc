// zorbel-admin certificado instalar ARCHIVO.cer ARCHIVO.key: installs the
// company's seal certificate (CSD), DER or PEM, and its encrypted key. The
// key password comes from standard input. Both files are checked before
// anything is copied or stored, with the run's own check (crypto::RevisarCsd:
// a 20-digit number, an RSA key of at least 2048 bits that opens with the
// password and belongs to the certificate, the key usage of a CSD), and the
// certificate is a CSD (not a FIEL) of the company's RFC and is valid now.
// Then they go into the program folder's Cert/ as NUMERO.cer (DER) and
// NUMERO.key (mode 0600), NUMERO being those 20 digits, and the company row
// records the certificate and the password enciphered as the run reads it
// (setting clave.cifrado).
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "admin/clave_entrada.h"
#include "admin/comandos.h"
#include "admin/opciones.h"
#include "crypto/csd.h"
#include "crypto/excepciones.h"
#include "crypto/llave_abierta.h"
#include "crypto/titular.h"
#include "crypto/x509_certificate.h"
#include "db/maestros.h"
#include "facturacion/clave_guardada.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

namespace fs = std::filesystem;

// Writes with mode 0600 from the start (no moment readable by others).
bool Escribir(const std::optional<std::string>& contenido, const fs::path& a) {
  return contenido && util::WriteFilePrivate(a, *contenido);
}

// A sentence of the library without its closing ". ", to go inside ours.
std::string SinPunto(std::string texto) {
  while (!texto.empty() && (texto.back() == ' ' || texto.back() == '.')) texto.pop_back();
  return texto;
}

}  // namespace

int CmdCertificadoInstalar(const Args& args, Contexto& ctx) {
  if (args.size() != 3) {
    ctx.err << "uso: zorbel-admin certificado instalar ARCHIVO.cer ARCHIVO.key"
               "  (la clave de la llave en la entrada)\n";
    return 2;
  }
  const fs::path cer = util::RutaDeUtf8(args[1]);
  const fs::path key = util::RutaDeUtf8(args[2]);
  auto falla = [&](const std::string& motivo) {
    ctx.err << "zorbel-admin: " << motivo << "; no se instaló nada\n";
    return 1;
  };
  try {
    // Read once, bounded: what is checked below is what gets copied.
    std::string error;
    const std::optional<std::string> cer_bytes = util::ReadInputFile(cer, &error);
    if (!cer_bytes) return falla(error);
    const std::optional<std::string> key_bytes = util::ReadInputFile(key, &error);
    if (!key_bytes) return falla(error);
    const std::string clave_cifrado = ctx.settings.Get(util::setting::kClaveCifrado);
    if (clave_cifrado.empty()) {
      return falla(std::string("falta el ajuste ") + util::setting::kClaveCifrado +
                   " (la clave con que se guarda la contraseña de la llave)");
    }
    auto bd = AbrirBdActual(ctx);
    auto empresa = db::LeerEmpresa(*bd);
    if (!empresa) {
      return falla("no hay empresa; dé sus datos con \"zorbel-admin empresa fijar\"");
    }
    const std::optional<util::ZonaHoraria> zona = ZonaEmpresa(ctx);
    if (!zona) return 1;
    auto clave = LeerClave(ctx);
    if (!clave) return 1;

    crypto::TX509Certificate cert;
    try {
      cert.LoadFromFile(cer);
    } catch (const crypto::Exception& e) {
      return falla(SinPunto(e.what()));
    }
    crypto::LlaveAbierta llave;
    try {
      llave = crypto::LlaveAbierta::Abrir(key, clave->str());
    } catch (const crypto::ELlavePrivadaClaveIncorrectaException&) {
      return falla("la llave " + util::Utf8DeRuta(key) + " no abre con la clave dada");
    } catch (const crypto::Exception& e) {
      return falla("no se pudo abrir la llave " + util::Utf8DeRuta(key) + ": " +
                   SinPunto(e.what()));
    }
    if (clave->str() != util::Trim(clave->str())) {
      // The run trims the stored password before it opens the key.
      return falla(
          "la clave de la llave empieza o termina con espacios, y la emisión la usa "
          "sin ellos");
    }
    if (const std::string motivo = crypto::RevisarCsd(cert, llave); !motivo.empty()) {
      return falla(SinPunto(motivo));
    }
    const int tipo = crypto::ClassifyCertificate(cert.ContentBase64());
    if (tipo == crypto::kCertificadoFiel) {
      return falla(
          "el certificado es de una FIEL (e.firma), no un Certificado de Sello Digital "
          "(CSD); instale el CSD de la empresa");
    }
    if (tipo != crypto::kCertificadoCsd) {
      return falla("el certificado no es un Certificado de Sello Digital (CSD)");
    }
    const std::string rfc = crypto::RfcTitular(cert);
    if (rfc != empresa->rfc) {
      return falla("el certificado es del RFC " + (rfc.empty() ? "(ninguno)" : rfc) +
                   ", no del de la empresa, " + empresa->rfc);
    }
    // The certificate's times are instants (UTC), as is the machine's clock.
    const int64_t ahora = std::time(nullptr);
    if (ahora < cert.ValidFromUtc()) {
      return falla("el certificado aún no es válido: su vigencia empieza el " +
                   zona->Mostrar(cert.ValidFromUtc()));
    }
    if (ahora > cert.ValidToUtc()) {
      return falla("el certificado ya venció el " + zona->Mostrar(cert.ValidToUtc()));
    }

    const std::string numero = cert.SerialNumberText();
    const fs::path carpeta = ctx.carpeta_programa / "Cert";
    fs::create_directories(carpeta);
    const fs::path cer_destino = carpeta / util::RutaDeUtf8(numero + ".cer");
    const fs::path key_destino = carpeta / util::RutaDeUtf8(numero + ".key");
    // The certificate is stored as DER whatever form it came in; the key as
    // it was read (the run opens DER and PEM keys alike).
    if (!Escribir(cert.ContentDer(), cer_destino) || !Escribir(key_bytes, key_destino)) {
      return falla("no se pudieron copiar los archivos a " + util::Utf8DeRuta(carpeta));
    }
    db::GuardarCertificado(*bd, util::Utf8DeRuta(cer_destino.filename()),
                           facturacion::CifrarClave(clave->str(), clave_cifrado));
    ctx.out << "rfc: " << rfc << '\n'
            << "numero: " << numero << '\n'
            << "vigencia_desde: " << zona->Mostrar(cert.ValidFromUtc()) << '\n'
            << "vigencia_hasta: " << zona->Mostrar(cert.ValidToUtc()) << '\n'
            << "certificado: " << util::Utf8DeRuta(cer_destino) << '\n'
            << "llave: " << util::Utf8DeRuta(key_destino) << '\n'
            << "clave_llave: (guardada)\n";
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin
