#pragma once
// Exceptions of the certificate, key and seal code. Each class tells the
// cause; its message is the text shown to the user, kept exactly. All of
// them derive from `Exception`, the family that the seal turns into its
// status text.

#include <stdexcept>
#include <string>

namespace zorbel::crypto {

// The general family of this folder.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Every failure of TX509Certificate.
class EOpenSSL : public Exception {
 public:
  using Exception::Exception;
};

// The certificate file holds nothing readable as a certificate in the
// encodings asked for.
class ECertificadoIlegible : public EOpenSSL {
 public:
  using EOpenSSL::EOpenSSL;
};

// The private key file does not exist.
class ENoExisteArchivoException : public Exception {
 public:
  using Exception::Exception;
};

// The key file cannot be opened or parsed, or decryption failed for a reason
// that is not a wrong password nor an unknown algorithm.
class ELlaveLecturaException : public Exception {
 public:
  using Exception::Exception;
};

// The password is empty or wrong.
class ELlavePrivadaClaveIncorrectaException : public Exception {
 public:
  using Exception::Exception;
};

// The key is encrypted with an algorithm the library does not offer (the key
// of a FIEL).
class ELlavePareceSerFiel : public Exception {
 public:
  using Exception::Exception;
};

// The certificate file cannot be parsed as DER or PEM.
class ECertificadoFallaLecturaException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace zorbel::crypto
