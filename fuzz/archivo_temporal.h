#pragma once
// Fuzz-only: the readers that take a path get the input through a file of
// this process in the temporary folder, rewritten for every input and
// removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace zorbel::fuzz {

class ArchivoTemporal {
 public:
  explicit ArchivoTemporal(const std::string& extension)
      : path_(std::filesystem::temp_directory_path() /
              ("zorbel-fuzz-" + std::to_string(getpid()) + extension)) {}
  ~ArchivoTemporal() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  ArchivoTemporal(const ArchivoTemporal&) = delete;
  ArchivoTemporal& operator=(const ArchivoTemporal&) = delete;

  const std::filesystem::path& Escribir(const uint8_t* data, size_t size) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path_;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace zorbel::fuzz
