#include "app/respuesta_pac.h"

#include <exception>
#include <optional>

#include "app/procedimiento.h"
#include "cfdi/cfd.h"

namespace zorbel::app {

bool UuidBienFormado(const std::string& uuid) {
  if (uuid.size() != 36) return false;
  for (size_t i = 0; i < uuid.size(); ++i) {
    const char ch = uuid[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (ch != '-') return false;
    } else if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') ||
                 (ch >= 'a' && ch <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::string VerificarTimbrado(const std::string& sellado, const std::string& timbrado,
                              TimbreRecibido* timbre) {
  try {
    cfdi::TCFD enviado(cfdi::kCfdi40);
    if (!enviado.LoadXML(sellado)) {
      return "No se pudo leer el XML sellado que se envió: " + enviado.LastError() + ". ";
    }
    const std::string sello = enviado.Root().Sello();
    const std::string certificado = enviado.Root().Certificado();
    const std::string no_certificado = enviado.Root().NoCertificado();
    const std::string cadena = enviado.CadenaOriginal();

    cfdi::TCFD recibido(cfdi::kCfdi40);
    if (!recibido.LoadXML(timbrado)) {
      return "La respuesta del PAC no es un CFDI legible: " + recibido.LastError() + ". ";
    }
    if (recibido.Root().Sello() != sello || recibido.Root().Certificado() != certificado ||
        recibido.Root().NoCertificado() != no_certificado) {
      return "El PAC devolvió otro documento: su Sello no es el del CFDI enviado. ";
    }
    if (recibido.CadenaOriginal() != cadena) {
      return "El PAC devolvió el CFDI con datos distintos de los enviados. ";
    }
    const std::optional<cfdi::DatosTimbre> tfd = recibido.LeerTimbre();
    if (!tfd) {
      return "La respuesta del PAC no trae el TimbreFiscalDigital. ";
    }
    TimbreRecibido t{tfd->UUID, tfd->FechaTimbrado, tfd->SelloCFD, tfd->NoCertificadoSAT,
                     tfd->SelloSAT};
    if (t.SelloCFD != sello) {
      return "El SelloCFD del timbre no es el Sello del CFDI enviado. ";
    }
    if (!UuidBienFormado(t.UUID)) {
      return "El UUID del timbre no es válido: \"" + t.UUID + "\". ";
    }
    util::DateTime fecha;
    if (!LeerFechaTimbrado(t.FechaTimbrado, &fecha)) {
      return "La FechaTimbrado del timbre no es una fecha válida: \"" + t.FechaTimbrado + "\". ";
    }
    *timbre = std::move(t);
    return "";
  } catch (const std::exception& e) {
    return std::string("No se pudo revisar la respuesta del PAC: ") + e.what() + ". ";
  }
}

}  // namespace zorbel::app
