/*
 * Reads a whole file, in binary, into a string in 64 KiB chunks.
 */
#include "util/file.h"

#include <fstream>

namespace zorbel::util {

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  char buffer[1 << 16];
  // The final short read fails at end of file, yet gcount still holds the bytes it got.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return content;
}

}  // namespace zorbel::util
