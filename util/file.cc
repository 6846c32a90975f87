#include "util/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace zorbel::util {

namespace {

// Writes `content` to a temporary file beside `path`; its name, or empty
// when it could not be written whole (nothing is left behind then).
std::filesystem::path WriteTemporary(const std::filesystem::path& path,
                                     const std::string& content) {
  auto tmp = path;
  tmp += ".tmp" + std::to_string(::getpid());
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  if (!out) return {};
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.flush();
  if (!out) {
    out.close();
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return {};
  }
  return tmp;
}

// Creates `path` with `content` when the file system links no files: the
// exclusive create still refuses an existing file.
bool WriteNewFileDirect(const std::filesystem::path& path, const std::string& content,
                        bool* exists) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *exists = errno == EEXIST;
    return false;
  }
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = ::close(fd) == 0 && written == content.size();
  if (!ok) ::unlink(path.c_str());
  return ok;
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, const std::string& content) {
  const auto tmp = WriteTemporary(path, content);
  if (tmp.empty()) return false;
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

bool WriteNewFileAtomic(const std::filesystem::path& path, const std::string& content,
                        bool* exists) {
  *exists = false;
  const auto tmp = WriteTemporary(path, content);
  if (tmp.empty()) return false;
  // A link, unlike a rename, never replaces its target.
  const int linked = ::link(tmp.c_str(), path.c_str());
  const int link_errno = errno;
  ::unlink(tmp.c_str());
  if (linked == 0) return true;
  if (link_errno == EEXIST) {
    *exists = true;
    return false;
  }
  if (link_errno == EPERM || link_errno == EOPNOTSUPP || link_errno == ENOSYS) {
    return WriteNewFileDirect(path, content, exists);
  }
  return false;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return content;
}

}  // namespace zorbel::util
