// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/SafeDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

namespace platform {
namespace fs = std::filesystem;
namespace {

// Reaches files and folders below a base folder through descriptors, one level at a time.
// Operations on an entry get its parent from openParent, which splits off the last name and hands
// the rest to walkFolder; the name is then used with an `*at` call on the folder that came back.
// walkFolder opens the base, then each level from the one above, and judges what it opened by
// fstat. Inner steps return an error that says where they stopped, and the public methods pass it
// through named to say what was being attempted. Bases held open sit in one process-wide map
// behind a mutex.
constexpr int kSafeFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// Why `path` (reached on the way to what was asked for) was refused.
FileError refusedAt(const fs::path& path, const std::string& why, std::errc code) {
  return FileError{path.string() + ": " + why, std::make_error_code(code)};
}

/// Why a call on `path` failed, from errno. An open that met a link says so: O_NOFOLLOW answers
/// ELOOP.
FileError openFailure(const fs::path& path) {
  // Copied first, because building the message allocates and may change errno. Callers must
  // likewise call this before anything else that can set it.
  const int code = errno;
  if (code == ELOOP)
    return refusedAt(path, "a symbolic link is not followed", std::errc::too_many_symbolic_link_levels);
  // A non-blocking open for writing of a FIFO without a reader gives ENXIO, as does opening a
  // socket, so walkFile can stop here before fileRefusal sees the type.
  if (code == ENXIO) return refusedAt(path, "it is no plain file", std::errc::no_such_device_or_address);
  return FileError{path.string() + ": " + std::strerror(code), std::error_code(code, std::generic_category())};
}

/// `error`, met on the way, as the failure of the operation `what` on `path`.
FileError named(std::string_view what, const fs::path& path, FileError error) {
  const std::string own = path.string() + ": ";
  // The path is not said twice. For `/d/a/b`, an error at `/d/a/b: ` keeps its one prefix, while
  // one met at `/d/a` becomes `Could not open /d/a/b: /d/a: it is not a folder`.
  error.message = std::string(what) + " " + (error.message.starts_with(own) ? "" : own) + error.message;
  return error;
}

bool writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure too, since retrying without progress could loop for good.
    // Short writes are normal and go round again with the rest.
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

/// Six letters or digits, as mkstemp's.
std::string temporarySuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One generator per thread needs no lock. A suffix may still repeat a name in use, which the
  // O_EXCL open in writeAtomically detects.
  thread_local std::mt19937 random{std::random_device{}()};
  // The bounds are inclusive and sizeof counts the closing NUL: 62 characters make 63 bytes, so 61
  // is the last usable index.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kLetters[pick(random)];
  return suffix;
}

/// The bases held open (see `SafeDir::holdBase`), by their normal path.
struct HeldBases {
  std::mutex mutex;
  std::map<fs::path, FileDescriptor> folders;
};

HeldBases& heldBases() {
  static auto* held = new HeldBases();  // never destroyed: files may be written during exit
  return *held;
}

/// Removes everything in the open folder `folder` (no link followed). False with errno set.
bool emptySafeFolder(int folder) {
  // The names are collected before the first removal, so the folder does not change under its own
  // listing. An entry added afterwards makes the caller's AT_REMOVEDIR fail, as that takes only an
  // empty folder.
  const auto names = SafeDir::namesIn(folder);
  if (!names) return false;
  for (const auto& name : *names) {
    if (::unlinkat(folder, name.c_str(), 0) == 0) continue;
    // Unlinking a folder without AT_REMOVEDIR gives EISDIR on Linux and EPERM under POSIX. EPERM
    // can also concern a file, in which case the O_DIRECTORY open below fails.
    if (errno != EISDIR && errno != EPERM) return false;
    FileDescriptor inner(::openat(folder, name.c_str(), kSafeFolderFlags));
    // The contents must go before the folder itself. Each level of nesting keeps one descriptor
    // open until its recursion returns.
    if (!inner.valid() || !emptySafeFolder(inner.get()) || ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
      return false;
  }
  return true;
}

}  // namespace

SafeDir::SafeDir(const fs::path& base) : base_(base.lexically_normal()) {
  // Normalising keeps a trailing slash, which would make `/d/x/` and `/d/x` different bases and
  // different map keys. `/d/x/` has an empty filename, so its parent `/d/x` is taken; `/` has no
  // relative part and stays.
  if (!base_.has_filename() && base_.has_relative_path()) base_ = base_.parent_path();
}

bool SafeDir::holds(const fs::path& path) const {
  // Whole names are compared, not characters: below `/d`, `/d/x` gives `x` and `/d` gives `.`,
  // while `/d2` gives `../d2` and is outside. The result is empty when one path is absolute and
  // the other relative.
  const auto relative = path.lexically_normal().lexically_relative(base_);
  return !relative.empty() && *relative.begin() != "..";
}

std::string SafeDir::folderRefusal(const struct ::stat& info) {
  if (S_ISLNK(info.st_mode)) return "a symbolic link is not followed";
  if (!S_ISDIR(info.st_mode)) return "it is not a folder";
  if (info.st_uid != ::geteuid()) return "it belongs to another user";
  // Only write bits matter: 0775 is refused for its group bit, while 0755 passes.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "other users may write in it";
  return {};
}

std::string SafeDir::fileRefusal(const struct ::stat& info) {
  if (S_ISLNK(info.st_mode)) return "a symbolic link is not followed";
  if (!S_ISREG(info.st_mode)) return "it is no plain file";
  // A count of 0, for a file unlinked after it was opened, is refused as well.
  if (info.st_nlink != 1) return "it has another name too (a hard link)";
  if (info.st_uid != ::geteuid()) return "it belongs to another user";
  return {};
}

void SafeDir::holdBase(const fs::path& base, FileDescriptor folder) {
  auto& held = heldBases();
  std::lock_guard lock(held.mutex);
  // The key goes through the constructor's normalising, so it matches the base_ that openBase
  // looks up. Holding the same base again replaces the earlier folder.
  held.folders.insert_or_assign(SafeDir(base).base(), std::move(folder));
}

void SafeDir::releaseBase(const fs::path& base) {
  auto& held = heldBases();
  std::lock_guard lock(held.mutex);
  // Releasing a base that is not held does nothing. Folders already obtained from openBase have
  // descriptors of their own and stay usable.
  held.folders.erase(SafeDir(base).base());
}

bool SafeDir::holdsBase(const fs::path& base) {
  auto& held = heldBases();
  std::lock_guard lock(held.mutex);
  return held.folders.contains(SafeDir(base).base());
}

// The lock spans the openat, so releaseBase cannot drop the held descriptor while it is in use.
// The route by path has no O_NOFOLLOW, so a link at the base itself is followed there; walkFolder
// then checks the folder it led to.
FileResult<FileDescriptor> SafeDir::openBase() const {
  {
    auto& held = heldBases();
    std::lock_guard lock(held.mutex);
    if (auto found = held.folders.find(base_); found != held.folders.end()) {
      // Opening `.` gives a descriptor with its own read position, which a dup would share with
      // the held folder and with every other listing of it.
      FileDescriptor folder(::openat(found->second.get(), ".", kSafeFolderFlags));
      if (!folder.valid()) return openFailure(base_);
      return folder;
    }
  }
  // The base as the user named it.
  FileDescriptor folder(::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return openFailure(base_);
  return folder;
}

FileResult<FileDescriptor> SafeDir::openFolderIn(int parent, const std::string& name, const fs::path& path) {
  FileDescriptor folder(::openat(parent, name.c_str(), kSafeFolderFlags));
  if (folder.valid()) return folder;
  const int code = errno;
  // O_DIRECTORY answers a link with ENOTDIR: it is told as the link it is.
  struct ::stat info {};
  // This lookup only chooses the message; the folder is refused whichever way it turns out. The
  // saved code is put back because fstatat may have changed errno.
  if (code == ENOTDIR && ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    errno = ELOOP;
  } else {
    errno = code;
  }
  return openFailure(path);
}

FileResult<FileDescriptor> SafeDir::walkFolder(const fs::path& path, bool create) const {
  // Normalising leaves `..` only at the front of the relative path, so testing the first name is
  // enough: with base `/d`, `/d/a/../../e` becomes `/e` and then `../e`.
  const auto relative = path.lexically_normal().lexically_relative(base_);
  if (relative.empty() || *relative.begin() == "..") {
    return refusedAt(path, "it is not in " + base_.string(), std::errc::invalid_argument);
  }
  // The base, then below it one name at a time.
  auto base = openBase();
  if (!base) return base.error();
  FileDescriptor folder = std::move(base.value());
  fs::path reached = base_;
  for (const auto& name : relative) {
    struct ::stat info {};
    // Each folder is checked through its descriptor before anything in it is opened, so the next
    // name is looked up in the very folder that passed.
    if (::fstat(folder.get(), &info) != 0) return openFailure(reached);
    if (auto why = folderRefusal(info); !why.empty()) {
      return refusedAt(reached, why, std::errc::permission_denied);
    }
    // The base itself comes as the single name `.`, and a trailing slash as an empty name; neither
    // is a level to open.
    if (name == "." || name.empty()) continue;
    reached /= name;
    auto next = openFolderIn(folder.get(), name.string(), reached);
    if (!next && next.error().code == std::errc::no_such_file_or_directory && create) {
      // EEXIST means that someone else made the entry since the failed open. The second open
      // decides in both cases, so a link or a file put there is still refused.
      if (::mkdirat(folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return openFailure(reached);
      next = openFolderIn(folder.get(), name.string(), reached);
    }
    if (!next) return next.error();
    folder = std::move(next.value());
  }
  // The loop checks a folder before stepping out of it, which leaves the last one reached to be
  // checked here.
  struct ::stat info {};
  if (::fstat(folder.get(), &info) != 0) return openFailure(reached);
  if (auto why = folderRefusal(info); !why.empty()) {
    return refusedAt(reached, why, std::errc::permission_denied);
  }
  return folder;
}

FileResult<FileDescriptor> SafeDir::openFolder(const fs::path& path, bool create) const {
  auto folder = walkFolder(path, create);
  if (!folder) return named(create ? "Could not create the folder" : "Could not open", path, folder.error());
  return folder;
}

FileResult<FileDescriptor> SafeDir::openFile(const fs::path& path, int flags) const {
  auto file = walkFile(path, flags);
  if (!file) return named("Could not open", path, file.error());
  return file;
}

FileResult<FileDescriptor> SafeDir::openParent(const fs::path& path, bool create, std::string* name) const {
  auto normal = path.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();  // "a/b/" is "a/b"
  // The base has no parent inside itself, so it is refused as an entry. With base `/d`, `/d/a/f`
  // gives folder `/d/a` and name `f`, and `/d/f` gives the base.
  if (!normal.has_filename() || normal == base_ || !holds(normal)) {
    return refusedAt(path, "it is no file in " + base_.string(), std::errc::invalid_argument);
  }
  *name = normal.filename().string();
  return walkFolder(normal.parent_path(), create);
}

// O_TRUNC is masked out rather than refused, so a caller passing it gets the file with its
// contents intact. The mode 0600 matters only when O_CREAT makes the file.
FileResult<FileDescriptor> SafeDir::walkFile(const fs::path& path, int flags) const {
  std::string name;
  auto folder = openParent(path, false, &name);
  if (!folder) return folder.error();
  // Not blocking: a FIFO in its place is refused, not waited on.
  FileDescriptor file(::openat(folder.value().get(), name.c_str(),
                               (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  if (!file.valid()) return openFailure(path);
  struct ::stat info {};
  if (::fstat(file.get(), &info) != 0) return openFailure(path);
  // The opened file is judged, not its name, so what passes is what the caller receives.
  if (auto why = fileRefusal(info); !why.empty()) return refusedAt(path, why, std::errc::permission_denied);
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  return file;
}

FileResult<std::string> SafeDir::read(const fs::path& path) const {
  auto result = [&]() -> FileResult<std::string> {
    // walkFile is used instead of openFile so that the error is named once, as a failure to read.
    auto file = walkFile(path, O_RDONLY);
    if (!file) return file.error();
    std::string bytes;
    // Room for the whole file at once: a long one is not copied as its text grows.
    if (struct ::stat info{}; ::fstat(file.value().get(), &info) == 0 && info.st_size > 0) {
      // The size is only a hint. The loop reads until the end, so a file that grew, or one
      // reporting size 0, is still read whole.
      bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(file.value().get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return openFailure(path);
      if (got == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }();
  if (!result) return named("Could not read", path, result.error());
  return result;
}

FileResult<MappedFile> SafeDir::map(const fs::path& path) const {
  auto result = [&]() -> FileResult<MappedFile> {
    auto file = walkFile(path, O_RDONLY);
    if (!file) return file.error();
    struct ::stat info {};
    if (::fstat(file.value().get(), &info) != 0) return openFailure(path);
    // mmap rejects a length of 0, so an empty file yields an empty MappedFile.
    if (info.st_size <= 0) return MappedFile();
    const auto size = static_cast<std::size_t>(info.st_size);
    // Its pages are mapped at once: no fault for each as it is read.
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.value().get(), 0);
    if (data == MAP_FAILED) return openFailure(path);
    // The mapping outlives the descriptor, which closes when the lambda returns.
    return MappedFile(static_cast<const char*>(data), size);
  }();
  if (!result) return named("Could not read", path, result.error());
  return result;
}

FileStatus SafeDir::writeAtomically(const fs::path& path, std::string_view bytes, bool flushToDisk) const {
  return writeAtomically(
      path, [bytes](const Sink& sink) { sink(bytes); }, flushToDisk);
}

FileStatus SafeDir::writeAtomically(const fs::path& path, const std::function<void(const Sink&)>& produce,
                                    bool flushToDisk) const {
  auto failure = [&]() -> FileStatus {
    std::string name;
    auto folder = openParent(path, false, &name);
    if (!folder) return folder.error();
    const int dir = folder.value().get();
    std::string temporary;
    FileDescriptor file;
    // Only a name already taken is retried, up to 100 times; any other error ends the loop at
    // once. O_EXCL guarantees that the file written is newly made here.
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
      temporary = "." + name + "." + temporarySuffix();
      file =
          FileDescriptor(::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!file.valid() && errno != EEXIST) break;
    }
    if (!file.valid()) return openFailure(path);
    int failure = 0;
    produce([&](std::string_view piece) {
      // The first error is kept and later pieces are skipped, so a producer that ignores the false
      // result cannot have a file with a gap renamed into place. The sink refers to locals here
      // and must not be kept after `produce` returns.
      if (failure == 0 && !writeWhole(file.get(), piece)) failure = errno != 0 ? errno : EIO;
      return failure == 0;
    });
    // Flushing comes before the rename, so that after a crash the final name does not stand for
    // data that never reached the disk.
    if (failure == 0 && flushToDisk && ::fsync(file.get()) != 0) failure = errno;
    file.reset();
    // The rename replaces the old entry in one step: whoever opens the name gets the old file or
    // the new one whole. Both names are in the same folder, so it does not cross file systems.
    if (failure == 0 && ::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) failure = errno;
    if (failure != 0) {
      ::unlinkat(dir, temporary.c_str(), 0);
      // The unlink may have changed errno, and openFailure reads it from there.
      errno = failure;
      return openFailure(path);
    }
    // The new file is already in place by now, so the outcome of this flush is not reported.
    if (flushToDisk) ::fsync(dir);  // the rename itself
    return std::nullopt;
  }();
  if (failure) return named("Could not write", path, std::move(*failure));
  return std::nullopt;
}

FileStatus SafeDir::remove(const fs::path& path) const {
  auto failure = [&]() -> FileStatus {
    std::string name;
    auto folder = openParent(path, false, &name);
    if (!folder) return folder.error();
    const int dir = folder.value().get();
    if (::unlinkat(dir, name.c_str(), 0) == 0) return std::nullopt;
    if (errno != EISDIR && errno != EPERM) return openFailure(path);
    FileDescriptor inner(::openat(dir, name.c_str(), kSafeFolderFlags));
    // Removal of a folder is not one step: if it fails partway, the entries already unlinked are
    // gone.
    if (!inner.valid() || !emptySafeFolder(inner.get()) || ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0) {
      return openFailure(path);
    }
    return std::nullopt;
  }();
  if (failure) return named("Could not remove", path, std::move(*failure));
  return std::nullopt;
}

FileStatus SafeDir::rename(const fs::path& from, const fs::path& to) const {
  auto failure = [&]() -> FileStatus {
    std::string fromName, toName;
    auto fromFolder = openParent(from, false, &fromName);
    if (!fromFolder) return fromFolder.error();
    auto toFolder = openParent(to, false, &toName);
    if (!toFolder) return toFolder.error();
    // RENAME_NOREPLACE makes the test for an existing target and the move a single kernel step, so
    // nothing created in between is overwritten.
    if (::renameat2(fromFolder.value().get(), fromName.c_str(), toFolder.value().get(), toName.c_str(),
                    RENAME_NOREPLACE) != 0) {
      return openFailure(to);
    }
    return std::nullopt;
  }();
  if (failure) return named("Could not move " + from.string() + " to", to, std::move(*failure));
  return std::nullopt;
}

FileResult<struct ::stat> SafeDir::status(const fs::path& path) const {
  auto result = [&]() -> FileResult<struct ::stat> {
    struct ::stat info {};
    // openParent refuses the base, so its status comes from the walked folder. Other entries are
    // looked up without fileRefusal or folderRefusal, so a link or another user's file is reported
    // too.
    if (SafeDir(path).base() == base_) {
      auto folder = walkFolder(path, false);
      if (!folder) return folder.error();
      if (::fstat(folder.value().get(), &info) != 0) return openFailure(path);
      return info;
    }
    std::string name;
    auto folder = openParent(path, false, &name);
    if (!folder) return folder.error();
    if (::fstatat(folder.value().get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return openFailure(path);
    }
    return info;
  }
  ();
  if (!result) return named("Could not read", path, result.error());
  return result;
}

FileResult<std::vector<std::string>> SafeDir::names(const fs::path& path) const {
  auto result = [&]() -> FileResult<std::vector<std::string>> {
    auto folder = walkFolder(path, false);
    if (!folder) return folder.error();
    auto found = namesIn(folder.value().get());
    if (!found) return openFailure(path);
    return std::move(*found);
  }();
  if (!result) return named("Could not list", path, result.error());
  return result;
}

std::optional<std::vector<std::string>> SafeDir::namesIn(int folder) {
  // The duplicate shares its read position with `folder`, so callers pass a freshly opened one;
  // after a listing it stands at the end.
  const int listed = ::dup(folder);  // the listing closes its own descriptor
  if (listed < 0) return std::nullopt;
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    // fdopendir owns the descriptor only on success, so here it is closed by hand, with errno kept
    // for the caller.
    const int error = errno;
    ::close(listed);
    errno = error;
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // emptySafeFolder descends into the names returned, and `..` would lead it out of the folder.
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace platform
