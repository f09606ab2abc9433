// SPDX-License-Identifier: Apache-2.0
#include "app/shell/DataHome.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SafeDir.h"

namespace brenvold {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLockFile = ".lock";
/// What to do about a data home that is not the user's to change.
constexpr const char* kChooseAnother = "leave it as it is and choose another folder with --data-home DIR";
/// What else may be done about any other refusal.
constexpr const char* kOrChooseAnother = "; choose another with --data-home DIR";
/// How many links a path may lead through.
constexpr int kMostLinks = 40;
constexpr ::mode_t kGroupOther = S_IRWXG | S_IRWXO;

std::string systemError(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno) + kOrChooseAnother;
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
    const std::string where = path == root ? "the data home " + path.string() : path.string() + " in the data home";
    if ((info.st_mode & S_ISVTX) != 0 && why == "other users may write in it") {
      // A folder users share (as /tmp is): changing it would break it for them.
      return where + ": it is a folder other users share (it has the sticky bit); " + kChooseAnother;
    }
    if (path == root && why == "it belongs to another user") return where + ": " + why + "; " + kChooseAnother;
    std::string todo = "remove it";
    if (why == "other users may write in it") {
      todo = "if no other user changed anything in it, make it owner-only (chmod go-w " + quoted + ")";
    } else if (!S_ISDIR(info.st_mode)) {
      todo = "remove it (rm " + quoted + "); the program makes its own";
    }
    return where + ": " + why + "; " + todo + kOrChooseAnother;
  }
};

/// Whether a folder or link of `owner` may be trusted on the way to the data home: the user's own or root's.
bool trusted(::uid_t owner) { return owner == ::geteuid() || owner == 0; }

/// The data home's path walked from "/", one open folder at a time, nothing reached through a path
/// again: a folder on the way must be root's or the user's, and if others may write in it, it must
/// have the sticky bit (they cannot rename or remove what is not theirs); a link is followed only
/// where it and the folder holding it are root's or the user's. Missing folders at the end are
/// made (owner-only).
class PathWalk {
 public:
  explicit PathWalk(fs::path home) : home_(std::move(home)) {}

  /// The data home, opened; else the error text.
  std::variant<platform::FileDescriptor, std::string> open() {
    std::vector<platform::FileDescriptor> folders;  // from "/" down to where the walk is
    std::vector<fs::path> reached;
    folders.emplace_back(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    reached.emplace_back("/");
    if (!folders.back().valid()) return systemError("cannot use the data home", home_);
    std::deque<std::string> rest;
    for (const auto& name : home_.relative_path()) rest.push_back(name.string());
    int links = 0;
    while (!rest.empty()) {
      const std::string name = rest.front();
      rest.pop_front();
      if (name.empty() || name == ".") continue;
      if (name == "..") {
        if (folders.size() > 1) {
          folders.pop_back();
          reached.pop_back();
        }
        continue;
      }
      const int parent = folders.back().get();
      struct ::stat above {};
      if (::fstat(parent, &above) != 0) return systemError("cannot use the data home", reached.back());
      const fs::path path = reached.back() / name;
      struct ::stat info {};
      if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return systemError("cannot use the data home", path);
        if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
          return systemError("cannot make the data home", path);
        if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
          return systemError("cannot make the data home", path);
      }
      if (S_ISLNK(info.st_mode)) {
        if (!trusted(info.st_uid)) return onTheWay(path, "a symbolic link of another user is not followed");
        if (!trusted(above.st_uid)) {
          return onTheWay(path, "a symbolic link in a folder of another user is not followed");
        }
        if (++links > kMostLinks) return onTheWay(path, "too many symbolic links");
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(parent, name.c_str(), target.data(), target.size());
        if (length <= 0) return systemError("cannot use the data home", path);
        target.resize(static_cast<std::size_t>(length));
        const fs::path to(target);
        std::vector<std::string> names;
        for (const auto& part : to.relative_path()) names.push_back(part.string());
        rest.insert(rest.begin(), names.begin(), names.end());
        if (to.is_absolute()) {
          folders.resize(1);
          reached.resize(1);
        }
        continue;
      }
      if (!S_ISDIR(info.st_mode))
        return "cannot make the data home " + home_.string() + ": " + path.string() + " is no folder" +
               kOrChooseAnother;
      platform::FileDescriptor next(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid() || ::fstat(next.get(), &info) != 0) {
        return errno == ENOTDIR || errno == ELOOP ? onTheWay(path, "a symbolic link is not followed")
                                                  : systemError("cannot use the data home", path);
      }
      // The data home itself is judged by the walk of what it holds.
      if (!rest.empty()) {
        if (!trusted(info.st_uid)) return onTheWay(path, "it belongs to another user");
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
          return onTheWay(path, "other users may write in it (it has no sticky bit)");
      }
      folders.push_back(std::move(next));
      reached.push_back(path);
    }
    if (folders.size() == 1) return "the data home " + home_.string() + ": it is the root folder; " + kChooseAnother;
    return std::move(folders.back());
  }

 private:
  std::string onTheWay(const fs::path& path, const std::string& why) const {
    return "the data home " + home_.string() + ": " +
           (path == home_ ? "" : "the folder on its way " + path.string() + ": ") + why + "; " + kChooseAnother;
  }

  const fs::path home_;
};

}  // namespace

fs::path DataHome::defaultPath() { return platform::FileManager(std::nullopt).documentsDirectory().parent_path(); }

std::variant<std::unique_ptr<DataHome>, std::string> DataHome::open(const fs::path& given, std::string* note) {
  std::error_code ec;
  fs::path path = fs::absolute(given, ec).lexically_normal();
  if (ec) return "cannot use the data home " + given.string() + ": " + ec.message() + kOrChooseAnother;
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();  // "a/b/" is "a/b"
  // Opened once; what lies below is reached from this open folder only.
  auto opened = PathWalk(path).open();
  if (auto* error = std::get_if<std::string>(&opened)) return *error;
  platform::FileDescriptor home = std::move(std::get<platform::FileDescriptor>(opened));
  struct ::stat info {};
  if (::fstat(home.get(), &info) != 0) return systemError("cannot use the data home", path);
  if (info.st_uid != ::geteuid())
    return "the data home " + path.string() + ": it belongs to another user; " + kChooseAnother;
  // A folder that takes no new file cannot keep the settings either.
  if (::faccessat(home.get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
    return systemError("cannot write to the data home", path);

  // Owner-only, the folder and everything in it, walked from the data home's own folder down.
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
    return "the data home's lock " + (path / kLockFile).string() + " is no plain file of its own; remove it" +
           kOrChooseAnother;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    const std::string message =
        held ? "the data home " + path.string() + " is in use by another brenvold program" + kOrChooseAnother
             : systemError("cannot lock the data home", path);
    ::close(fd);
    return message;
  }
  platform::SafeDir::holdBase(path, std::move(home));
  return std::unique_ptr<DataHome>(new DataHome(path, fd));
}

DataHome::~DataHome() {
  platform::SafeDir::releaseBase(path_);
  ::close(lockFd_);
}

}  // namespace brenvold
