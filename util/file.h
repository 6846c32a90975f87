#pragma once
// Whole-file reads and writes. Writes go to a temporary file beside the
// target and are renamed over it, so a file is either the old one or the
// whole new one.

#include <cstddef>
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

// As WriteFileAtomic, and on disk before it returns true: the file and the
// folder's entry are flushed (fsync), so a crash or power cut right after
// leaves the whole new file. For what exists nowhere else (the PAC's stamp).
bool WriteFileDurable(const std::filesystem::path& path, const std::string& content);

// Files that hold a secret (a private key, a database with the PAC's
// password) are readable and writable by their owner alone: mode 0600 on
// POSIX; on Windows an ACL of its own, not inherited, granting only the
// user who runs the program and the system.

// As WriteFileAtomic, the file private from the moment it exists.
bool WriteFilePrivate(const std::filesystem::path& path, const std::string& content);

// Creates `path` empty and private unless something already stands there;
// true when it created it.
bool CreatePrivateFile(const std::filesystem::path& path);

// Makes the existing file `path` private; false when the system refused.
bool MakePrivate(const std::filesystem::path& path);

// Whether the existing file `path` is private as the three above leave it:
// mode 0600 on POSIX; on Windows an ACL that grants access to this process's
// user and the system alone (no entry inherited from the folder, none for
// anyone else). False when it is not, or cannot be read.
bool IsPrivate(const std::filesystem::path& path);

// The file's bytes, or nothing when it cannot be read. It reads whatever
// stands at `path` (a FIFO blocks, a device may never end): only for tests
// and files nobody else can put there; the programs read with ReadInputFile.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

// The largest file a user may hand the programs as input (32 MB).
inline constexpr size_t kMaxInputFileBytes = 32u * 1024u * 1024u;

// The bytes of a file a user names as input, read only when it is a regular
// file of at most `max_bytes`: the kind and size are checked with stat before
// opening, the file is opened without blocking (a FIFO never waits for a
// writer) and checked again on the opened descriptor, and no more than
// `max_bytes` + 1 bytes are ever read (a file that grows past the limit while
// read is refused too). Nothing, with the reason in Spanish in `error` (when
// given), for a missing or unreadable file, a directory, FIFO, device or
// socket, or a file over the limit.
std::optional<std::string> ReadInputFile(const std::filesystem::path& path, std::string* error,
                                         size_t max_bytes = kMaxInputFileBytes);

}  // namespace zorbel::util
