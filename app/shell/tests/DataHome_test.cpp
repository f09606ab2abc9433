// SPDX-License-Identifier: Apache-2.0
// The data home's tightening at the start: what is its own becomes owner-only, and nothing that a
// link in it reaches outside.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "app/shell/DataHome.h"
#include "platform/testing/ScratchPath.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;

TEST(DataHomeTest, ALinkInTheDataHomeStopsTheStartAndNothingOutsideIsMadeOwnerOnly) {
  const auto scratch = platform::testing::scratchPath("data-home");
  const auto open = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  const auto modeOf = [](const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::all; };
  struct Case {
    const char* linked;
    /// Puts into `home` a link to the file "outside/file" or to the folder `outside`; its name.
    std::function<std::string(const fs::path& home, const fs::path& outside)> link;
    const char* why;
  };
  const Case cases[] = {
      {"a symbolic link to a file",
       [](const fs::path& home, const fs::path& outside) {
         fs::create_symlink(outside / "file", home / "file");
         return "file";
       },
       "a symbolic link is not followed; remove it"},
      {"a symbolic link to a folder",
       [](const fs::path& home, const fs::path& outside) {
         fs::create_directory_symlink(outside, home / "Caches");
         return "Caches";
       },
       "a symbolic link is not followed; remove it"},
      {"a hard link to a file",
       [](const fs::path& home, const fs::path& outside) {
         fs::create_hard_link(outside / "file", home / "file");
         return "file";
       },
       "it has another name too (a hard link); remove it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linked);
    const auto home = scratch / c.linked / "home";
    const auto outside = scratch / c.linked / "outside";
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_all);
    fs::create_directories(outside);
    fs::permissions(outside, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::ofstream(outside / "file") << "x";
    fs::permissions(outside / "file", open);
    const std::string name = c.link(home, outside);

    std::string note;
    auto held = DataHome::open(home, &note);
    ASSERT_TRUE(std::holds_alternative<std::string>(held));
    EXPECT_TRUE(std::get<std::string>(held).starts_with((home / name).string() + " in the data home: " + c.why))
        << std::get<std::string>(held);
    EXPECT_EQ(modeOf(outside / "file"), open);
    EXPECT_EQ(modeOf(outside), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_FALSE(fs::exists(home / ".lock")) << "the data home was taken";
  }
  fs::remove_all(scratch);
}

TEST(DataHomeTest, WhatOthersMayOnlyReadIsMadeOwnerOnly) {
  const auto home = platform::testing::scratchPath("data-home-readable");
  fs::remove_all(home);
  fs::create_directories(home / "defaults");
  std::ofstream(home / "defaults" / "notes.txt") << "x";
  const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec;
  fs::permissions(home, readable);
  fs::permissions(home / "defaults", readable);
  fs::permissions(home / "defaults" / "notes.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  std::string note;
  auto held = DataHome::open(home, &note);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<DataHome>>(held)) << std::get<std::string>(held);
  EXPECT_EQ(note, "the data home " + home.string() + " was open to other users: made owner-only (3 entries)");
  EXPECT_EQ(fs::status(home / "defaults").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(home / "defaults" / "notes.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  held = std::string();
  fs::remove_all(home);
}

/// Another user's id: the tests run as root, which may give what it makes to anyone.
constexpr ::uid_t kOtherUser = 12345;

/// Text, mode and owner of each entry below `folder`, as seen from outside.
std::map<std::string, std::string> seenIn(const fs::path& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct ::stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string text = "mode " + std::to_string(info.st_mode) + " owner " + std::to_string(info.st_uid);
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(entry.path());
      text += " text " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    seen[entry.path().lexically_relative(folder).string()] = text;
  }
  return seen;
}

// The data home's own path: every folder on the way must be root's or the user's, one others may
// write in must have the sticky bit, and a link on the way is followed only where it and the
// folder holding it are root's or the user's. Refused at the start with what to do; the folder
// planted to be reached ("mine", the user's own) stays as it was.
TEST(DataHomeTest, WhatIsPlantedOnTheDataHomesPathIsRefusedAndNothingOutsideChanges) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  const auto scratch = platform::testing::scratchPath("data-home-path");
  struct Case {
    const char* planted;
    /// Plants below `scratch`, where "mine" is a folder of the user's with a file; the data home
    /// to give.
    std::function<fs::path(const fs::path& scratch)> plant;
    /// The start of the refusal after "the data home HOME: "; empty when the start is taken.
    std::function<std::string(const fs::path& scratch)> refused;
  };
  const auto folder = [](const fs::path& path, fs::perms perms, ::uid_t owner) {
    fs::create_directories(path);
    fs::permissions(path, perms);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    return path;
  };
  const auto sticky = fs::perms::all | fs::perms::sticky_bit;
  const auto link = [](const fs::path& target, const fs::path& at, ::uid_t owner) {
    fs::create_directory_symlink(target, at);
    EXPECT_EQ(::lchown(at.c_str(), owner, owner), 0);
    return at;
  };
  const Case cases[] = {
      {"another user's link in a shared sticky folder",
       [&](const fs::path& scratch) {
         return link(scratch / "mine", folder(scratch / "shared", sticky, 0) / "shared-home", kOtherUser);
       },
       [](const fs::path&) { return std::string("a symbolic link of another user is not followed"); }},
      {"a parent others may write in, without the sticky bit",
       [&](const fs::path& scratch) { return folder(scratch / "open", fs::perms::all, 0) / "home"; },
       [](const fs::path& scratch) {
         return "the folder on its way " + (scratch / "open").string() +
                ": other users may write in it (it has no sticky bit)";
       }},
      {"a parent of another user",
       [&](const fs::path& scratch) { return folder(scratch / "theirs", fs::perms(0755), kOtherUser) / "home"; },
       [](const fs::path& scratch) {
         return "the folder on its way " + (scratch / "theirs").string() + ": it belongs to another user";
       }},
      {"the user's link to a folder of another user's",
       [&](const fs::path& scratch) {
         folder(scratch / "theirs", fs::perms(0755), kOtherUser);
         folder(scratch / "theirs" / "home", fs::perms(0755), 0);
         return link(scratch / "theirs" / "home", scratch / "home", 0);
       },
       [](const fs::path& scratch) {
         return "the folder on its way " + (scratch / "theirs").string() + ": it belongs to another user";
       }},
      {"a shared sticky folder as the data home",
       [&](const fs::path& scratch) { return folder(scratch / "shared", sticky, 0); },
       [](const fs::path&) {
         return std::string(
             "it is a folder other users share (it has the sticky bit); leave it as it is and choose another "
             "folder with --data-home DIR");
       }},
      {"a folder of another user as the data home",
       [&](const fs::path& scratch) { return folder(scratch / "theirs", fs::perms(0700), kOtherUser); },
       [](const fs::path&) {
         return std::string(
             "it belongs to another user; leave it as it is and choose another folder with --data-home DIR");
       }},
      {"the user's own link in the user's folder",
       [&](const fs::path& scratch) { return link(scratch / "mine", scratch / "home", 0); },
       [](const fs::path&) { return std::string(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planted);
    fs::remove_all(scratch);
    folder(scratch, fs::perms(0755), 0);
    folder(scratch / "mine", fs::perms(0700), 0);
    std::ofstream(scratch / "mine" / "notes.txt") << "mine";
    fs::permissions(scratch / "mine" / "notes.txt", fs::perms(0644));
    const auto home = c.plant(scratch);
    const auto before = seenIn(scratch);
    const auto refused = c.refused(scratch);

    std::string note;
    auto held = DataHome::open(home, &note);
    if (refused.empty()) {
      // Followed: the data home is the folder the link names.
      ASSERT_TRUE(std::holds_alternative<std::unique_ptr<DataHome>>(held)) << std::get<std::string>(held);
      EXPECT_TRUE(fs::exists(scratch / "mine" / ".lock"));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<std::string>(held));
    const auto& error = std::get<std::string>(held);
    EXPECT_TRUE(error.starts_with("the data home " + home.string() + ": " + refused)) << error;
    EXPECT_EQ(error.find("chmod"), std::string::npos) << error;
    EXPECT_EQ(seenIn(scratch), before);
  }
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace brenvold::testing
