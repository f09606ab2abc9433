// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/MappedFile.h"

namespace platform {

/// A folder that is this user's alone (a program's data home), and what lies below it, reached
/// only from the folder itself: each level is opened from the one above it without following a
/// symbolic link (openat with O_NOFOLLOW), so that no name below the base can be swapped for a link
/// between a check and its use. A folder is used only when it is this user's and no other user may
/// write in it; a file is read or written only when it is this user's plain file with no other
/// name (a hard link may be a file outside), opened without waiting (a FIFO would hold the program).
/// The base's own path is taken as given (the user named it); it must be this user's folder that
/// no other user may write in. A base the program holds open (`holdBase`, the data home) is reached
/// through that open folder, never through its path again: what is put at the path meanwhile (a
/// link to elsewhere) is not used.
class SafeDir {
 public:
  explicit SafeDir(const std::filesystem::path& base);

  const std::filesystem::path& base() const { return base_; }
  /// Whether `path` (absolute, as the base) is the base or lies below it, by its names.
  bool holds(const std::filesystem::path& path) const;

  /// The folder at `path`, opened. With `create`, missing levels are made (owner-only).
  FileResult<FileDescriptor> openFolder(const std::filesystem::path& path, bool create = false) const;
  /// The file at `path` with `flags` (O_RDONLY, O_RDWR or O_WRONLY, O_APPEND, O_CREAT, O_EXCL; never
  /// O_TRUNC, which would cut a file before it is checked). Made owner-only. The descriptor blocks.
  FileResult<FileDescriptor> openFile(const std::filesystem::path& path, int flags) const;
  /// The whole of the file at `path`.
  FileResult<std::string> read(const std::filesystem::path& path) const;
  /// The whole of the file at `path`, mapped into memory rather than copied: for a long file that is
  /// only ever replaced whole (see MappedFile).
  FileResult<MappedFile> map(const std::filesystem::path& path) const;
  /// Replaces the file at `path` (its folder exists) with `bytes`: a temporary ".<name>.XXXXXX"
  /// beside it (owner-only) is written, flushed unless not `flushToDisk`, and renamed over it.
  FileStatus writeAtomically(const std::filesystem::path& path, std::string_view bytes, bool flushToDisk = true) const;
  /// Takes the bytes of a file, piece by piece; false once a write has failed (what follows is dropped).
  using Sink = std::function<bool(std::string_view piece)>;
  /// The same, with the bytes that `produce` hands its sink: a large file is written without a
  /// copy of it all in memory.
  FileStatus writeAtomically(const std::filesystem::path& path, const std::function<void(const Sink&)>& produce,
                             bool flushToDisk = true) const;
  /// Removes the entry at `path`: a file or a link itself, or a folder with what is in it (no link
  /// followed). A missing entry is an error.
  FileStatus remove(const std::filesystem::path& path) const;
  /// Renames `from` to `to`, refused when `to` exists.
  FileStatus rename(const std::filesystem::path& from, const std::filesystem::path& to) const;
  /// What the entry at `path` itself is (a link is not followed).
  FileResult<struct ::stat> status(const std::filesystem::path& path) const;
  /// The names in the folder at `path`, unsorted.
  FileResult<std::vector<std::string>> names(const std::filesystem::path& path) const;

  /// Reaches the base `base` through `folder` (opened from it) from now on, in every SafeDir of the
  /// process, until `releaseBase`.
  static void holdBase(const std::filesystem::path& base, FileDescriptor folder);
  static void releaseBase(const std::filesystem::path& base);
  /// Whether the base `base` is held open.
  static bool holdsBase(const std::filesystem::path& base);

  /// The folder `name` in the open folder `parent`, opened without following a link; a link there
  /// is told as such ("a symbolic link is not followed"), found at `path`.
  static FileResult<FileDescriptor> openFolderIn(int parent, const std::string& name,
                                                 const std::filesystem::path& path);

  /// The names in the open folder `folder`, unsorted; nothing, with errno set, when it cannot be listed.
  static std::optional<std::vector<std::string>> namesIn(int folder);

  /// Why `info`, found at `path`, is no folder of this user's that others cannot write in; empty
  /// when it is one.
  static std::string folderRefusal(const struct ::stat& info);
  /// Why `info` is no plain file of this user's with one name; empty when it is one.
  static std::string fileRefusal(const struct ::stat& info);

 private:
  /// As openFolder and openFile, the error naming where on the way it failed.
  FileResult<FileDescriptor> walkFolder(const std::filesystem::path& path, bool create) const;
  FileResult<FileDescriptor> walkFile(const std::filesystem::path& path, int flags) const;
  /// The folder that holds `path`, and the last name of `path`.
  FileResult<FileDescriptor> openParent(const std::filesystem::path& path, bool create, std::string* name) const;
  /// The base, opened: through the folder held for it, else through its path.
  FileResult<FileDescriptor> openBase() const;

  std::filesystem::path base_;
};

}  // namespace platform
