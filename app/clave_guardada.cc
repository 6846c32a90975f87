#include "app/clave_guardada.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/aes.h"
#include "util/texto.h"

namespace zorbel::app {

namespace {

util::AesRoundKeys Llaves(const std::string& clave_cifrado) {
  if (clave_cifrado.empty()) {
    throw ClaveGuardadaError(
        "Falta el ajuste clave.cifrado: sin él no se puede leer ni guardar la clave del "
        "certificado. ");
  }
  uint8_t buffer[32] = {};
  std::memcpy(buffer, clave_cifrado.data(), std::min<size_t>(clave_cifrado.size(), 32));
  return util::AesExpandKey(buffer);
}

// The forward cipher of the same block cipher (FIPS-197), over the round
// keys of util::AesExpandKey (words big-endian, first byte in row 0), so
// that what this writes the reader of util/aes.h reads back. Only the
// clavecsd writer needs it.
uint8_t Xtime(uint8_t b) {
  return static_cast<uint8_t>((b << 1) ^ ((b & 0x80) ? 0x1b : 0));
}

uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = Xtime(a);
    b >>= 1;
  }
  return r;
}

const std::array<uint8_t, 256>& SBox() {
  static const std::array<uint8_t, 256> box = [] {
    std::array<uint8_t, 256> s{};
    for (int x = 0; x < 256; ++x) {
      // Multiplicative inverse in GF(2^8) (0 for 0), then the affine map.
      uint8_t inv = 0;
      for (int y = 1; y < 256 && x != 0; ++y) {
        if (Mul(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) {
          inv = static_cast<uint8_t>(y);
          break;
        }
      }
      uint8_t v = inv;
      uint8_t r = inv;
      for (int i = 0; i < 4; ++i) {
        r = static_cast<uint8_t>((r << 1) | (r >> 7));
        v ^= r;
      }
      s[x] = static_cast<uint8_t>(v ^ 0x63);
    }
    return s;
  }();
  return box;
}

void AddRoundKey(uint8_t st[16], const util::AesRoundKeys& w, int round) {
  for (int c = 0; c < 4; ++c) {
    uint32_t word = w[round * 4 + c];
    for (int r = 0; r < 4; ++r) st[4 * c + r] ^= static_cast<uint8_t>(word >> (24 - 8 * r));
  }
}

void CifrarBloque(uint8_t st[16], const util::AesRoundKeys& w) {
  const auto& sbox = SBox();
  AddRoundKey(st, w, 0);
  for (int round = 1; round <= 14; ++round) {
    for (int i = 0; i < 16; ++i) st[i] = sbox[st[i]];
    uint8_t t[16];
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) t[4 * c + r] = st[4 * ((c + r) % 4) + r];
    }
    std::memcpy(st, t, 16);
    if (round != 14) {
      for (int c = 0; c < 4; ++c) {
        uint8_t* col = st + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = static_cast<uint8_t>(Xtime(a0) ^ Mul(a1, 3) ^ a2 ^ a3);
        col[1] = static_cast<uint8_t>(a0 ^ Xtime(a1) ^ Mul(a2, 3) ^ a3);
        col[2] = static_cast<uint8_t>(a0 ^ a1 ^ Xtime(a2) ^ Mul(a3, 3));
        col[3] = static_cast<uint8_t>(Mul(a0, 3) ^ a1 ^ a2 ^ Xtime(a3));
      }
    }
    AddRoundKey(st, w, round);
  }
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
  for (int i = 0; i < 4; ++i) salida.push_back(static_cast<char>(n >> (8 * i)));
  for (size_t pos = 0; pos < clara.size(); pos += 16) {
    uint8_t bloque[16] = {};
    std::memcpy(bloque, clara.data() + pos, std::min<size_t>(16, clara.size() - pos));
    CifrarBloque(bloque, llaves);
    salida.append(reinterpret_cast<const char*>(bloque), 16);
  }
  return util::EncodeBase64(salida);
}

}  // namespace zorbel::app
