#include "crypto/csd.h"

namespace zorbel::crypto {

namespace {

constexpr int kFirmaDigital = 0x80;
constexpr int kNoRepudio = 0x40;

bool VeinteDigitos(const std::string& numero) {
  return numero.size() == 20 && numero.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string RevisarCsd(const TX509Certificate& cert, const LlaveAbierta& llave) {
  const std::string numero = cert.SerialNumberText();
  if (!VeinteDigitos(numero)) {
    // The number is not shown: it is whatever bytes the serial holds.
    return "El número de serie del certificado no son 20 dígitos, como el de un Certificado de "
           "Sello Digital. ";
  }
  if (!llave.Abierta()) return "La llave privada no se pudo abrir con su clave. ";
  if (!llave.EsRsa()) return "La llave privada no es una llave RSA de un CSD. ";
  if (llave.Bits() < kBitsMinimosCsd) {
    return "La llave privada es RSA de " + std::to_string(llave.Bits()) +
           " bits; la de un CSD tiene al menos " + std::to_string(kBitsMinimosCsd) + ". ";
  }
  const int uso = cert.KeyUsageByte();
  if ((uso & kFirmaDigital) == 0 || (uso & kNoRepudio) == 0) {
    return "El certificado " + numero +
           " no tiene el uso de llave de un CSD (firma digital y no repudio). ";
  }
  if (cert.IsCa()) {
    return "El certificado " + numero + " es de una autoridad certificadora, no un CSD. ";
  }
  if (!llave.CorrespondeA(cert)) {
    return "La llave privada no corresponde al certificado " + numero + ". ";
  }
  return "";
}

}  // namespace zorbel::crypto
