// SPDX-License-Identifier: Apache-2.0
#include "app/shell/DataHome.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/FileManager.h"

namespace brenvold {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLockFile = ".lock";
constexpr ::mode_t kGroupOther = S_IRWXG | S_IRWXO;

std::string systemError(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

/// Takes group and other permissions off `path` when it has any. False with `error` set when that
/// fails.
bool tighten(const fs::path& path, const struct ::stat& info, int* tightened, std::string* error) {
  if ((info.st_mode & kGroupOther) == 0) return true;
  if (::chmod(path.c_str(), info.st_mode & S_IRWXU) != 0) {
    *error = systemError("cannot make owner-only", path);
    return false;
  }
  ++*tightened;
  return true;
}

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

  // Owner-only, the folder and everything in it.
  int tightened = 0;
  std::string error;
  if (!tighten(path, info, &tightened, &error)) return error;
  for (fs::recursive_directory_iterator it(path, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    // Only what is the data home's own: a symbolic link is neither followed nor changed (the walk
    // does not enter a linked folder), nor is a file with another name elsewhere (a hard link).
    struct ::stat entry {};
    if (::lstat(it->path().c_str(), &entry) != 0 || S_ISLNK(entry.st_mode)) continue;
    if (!S_ISDIR(entry.st_mode) && !(S_ISREG(entry.st_mode) && entry.st_nlink == 1)) continue;
    if (!tighten(it->path(), entry, &tightened, &error)) return error;
  }
  if (ec) return "cannot read the data home " + path.string() + ": " + ec.message();
  if (tightened > 0 && note) {
    *note = "the data home " + path.string() + " was open to other users: made owner-only (" +
            std::to_string(tightened) + (tightened == 1 ? " entry)" : " entries)");
  }

  // One program at a time: the lock goes with the process, also when it is killed.
  const fs::path lockPath = path / kLockFile;
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return systemError("cannot lock the data home", path);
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
