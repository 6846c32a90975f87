#pragma once
// The block cipher with which the key password is stored: AES-256 with a
// quirk in how the key buffer is read, deciphering one 16-byte block at a
// time (no chaining).

#include <array>
#include <cstdint>

namespace zorbel::util {

using AesRoundKeys = std::array<uint32_t, 60>;

// AES-256 key expansion (14 rounds) of a 32-byte buffer. The eight initial
// key words are read from the buffer as little-endian 32-bit words; every
// later step treats words as big-endian. The result is therefore standard
// AES-256 under the key whose bytes are those of `key` reversed within each
// group of four.
AesRoundKeys AesExpandKey(const uint8_t key[32]);

// Deciphers one 16-byte block in place (the standard AES inverse cipher).
void AesDecryptBlock(uint8_t block[16], const AesRoundKeys& round_keys);

// Enciphers one 16-byte block in place (the standard AES cipher), the inverse
// of AesDecryptBlock under the same round keys; used to store a password.
void AesEncryptBlock(uint8_t block[16], const AesRoundKeys& round_keys);

}  // namespace zorbel::util
