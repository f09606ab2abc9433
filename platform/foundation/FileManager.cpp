// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/foundation/SafeDir.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

// Carries out file operations in two ways: through SafeDir when a root is set and the path lies
// below it, otherwise directly with std::filesystem and POSIX calls. Operations on a path ask
// guarded() first and go the direct way only when it returns nothing. Failures come back as
// FileError values, built from an error code by makeError or from errno by errnoError. The shared
// default manager sits in a slot that defaultMutex() protects, and setting a new root replaces the
// manager as a whole.
FileError makeError(std::string_view what, const fs::path& path, std::error_code code) {
  return FileError{std::string(what) + " " + path.string() + ": " + code.message(), code};
}

// Reads errno, so call it right after the failed call, before cleanup such as unlink can change
// the value.
FileError errnoError(std::string_view what, const fs::path& path) {
  return makeError(what, path, std::error_code(errno, std::generic_category()));
}

// With HOME=/home/a and the variable unset or relative, ".cache" gives /home/a/.cache; without a
// usable HOME it gives /tmp/.cache.
fs::path userFolder(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;  // relative values are invalid and ignored
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / fallbackBelowHome;
}

// write() may take fewer bytes than asked: of 10 bytes it may take 4, and the loop then offers the
// other 6. On false, errno still holds the cause for the caller, and part of the bytes may have
// been written.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // A signal came before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A function-local static is built on first use, so the default manager can also be asked for
// while other statics are being initialised.
std::mutex& defaultMutex() {
  static std::mutex mutex;
  return mutex;
}

// Touch the slot only while holding defaultMutex(); it stays null until the first use or the first
// setDefaultRoot().
std::unique_ptr<FileManager>& defaultSlot() {
  static std::unique_ptr<FileManager> manager;
  return manager;
}

FileManager::Clock::time_point modifiedAt(const struct ::stat& info) {
  const auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return FileManager::Clock::time_point(std::chrono::duration_cast<FileManager::Clock::duration>(since));
}

/// `path` and every file and folder below it, relative to `top`, through `home` (no link entered).
FileStatus collectSubpaths(const SafeDir& home, const fs::path& top, const fs::path& path,
                           std::vector<fs::path>* entries) {
  auto names = home.names(path);
  if (!names) return names.error();
  for (const auto& name : names.value()) {
    const auto entry = path / name;
    // With top /r/a, the entry /r/a/b/c is stored as b/c. `top` stays the same through the
    // recursion while `path` descends.
    entries->push_back(entry.lexically_relative(top));
    auto status = home.status(entry);
    // An entry whose status cannot be read stays in the list but is not descended into; only a
    // folder that cannot be listed ends the walk with an error.
    if (status && S_ISDIR(status.value().st_mode)) {
      if (auto error = collectSubpaths(home, top, entry, entries)) return error;
    }
  }
  return std::nullopt;
}

}  // namespace

FileManager::FileManager(std::optional<fs::path> root) : root_(std::move(root)) {}

// Nothing means that the caller works on the path directly: either there is no root, or the path
// lies outside it.
std::optional<SafeDir> FileManager::guarded(const fs::path& path) const {
  if (!root_) return std::nullopt;
  SafeDir home(*root_);
  if (!home.holds(path)) return std::nullopt;
  return home;
}

FileManager& FileManager::defaultManager() {
  std::lock_guard lock(defaultMutex());
  if (!defaultSlot()) defaultSlot() = std::make_unique<FileManager>();
  return *defaultSlot();
}

// The old manager is destroyed here, so references that defaultManager() handed out before must
// not be used afterwards.
void FileManager::setDefaultRoot(std::optional<fs::path> root) {
  std::lock_guard lock(defaultMutex());
  defaultSlot() = std::make_unique<FileManager>(std::move(root));
}

fs::path FileManager::cachesDirectory() const {
  if (root_) return *root_ / "Caches";
  return userFolder("XDG_CACHE_HOME", ".cache") / "brenvold";
}

fs::path FileManager::documentsDirectory() const {
  if (root_) return *root_ / "Documents";
  return userFolder("XDG_DATA_HOME", ".local/share") / "brenvold" / "Documents";
}

fs::path FileManager::temporaryDirectory() const {
  // Appending an empty component adds the final separator: root /r gives /r/tmp/.
  if (root_) return *root_ / "tmp" / "";
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  if (error) folder = "/tmp";
  return folder / "";
}

bool FileManager::fileExists(const fs::path& path) const {
  if (auto home = guarded(path)) return home->status(path).ok();
  std::error_code error;
  return fs::exists(path, error);
}

