// SPDX-License-Identifier: Apache-2.0
// The data home's tightening at the start: what is its own becomes owner-only, and nothing that a
// link in it reaches outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

}  // namespace
}  // namespace brenvold::testing
