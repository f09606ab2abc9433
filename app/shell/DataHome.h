// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace brenvold {

/// The folder a running program keeps its settings, documents and caches in, held for that program
/// alone: owner-only (folders 0700, files 0600) and locked while the program runs, so that a second
/// program on the same folder stops instead of both writing.
class DataHome {
 public:
  /// Makes `path` (owner-only) or tightens what is found there to owner-only (nothing through a
  /// symbolic link, nor a file with another name, which may be outside), then locks it and holds it
  /// open: from then on the process reaches it through that open folder only (SafeDir::holdBase).
  /// Its path is walked from "/": a folder on the way must be root's or the user's and, when others
  /// may write in it, have the sticky bit; a link on the way is followed only where it and the
  /// folder holding it are root's or the user's. The error text, ending with what to do, when another
  /// program holds it, when it or its path is refused or it cannot be made owner-only. `note` is
  /// told what was tightened.
  static std::variant<std::unique_ptr<DataHome>, std::string> open(const std::filesystem::path& path,
                                                                   std::string* note);
  /// The data home of a program started without one: the user's data folder of the application.
  static std::filesystem::path defaultPath();

  ~DataHome();
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  DataHome(std::filesystem::path path, int lockFd) : path_(std::move(path)), lockFd_(lockFd) {}

  std::filesystem::path path_;
  int lockFd_;
};

}  // namespace brenvold
