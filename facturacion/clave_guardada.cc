/*
 * Converts the certificate password between clear text and its stored clavecsd form. Llaves builds
 * AES round keys from the installation's key text on each call. CifrarClave writes the length
 * header and enciphers 16-byte blocks one by one. DescifrarClave reverses that and then cuts the
 * result to the stored length.
 */
#include "facturacion/clave_guardada.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/aes.h"
#include "util/texto.h"

namespace zorbel::facturacion {

namespace {

util::AesRoundKeys Llaves(const std::string& clave_cifrado) {
  if (clave_cifrado.empty()) {
    throw ClaveGuardadaError(
        "Falta el ajuste clave.cifrado: sin él no se puede leer ni guardar la clave del "
        "certificado. ");
  }
  uint8_t buffer[32] = {};
  // A 10-character key text fills bytes 0–9 and leaves 22 zero bytes; text past 32 bytes is
  // ignored.
  std::memcpy(buffer, clave_cifrado.data(), std::min<size_t>(clave_cifrado.size(), 32));
  return util::AesExpandKey(buffer);
}

}  // namespace

std::string DescifrarClave(const std::string& guardada, const std::string& clave_cifrado) {
  std::vector<uint8_t> bytes = util::Base64ToBytes(guardada);
  if (bytes.size() < 4) {
    throw ClaveGuardadaError(
        "La clave guardada del certificado (clavecsd) no se puede leer: tiene menos de 4 "
        "bytes. ");
  }
  const util::AesRoundKeys llaves = Llaves(clave_cifrado);
  // Little-endian: bytes 03 00 00 00 give 3, and a fourth byte of 0x80 or more makes n negative.
  uint32_t u = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  int32_t n = static_cast<int32_t>(u);

  std::string claro;
  for (size_t pos = 4; pos < bytes.size(); pos += 16) {
    uint8_t bloque[16] = {};
    std::memcpy(bloque, bytes.data() + pos, std::min<size_t>(16, bytes.size() - pos));
    util::AesDecryptBlock(bloque, llaves);
    claro.append(reinterpret_cast<const char*>(bloque), 16);
  }
  if (n < 0) return {};
  if (static_cast<size_t>(n) < claro.size()) claro.resize(static_cast<size_t>(n));
  return claro;
}

std::string CifrarClave(const std::string& clara, const std::string& clave_cifrado) {
  const util::AesRoundKeys llaves = Llaves(clave_cifrado);
  std::string salida;
  uint32_t n = static_cast<uint32_t>(clara.size());
  // "abc" gives 03 00 00 00 and one 16-byte block, 20 bytes before Base64; an empty clara gives
  // only the length bytes.
  for (int i = 0; i < 4; ++i) salida.push_back(static_cast<char>(n >> (8 * i)));
  for (size_t pos = 0; pos < clara.size(); pos += 16) {
    uint8_t bloque[16] = {};
    std::memcpy(bloque, clara.data() + pos, std::min<size_t>(16, clara.size() - pos));
    util::AesEncryptBlock(bloque, llaves);
    salida.append(reinterpret_cast<const char*>(bloque), 16);
  }
  return util::EncodeBase64(salida);
}

}  // namespace zorbel::facturacion
