#pragma once
// Whole-file reads and writes. Writes go to a temporary file beside the
// target and are renamed over it, so a file is either the old one or the
// whole new one.

#include <filesystem>
#include <optional>
#include <string>

namespace zorbel::util {

// Writes `content` to `path`, creating or replacing it. False on failure
// (nothing half-written is left behind).
bool WriteFileAtomic(const std::filesystem::path& path, const std::string& content);

// Writes `content` to `path` as WriteFileAtomic does, but only as a new
// file: an existing `path` is left as it is and the result is false with
// `*exists` set (two writers racing for one name: one wins, the other is
// told). False with `*exists` clear on any other failure.
bool WriteNewFileAtomic(const std::filesystem::path& path, const std::string& content,
                        bool* exists);

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

}  // namespace zorbel::util
