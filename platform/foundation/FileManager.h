// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class SafeDir;

/// Why a file operation failed: a sentence naming the operation and the path, and the system's code.
struct FileError {
  std::string message;
  std::error_code code;
};

/// A file operation's value or its error.
template <class T>
class [[nodiscard]] FileResult {
 public:
  FileResult(T value) : state_(std::move(value)) {}          // NOLINT(google-explicit-constructor)
  FileResult(FileError error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<0>(state_); }
  T& value() { return std::get<0>(state_); }
  const FileError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, FileError> state_;
};

/// The outcome of an operation without a value: nullopt on success.
using FileStatus = std::optional<FileError>;

/// The program's folders and the file operations it uses. Nothing throws: failures come back as
/// `FileError` values.
///
/// Without a root, caches live in "$XDG_CACHE_HOME/brenvold" (else "~/.cache/brenvold") and
/// documents in "$XDG_DATA_HOME/brenvold/Documents" (else "~/.local/share/brenvold/Documents").
/// With a root (tests), they are "<root>/Caches", "<root>/Documents" and "<root>/tmp". The folders
/// are not created here. Operations on different paths may run on any thread. Below a root, every
/// operation goes as `SafeDir` says: no link below the root is followed, and a file is read or
/// written only when it is the user's plain file with one name.
class FileManager {
 public:
  using Clock = std::chrono::system_clock;

  explicit FileManager(std::optional<std::filesystem::path> root = std::nullopt);

  static FileManager& defaultManager();
  /// Roots the default manager at `root` (nullopt: the user's folders again).
  static void setDefaultRoot(std::optional<std::filesystem::path> root);
  static void setDefaultRootForTesting(std::optional<std::filesystem::path> root) { setDefaultRoot(std::move(root)); }

  std::filesystem::path cachesDirectory() const;
  std::filesystem::path documentsDirectory() const;
  /// A folder for short-lived files; the path ends with a separator.
  std::filesystem::path temporaryDirectory() const;

  bool fileExists(const std::filesystem::path& path) const;
  bool isDirectory(const std::filesystem::path& path) const;
  FileResult<std::uintmax_t> size(const std::filesystem::path& path) const;
  FileResult<Clock::time_point> modificationDate(const std::filesystem::path& path) const;
  FileStatus setModificationDate(const std::filesystem::path& path, Clock::time_point date) const;

  /// The entries of a folder (full paths), sorted.
  FileResult<std::vector<std::filesystem::path>> contentsOfDirectory(const std::filesystem::path& path) const;
  /// Every file and folder below `path`, relative to it, sorted; symbolic links are not followed.
  FileResult<std::vector<std::filesystem::path>> subpathsOfDirectory(const std::filesystem::path& path) const;

  /// Creating a folder that already exists succeeds; a file in its place is an error.
  FileStatus createDirectory(const std::filesystem::path& path, bool withIntermediates = true) const;
  /// Fails when `to` exists already, so nothing is overwritten by accident.
  FileStatus moveItem(const std::filesystem::path& from, const std::filesystem::path& to) const;
  /// Copies a file or a whole folder; fails when `to` exists already.
  FileStatus copyItem(const std::filesystem::path& from, const std::filesystem::path& to) const;
  /// Removes a file or a whole folder; a missing item is an error.
  FileStatus removeItem(const std::filesystem::path& path) const;

  /// Replaces `path` with `bytes` so that readers see the old or the new contents, never a part:
  /// a temporary file beside it is written, flushed to disk and renamed over it. The folder must
  /// exist. New files are readable by their owner only. Without `flushToDisk` (a cache, which is
  /// loaded again when a crash loses it) nothing waits for the disk.
  FileStatus writeAtomically(const std::filesystem::path& path, std::string_view bytes, bool flushToDisk = true) const;
  FileResult<std::string> contentsOfFile(const std::filesystem::path& path) const;

 private:
  /// The root's guard when `path` lies below the root.
  std::optional<SafeDir> guarded(const std::filesystem::path& path) const;

  std::optional<std::filesystem::path> root_;
};

}  // namespace platform