bool FileManager::isDirectory(const fs::path& path) const {
  if (auto home = guarded(path)) {
    auto status = home->status(path);
    return status && S_ISDIR(status.value().st_mode);
  }
  std::error_code error;
  return fs::is_directory(path, error);
}

FileResult<std::uintmax_t> FileManager::size(const fs::path& path) const {
  if (auto home = guarded(path)) {
    auto status = home->status(path);
    if (!status) return status.error();
    if (!S_ISREG(status.value().st_mode)) {
      return makeError("Could not read the size of", path, std::make_error_code(std::errc::is_a_directory));
    }
    return static_cast<std::uintmax_t>(status.value().st_size);
  }
  std::error_code error;
  // What file_size does for a folder is left to the implementation, so folders are refused first.
  // An error of this check is not looked at, because file_size sets `error` anew.
  if (fs::is_directory(path, error)) {
    return makeError("Could not read the size of", path, std::make_error_code(std::errc::is_a_directory));
  }
  const auto bytes = fs::file_size(path, error);
  if (error) return makeError("Could not read the size of", path, error);
  return bytes;
}

FileResult<FileManager::Clock::time_point> FileManager::modificationDate(const fs::path& path) const {
  if (auto home = guarded(path)) {
    auto status = home->status(path);
    if (!status) return status.error();
    return modifiedAt(status.value());
  }
  std::error_code error;
  const auto time = fs::last_write_time(path, error);
  if (error) return makeError("Could not read the modification date of", path, error);
  // The file clock may count from another epoch than the system clock, so the time is converted,
  // not just cast.
  return std::chrono::time_point_cast<Clock::duration>(fs::file_time_type::clock::to_sys(time));
}

FileStatus FileManager::setModificationDate(const fs::path& path, Clock::time_point date) const {
  if (auto home = guarded(path)) {
    // Reading access is enough: futimens lets the file's owner set times without a descriptor open
    // for writing.
    auto file = home->openFile(path, O_RDONLY);
    if (!file) return file.error();
    const auto since = date.time_since_epoch();
    // Rounds down, not towards zero, because tv_nsec must lie between 0 and 999999999. For a date
    // 1.5 s before 1970 this gives -2 s and 500000000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
    // modification time.
    const struct ::timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(seconds.count()),
         static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())}};
    if (::futimens(file.value().get(), times) != 0) return errnoError("Could not set the modification date of", path);
    return std::nullopt;
  }
  std::error_code error;
  fs::last_write_time(
      path, std::chrono::time_point_cast<fs::file_time_type::duration>(fs::file_time_type::clock::from_sys(date)),
      error);
  if (error) return makeError("Could not set the modification date of", path, error);
  return std::nullopt;
}

FileResult<std::vector<fs::path>> FileManager::contentsOfDirectory(const fs::path& path) const {
  std::vector<fs::path> entries;
  if (auto home = guarded(path)) {
    auto names = home->names(path);
    if (!names) return names.error();
    for (const auto& name : names.value()) entries.push_back(path / name);
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  std::error_code error;
  // increment(error) is used because ++ would throw. A failure to open or to advance ends the
  // loop, and the partial list is dropped for the error.
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  if (error) return makeError("Could not list", path, error);
  std::sort(entries.begin(), entries.end());
  return entries;
}

FileResult<std::vector<fs::path>> FileManager::subpathsOfDirectory(const fs::path& path) const {
  std::vector<fs::path> entries;
  if (auto home = guarded(path)) {
    if (auto error = collectSubpaths(*home, path, path, &entries)) return *error;
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  std::error_code error;
  for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path().lexically_relative(path));
  }
  if (error) return makeError("Could not list", path, error);
  std::sort(entries.begin(), entries.end());
  return entries;
}

