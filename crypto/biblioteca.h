#pragma once
// The crypto library (OpenSSL 3, linked at build time): its initialisation,
// its error queue, and the small helpers the rest of this folder shares.

#include <string>
#include <string_view>

namespace zorbel::crypto {

// Loads the library's ciphers, digests and error strings. May run any number
// of times. Never fails: the library is linked, so the module and its
// algorithm-table entry are always there.
void InitCryptoLibrary();

// The text of the oldest error in the library's error queue, removing it
// from the queue. With an empty queue, the library's text for error 0.
std::string LastErrorText();

// A PEM password callback that gives none: a file enciphered the old PEM
// way (a "Proc-Type: 4,ENCRYPTED" header) is refused, where the library's
// default would ask for a password on the terminal and hold the run.
int SinClavePem(char* buffer, int size, int rwflag, void* user);

// Overwrites the text's bytes with zeros (in a way the compiler keeps) and
// empties it. For passwords and clear keys before they are released.
void Cleanse(std::string& secret);

// A text that is cleansed when destroyed: passwords and clear key text.
class SecretText {
 public:
  SecretText() = default;
  // Takes the bytes of `text` and cleanses it.
  explicit SecretText(std::string& text) : text_(text) { Cleanse(text); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  // Moves copy the bytes and cleanse the source, so no stray copy is left
  // behind in a short string's inline buffer.
  SecretText(SecretText&& other) : text_(other.text_) { Cleanse(other.text_); }
  SecretText& operator=(SecretText&& other);
  ~SecretText() { Cleanse(text_); }

  std::string& str() { return text_; }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

}  // namespace zorbel::crypto
