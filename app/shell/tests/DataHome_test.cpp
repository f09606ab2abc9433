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

TEST(DataHomeTest, NothingOutsideIsMadeOwnerOnlyThroughALink) {
  const auto scratch = platform::testing::scratchPath("data-home");
  const auto open = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  const auto modeOf = [](const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::all; };
  struct Case {
    const char* linked;
    /// Puts into `home` a link to the file "outside/file" or to the folder `outside`.
    std::function<void(const fs::path& home, const fs::path& outside)> link;
  };
  const Case cases[] = {
      {"a symbolic link to a file",
       [](const fs::path& home, const fs::path& outside) { fs::create_symlink(outside / "file", home / "file"); }},
      {"a symbolic link to a folder",
       [](const fs::path& home, const fs::path& outside) { fs::create_directory_symlink(outside, home / "Caches"); }},
      {"a hard link to a file",
       [](const fs::path& home, const fs::path& outside) { fs::create_hard_link(outside / "file", home / "file"); }},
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
    std::ofstream(home / "own") << "x";
    fs::permissions(home / "own", open);
    c.link(home, outside);

    std::string note;
    auto held = DataHome::open(home, &note);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<DataHome>>(held)) << std::get<std::string>(held);
    EXPECT_EQ(modeOf(home / "own"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(note, "the data home " + home.string() + " was open to other users: made owner-only (1 entry)");
    EXPECT_EQ(modeOf(outside / "file"), open);
    EXPECT_EQ(modeOf(outside), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace brenvold::testing