FileStatus FileManager::createDirectory(const fs::path& path, bool withIntermediates) const {
  if (auto home = guarded(path)) {
    // openFolder is not told about withIntermediates, so a missing parent has to be refused before
    // the call.
    if (!withIntermediates && !isDirectory(path.lexically_normal().parent_path())) {
      return makeError("Could not create the folder", path, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    auto folder = home->openFolder(path, /*create=*/true);
    if (!folder) return folder.error();
    return std::nullopt;
  }
  std::error_code error;
  if (withIntermediates)
    fs::create_directories(path, error);
  else
    fs::create_directory(path, error);
  // Creating may report no error when something exists already. A folder there counts as success,
  // while anything else becomes file_exists.
  if (!error && !fs::is_directory(path, error)) error = std::make_error_code(std::errc::file_exists);
  if (error) return makeError("Could not create the folder", path, error);
  return std::nullopt;
}

FileStatus FileManager::moveItem(const fs::path& from, const fs::path& to) const {
  auto home = guarded(from);
  if (home && home->holds(to)) return home->rename(from, to);
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is gone can still be moved.
  if (!fs::exists(fs::symlink_status(from, error))) {
    return makeError("Could not move", from, std::make_error_code(std::errc::no_such_file_or_directory));
  }
  // rename() would silently replace an existing file, so the target is checked first; a dangling
  // link there counts as existing too.
  if (fs::exists(fs::symlink_status(to, error))) {
    return makeError("Could not move " + from.string() + " to", to, std::make_error_code(std::errc::file_exists));
  }
  fs::rename(from, to, error);
  // A rename cannot cross file systems. The source is removed only after the copy succeeded; when
  // that removal fails, its error is returned and both items exist.
  if (error == std::errc::cross_device_link) {
    if (auto copyError = copyItem(from, to)) return copyError;
    return removeItem(from);
  }
  if (error) return makeError("Could not move " + from.string() + " to", to, error);
  return std::nullopt;
}

FileStatus FileManager::copyItem(const fs::path& from, const fs::path& to) const {
  if (auto home = guarded(from); home && !isDirectory(from)) {
    // A file of the data home is read as one of its own; the copy is a new file.
    auto bytes = home->read(from);
    if (!bytes) return bytes.error();
    if (auto target = guarded(to)) {
      // O_EXCL makes the check for an existing target and its creation one step.
      auto file = target->openFile(to, O_WRONLY | O_CREAT | O_EXCL);
      if (!file) return file.error();
      if (!writeAll(file.value().get(), bytes.value()))
        return errnoError("Could not copy " + from.string() + " to", to);
      return std::nullopt;
    }
    FileDescriptor file(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // The write is skipped when the open failed, so errno belongs to whichever of the two calls
    // went wrong.
    if (!file.valid() || !writeAll(file.get(), bytes.value())) {
      return errnoError("Could not copy " + from.string() + " to", to);
    }
    return std::nullopt;
  }
  std::error_code error;
  if (fs::exists(fs::symlink_status(to, error))) {
    return makeError("Could not copy " + from.string() + " to", to, std::make_error_code(std::errc::file_exists));
  }
  // Links are copied as links, not as the files they point to.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) return makeError("Could not copy " + from.string() + " to", to, error);
  return std::nullopt;
}

FileStatus FileManager::removeItem(const fs::path& path) const {
  if (auto home = guarded(path)) return home->remove(path);
  std::error_code error;
  const auto removed = fs::remove_all(path, error);
  // remove_all reports a missing path as 0 items removed and no error, so that case is turned into
  // one here.
  if (!error && removed == 0) error = std::make_error_code(std::errc::no_such_file_or_directory);
  if (error) return makeError("Could not remove", path, error);
  return std::nullopt;
}

FileStatus FileManager::writeAtomically(const fs::path& path, std::string_view bytes, bool flushToDisk) const {
  if (auto home = guarded(path)) return home->writeAtomically(path, bytes, flushToDisk);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // For /d/a.txt the pattern is /d/.a.txt.XXXXXX, and mkstemp overwrites the X's in this string.
  // The file must be in the target's folder because rename() works only within one file system.
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return errnoError("Could not write", path);
  int failure = 0;
  // The data is flushed before the rename, so that after a crash the new name does not stand for
  // contents that never reached the disk. errno is saved at once because close and unlink may
  // change it.
  if (!writeAll(fd, bytes) || (flushToDisk && ::fsync(fd) != 0)) failure = errno;
  // close can report a late write error, but an earlier failure takes precedence.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp.c_str());
    return makeError("Could not write", path, std::error_code(failure, std::generic_category()));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    // Built before unlink, which could change errno.
    auto error = errnoError("Could not write", path);
    ::unlink(temp.c_str());
    return error;
  }
  // Make the rename itself durable.
  if (!flushToDisk) return std::nullopt;
  // The new contents are already in place, so a folder that cannot be opened or flushed is not
  // reported as a failure.
  if (const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return std::nullopt;
}

FileResult<std::string> FileManager::contentsOfFile(const fs::path& path) const {
  if (auto home = guarded(path)) return home->read(path);
  std::error_code error;
  // Opening a folder as a stream can succeed on Linux and fail only when read, so it is refused
  // beforehand.
  if (fs::is_directory(path, error)) {
    return makeError("Could not read", path, std::make_error_code(std::errc::is_a_directory));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return errnoError("Could not read", path);
  std::ostringstream out;
  // An empty file sets the fail bit of `out`, which is not checked, so the result is an empty
  // string and not an error.
  out << in.rdbuf();
  if (in.bad()) return makeError("Could not read", path, std::make_error_code(std::errc::io_error));
  return std::move(out).str();
}

}  // namespace platform
