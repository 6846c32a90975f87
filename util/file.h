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

// As WriteFileAtomic, and on disk before it returns true: the file and the
// folder's entry are flushed (fsync), so a crash or power cut right after
// leaves the whole new file. For what exists nowhere else (the PAC's stamp).
bool WriteFileDurable(const std::filesystem::path& path, const std::string& content);

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

}  // namespace zorbel::util
