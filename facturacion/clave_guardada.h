#pragma once
// The key password as the clavecsd column stores it: Base64 of the clear
// length (4 bytes, little-endian signed) followed by the clear text in
// 16-byte blocks, zero-padded, each enciphered alone (no chaining) with the
// password cipher of util/aes.h under a 32-byte key buffer: the
// installation's key text (setting clave.cifrado) followed by zero bytes
// (a longer text is cut to 32 bytes).

#include <stdexcept>
#include <string>

namespace zorbel::facturacion {

// Raised when a stored password cannot be read or the key setting is missing.
class ClaveGuardadaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The clear password of `guardada` (Base64 text as stored). A text that does
// not decode gives no bytes; fewer than 4 bytes, or an empty `clave_cifrado`,
// raises ClaveGuardadaError. The result is the first n bytes of the
// deciphered blocks: all of them when n exceeds what is there, none when n
// is negative.
std::string DescifrarClave(const std::string& guardada, const std::string& clave_cifrado);

// The inverse of DescifrarClave: the text to store in clavecsd for `clara`.
// Raises ClaveGuardadaError when `clave_cifrado` is empty.
std::string CifrarClave(const std::string& clara, const std::string& clave_cifrado);

}  // namespace zorbel::facturacion
