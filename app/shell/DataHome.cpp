// SPDX-License-Identifier: Apache-2.0
#include "app/shell/DataHome.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SafeDir.h"

namespace brenvold {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLockFile = ".lock";
constexpr ::mode_t kGroupOther = S_IRWXG | S_IRWXO;

std::string systemError(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

/// The start's walk of the data home, one open folder at a time: what is the data home's own is
/// made owner-only; what it cannot keep to itself stops the start with a text of what to do.
class Walk {
 public:
  explicit Walk(fs::path root) : root(std::move(root)) {}

  const fs::path root;
  int tightened = 0;

  /// Walks the open folder `folder`, found at `path`. The error text, empty when all is well.
  std::string folder(int folder, const fs::path& path) {
    struct ::stat info {};
    if (::fstat(folder, &info) != 0) return systemError("cannot read", path);
    if (auto why = platform::SafeDir::folderRefusal(info); !why.empty()) return refusal(path, why, info);
    if (auto error = tighten(folder, path, info); !error.empty()) return error;
    const auto names = platform::SafeDir::namesIn(folder);
    if (!names) return systemError("cannot read", path);
    for (const auto& name : *names) {
      if (auto error = entry(folder, path / name, name); !error.empty()) return error;
    }
    return {};
  }

 private:
  std::string entry(int parent, const fs::path& path, const std::string& name) {
    struct ::stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? std::string() : systemError("cannot read", path);
    }
    if (S_ISDIR(info.st_mode)) {
      const platform::FileDescriptor inner(
          ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!inner.valid())
        return errno == ELOOP || errno == ENOTDIR ? refusal(path, "a symbolic link is not followed", info)
                                                  : systemError("cannot read", path);
      return folder(inner.get(), path);
    }
    if (auto why = platform::SafeDir::fileRefusal(info); !why.empty()) return refusal(path, why, info);
    if ((info.st_mode & kGroupOther) == 0) return {};
    // Opened (without waiting) to be changed: the name may have become another file meanwhile.
    const platform::FileDescriptor file(
        ::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid() || ::fstat(file.get(), &info) != 0) return systemError("cannot read", path);
    if (auto why = platform::SafeDir::fileRefusal(info); !why.empty()) return refusal(path, why, info);
    return tighten(file.get(), path, info);
  }

  /// Others may read what the program keeps: that is taken from them. What they may write stops the
  /// start: they may have changed it already, and may hold it open.
  std::string tighten(int fd, const fs::path& path, const struct ::stat& info) {
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return refusal(path, "other users may write in it", info);
    if ((info.st_mode & kGroupOther) == 0) return {};
    if (::fchmod(fd, info.st_mode & S_IRWXU) != 0) return systemError("cannot make owner-only", path);
    ++tightened;
    return {};
  }

  std::string refusal(const fs::path& path, const std::string& why, const struct ::stat& info) const {
    const std::string quoted = "'" + path.string() + "'";
    std::string todo = "remove it";
    if (why == "other users may write in it") {
      todo = "if no other user changed anything in it, make it owner-only (chmod go-w " + quoted + ")";
    } else if (!S_ISDIR(info.st_mode)) {
      todo = "remove it (rm " + quoted + "); the program makes its own";
    }
    return (path == root ? "the data home " + path.string() : path.string() + " in the data home") + ": " + why + "; " +
           todo;
  }
};

}  // namespace

fs::path DataHome::defaultPath() { return platform::FileManager(std::nullopt).documentsDirectory().parent_path(); }

std::variant<std::unique_ptr<DataHome>, std::string> DataHome::open(const fs::path& path, std::string* note) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) {
    fs::create_directories(path, ec);
    if (ec) return "cannot make the data home " + path.string() + ": " + ec.message();
    fs::permissions(path, fs::perms::owner_all, ec);
  }
  struct ::stat info {};
  if (::stat(path.c_str(), &info) != 0) return systemError("cannot use the data home", path);
  if (!S_ISDIR(info.st_mode)) return "the data home " + path.string() + " is not a folder";
  if (info.st_uid != ::geteuid()) return "the data home " + path.string() + " belongs to another user";
  // A folder that takes no new file cannot keep the settings either.
  if (::access(path.c_str(), W_OK | X_OK) != 0) return systemError("cannot write to the data home", path);

  // Owner-only, the folder and everything in it, walked from the data home's own folder down.
  platform::FileDescriptor home(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!home.valid()) return systemError("cannot use the data home", path);
  Walk walk(path);
  if (auto error = walk.folder(home.get(), path); !error.empty()) return error;
  if (walk.tightened > 0 && note) {
    *note = "the data home " + path.string() + " was open to other users: made owner-only (" +
            std::to_string(walk.tightened) + (walk.tightened == 1 ? " entry)" : " entries)");
  }

  // One program at a time: the lock goes with the process, also when it is killed.
  const int fd = ::openat(home.get(), kLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return systemError("cannot lock the data home", path);
  struct ::stat lock {};
  if (::fstat(fd, &lock) != 0 || !platform::SafeDir::fileRefusal(lock).empty()) {
    ::close(fd);
    return "the data home's lock " + (path / kLockFile).string() + " is no plain file of its own; remove it";
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    const std::string message = held ? "the data home " + path.string() + " is in use by another brenvold program"
                                     : systemError("cannot lock the data home", path);
    ::close(fd);
    return message;
  }
  return std::unique_ptr<DataHome>(new DataHome(path, fd));
}

DataHome::~DataHome() { ::close(lockFd_); }

}  // namespace brenvold
