// The certificate inside the document (Certificado) and the seal: the
// number, the kind (a seal certificate, not a FIEL), the validity at Fecha,
// the owner's RFC, who issued it (a note when not the SAT: the PAC refuses
// it, but a document sealed for tests may be checked here all the same) and
// the Sello over the cadena original.
#include <string>

#include "cfdi/cadena.h"
#include "crypto/excepciones.h"
#include "crypto/titular.h"
#include "crypto/verificacion.h"
#include "crypto/x509_certificate.h"
#include "sat/reglas.h"

namespace zorbel::sat {

void ReglasCertificado(Contexto& c) {
  if (!c.sello) return;
  const cfdi::xml::Element& comp = c.comprobante;
  const std::string base64 = comp.GetAttribute("Certificado");
  crypto::TX509Certificate cert;
  // An undecodable certificate ends the check, since every step below reads it.
  try {
    cert.LoadFromBase64(base64);
  } catch (const crypto::Exception& e) {
    c.informe.Error("CFDI40106",
                    "El atributo Certificado no contiene un certificado legible (" +
                        std::string(e.what()) + ").",
                    comp, "Certificado");
    return;
  }

  // The reads below may throw as well; a throw reports CFDI40106 and skips the seal check, because
  // a certificate that cannot be read cannot verify the Sello.
  try {
    const std::string numero = cert.SerialNumberText();
    // This is an exact text comparison, so a NoCertificado written in any form other than the one
    // SerialNumberText gives is an error.
    if (comp.GetAttribute("NoCertificado") != numero) {
      c.informe.Error("CFDI40106",
                      "El NoCertificado " + comp.GetAttribute("NoCertificado") +
                          " no es el número del certificado incluido (" + numero + ").",
                      comp, "NoCertificado");
    }
    const int clase = crypto::ClassifyCertificate(cert);
    if (clase != crypto::kCertificadoCsd) {
      c.informe.Error("306",
                      "El certificado " + numero +
                          " no es un Certificado de Sello "
                          "Digital (" +
                          std::string(crypto::CertificateKindText(clase)) + ").",
                      comp, "Certificado");
    }
    const std::string desde = cert.ValidFrom().Iso();
    const std::string hasta = cert.ValidTo().Iso();
    // Fecha and the bounds are compared as texts, so the result depends on both being ISO forms
    // that sort like dates; a Fecha equal to either bound passes.
    if (c.fecha < desde || c.fecha > hasta) {
      c.informe.Error("305",
                      "La Fecha " + c.fecha + " está fuera de la vigencia del certificado " +
                          numero + " (" + desde + " a " + hasta + ").",
                      comp, "Fecha");
    }
    const cfdi::xml::Element emisor = comp.FirstChildSameNs("Emisor");
    // Without an Emisor the RFC is empty, so only a certificate whose owner RFC is also empty
    // passes the owner check.
    const std::string rfc_emisor = emisor ? emisor.GetAttribute("Rfc") : std::string();
    const std::string titular = crypto::RfcTitular(cert);
    if (titular != rfc_emisor) {
      c.informe.Error("303",
                      "El certificado " + numero + " fue expedido al RFC " +
                          (titular.empty() ? std::string("(ninguno)") : titular) +
                          ", no al del emisor (" + rfc_emisor + ").",
                      comp, "Certificado");
    }
    // This is reported as a warning, not an error, so the Sello is still verified below.
    if (!crypto::ExpedidoPorSat(cert)) {
      const std::string autoridad = crypto::NombreDelEmisor(cert);
      const std::string quien =
          crypto::Autoexpedido(cert)
              ? std::string("es autofirmado")
              : "lo expidió \"" + (autoridad.empty() ? std::string("(sin nombre)") : autoridad) +
                    "\"";
      c.informe.Aviso("308", "El certificado " + numero + " no fue expedido por el SAT (" + quien +
                                 "): el PAC rechazará el comprobante. Selle con el Certificado "
                                 "de Sello Digital que el SAT expidió al emisor.");
    }
  } catch (const crypto::Exception& e) {
    c.informe.Error("CFDI40106",
                    "El certificado incluido no se pudo leer (" + std::string(e.what()) + ").",
                    comp, "Certificado");
    return;
  }

  std::string cadena;
  try {
    // The cadena original is built from the document as written; if building it fails, the Sello
    // cannot be verified and CFDI40102 is reported instead.
    cadena = cfdi::CadenaOriginal(comp, cfdi::kCadenaVersion40);
  } catch (const cfdi::CadenaError& e) {
    c.informe.Error(
        "CFDI40102",
        "No se pudo formar la cadena original para verificar el Sello: " + std::string(e.what()),
        comp, "Sello");
    return;
  }
  // Sello is passed exactly as written, and a false result is reported with the certificate's
  // serial.
  if (!crypto::VerificarSha256(cert, cadena, comp.GetAttribute("Sello"))) {
    c.informe.Error("CFDI40102",
                    "El Sello no corresponde a la cadena original del comprobante "
                    "firmada con la llave del certificado " +
                        cert.SerialNumberText() + ".",
                    comp, "Sello");
  }
}

}  // namespace zorbel::sat
