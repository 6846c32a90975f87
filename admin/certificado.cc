// zorbel-admin certificado [--base64] ARCHIVO.cer: what the run reads of a
// certificate, one "name: value" per line:
//   numero: the certificate number (NoCertificado)
//   vigencia_desde, vigencia_hasta: "dd/mm/yyyy hh:nn:ss (ZONA)", the
//         certificate's UTC times in the company's zone (cfdi.zona_horaria)
//   tipo: "Certificado de Sello Digital", "Certificado FIEL" or
//         "Certificado Desconocido o de Pruebas"
// With --base64 only the certificate as one line of Base64 (the value of
// the Certificado attribute). "certificado instalar" is in
// certificado_instalar.cc.
#include <exception>
#include <ostream>

#include "admin/comandos.h"
#include "admin/opciones.h"
#include "crypto/x509_certificate.h"
#include "util/ruta.h"

namespace zorbel::admin {

int CmdCertificado(const Args& args, Contexto& ctx) {
  if (!args.empty() && args[0] == "instalar") return CmdCertificadoInstalar(args, ctx);
  bool base64 = false;
  const std::string* archivo = nullptr;
  for (const auto& a : args) {
    if (a == "--base64") {
      base64 = true;
    } else if (archivo == nullptr && !a.starts_with("--")) {
      archivo = &a;
    } else {
      archivo = nullptr;
      break;
    }
  }
  if (archivo == nullptr) {
    ctx.err << "uso: zorbel-admin certificado [--base64] ARCHIVO.cer\n";
    return 2;
  }
  try {
    crypto::TX509Certificate cert;
    cert.LoadFromFile(util::RutaDeUtf8(*archivo));
    const std::string contenido = cert.ContentBase64();
    if (base64) {
      ctx.out << contenido << '\n';
      return 0;
    }
    const std::optional<util::ZonaHoraria> zona = ZonaEmpresa(ctx);
    if (!zona) return 1;
    ctx.out << "numero: " << cert.SerialNumberText() << '\n'
            << "vigencia_desde: " << zona->Mostrar(cert.ValidFromUtc()) << '\n'
            << "vigencia_hasta: " << zona->Mostrar(cert.ValidToUtc()) << '\n'
            << "tipo: " << crypto::CertificateKindText(crypto::ClassifyCertificate(contenido))
            << '\n';
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace zorbel::admin
