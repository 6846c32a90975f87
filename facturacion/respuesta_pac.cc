/*
 * Checks a PAC's stamped response against the sealed CFDI that was sent, before the stamp is
 * accepted. VerificarTimbrado loads both documents and requires the same Sello, certificate and
 * original chain. It then reads the TimbreFiscalDigital and has RevisarTimbreAgregado compare the
 * two XML texts. Last, it checks the stamp's SelloCFD, UUID form and FechaTimbrado against the
 * document's Fecha and the PAC's current time. It returns an empty string and fills `timbre` only
 * when every check passes; otherwise it returns the first problem's message and leaves `timbre` as
 * it was.
 */
#include "facturacion/respuesta_pac.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>

#include "cfdi/cfd.h"
#include "cfdi/timbre_agregado.h"
#include "facturacion/procedimiento.h"

namespace zorbel::facturacion {
namespace {

// Seconds since 1970-01-01T00:00:00 of a date and time of the same clock.
int64_t Segundos(const util::DateTime& f) {
  using namespace std::chrono;
  // Days from the civil date through chrono, times 86400, plus the time of day. No zone is
  // applied, so two results compare only when both dates are on the same clock; for example,
  // 1970-01-02T00:00:01 gives 86401.
  const sys_days dia{year{f.year} / month{static_cast<unsigned>(f.month)} /
                     day{static_cast<unsigned>(f.day)}};
  return dia.time_since_epoch().count() * 86400 + int64_t{f.hour} * 3600 + f.minute * 60 + f.second;
}

}  // namespace

bool UuidBienFormado(const std::string& uuid) {
  // Accepts only the 8-4-4-4-12 layout: 36 characters, with hyphens at positions 8, 13, 18 and 23
  // and hex digits of either case everywhere else.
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
                              const HoraActual& ahora, TimbreRecibido* timbre) {
  try {
    cfdi::TCFD enviado(cfdi::kCfdi40);
    if (!enviado.LoadXML(sellado)) {
      return "No se pudo leer el XML sellado que se envió: " + enviado.LastError() + ". ";
    }
    const std::string sello = enviado.Root().Sello();
    const std::string certificado = enviado.Root().Certificado();
    const std::string no_certificado = enviado.Root().NoCertificado();
    const std::string cadena = enviado.CadenaOriginal();
    const std::string fecha_documento = enviado.Root().Fecha();

    cfdi::TCFD recibido(cfdi::kCfdi40);
    if (!recibido.LoadXML(timbrado)) {
      return "La respuesta del PAC no es un CFDI legible: " + recibido.LastError() + ". ";
    }
    // Sello, certificate and certificate number must all match the sent document's, so a response
    // for some other CFDI is refused before anything else is read.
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
    if (std::string problema = cfdi::RevisarTimbreAgregado(sellado, timbrado); !problema.empty()) {
      return problema;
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
    util::DateTime emitida;
    if (!LeerFechaTimbrado(fecha_documento, &emitida)) {
      return "La Fecha del CFDI enviado no es una fecha válida: \"" + fecha_documento + "\". ";
    }
    // FechaTimbrado taken to the issuer's zone.
    constexpr int64_t kCuartoDeHora = 15 * 60;
    // The difference is the PAC's clock minus the issuer's clock, rounded to the nearest quarter
    // hour so that small drift does not count as a zone. For example, 3595 s gives (3595+450)/900
    // = 4, which is 3600; 400 s gives 0; −3595 s gives −3600.
    const int64_t diferencia = Segundos(ahora.pac) - Segundos(ahora.emisor);
    const int64_t zonas = (diferencia + (diferencia < 0 ? -kCuartoDeHora : kCuartoDeHora) / 2) /
                          kCuartoDeHora * kCuartoDeHora;
    // Subtracting the zone offset moves the stamp time onto the issuer's clock, where the
    // document's Fecha is.
    const int64_t timbrada = Segundos(fecha) - zonas;
    // The stamp must fall between the document's Fecha and kPlazoTimbradoSegundos later; the
    // message calls that span 72 hours.
    if (timbrada < Segundos(emitida) || timbrada > Segundos(emitida) + kPlazoTimbradoSegundos) {
      return "La FechaTimbrado del timbre (" + t.FechaTimbrado +
             ") no está entre la Fecha del CFDI (" + fecha_documento + ") y 72 horas después. ";
    }
    // This check uses the PAC's own clock with no zone offset. A stamp more than
    // kAdelantoTimbradoSegundos ahead of the PAC's current time is refused.
    if (Segundos(fecha) > Segundos(ahora.pac) + kAdelantoTimbradoSegundos) {
      return "La FechaTimbrado del timbre (" + t.FechaTimbrado +
             ") está adelantada respecto de la hora actual del PAC (" + ahora.pac.Iso() + "). ";
    }
    *timbre = std::move(t);
    return "";
  } catch (const std::exception& e) {
    return std::string("No se pudo revisar la respuesta del PAC: ") + e.what() + ". ";
  }
}

}  // namespace zorbel::facturacion
