// SPDX-License-Identifier: Apache-2.0
// A folder's tree reached from the folder itself: whatever is planted in it (a link at any level,
// a hard link, a FIFO, a folder others may write in), no operation reaches outside or waits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/foundation/SafeDir.h"
#include "platform/testing/ScratchPath.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Runs SafeDir on real folders under a scratch path and checks the disk with std::filesystem and
// lstat, independently of SafeDir. The first test crosses each planted obstacle with each
// operation and compares an outside file before and after. The others cover a base held by an open
// descriptor, the error text for a link, and the ordinary life of the tree's own files. Each test
// clears its scratch folder first, so leftovers of an aborted run do not disturb it. Writes,
// renames and removals return something that is true on error, hence EXPECT_FALSE where they
// should succeed.
std::string textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// What can be seen of a file from outside: its text, mode and times.
std::string seenFromOutside(const fs::path& path) {
  struct ::stat info {};
  // lstat does not follow a link, so a link put in the file's place would show as another mode.
  // The link count is left out on purpose of the comparison: the hard link plant raises it without
  // changing the file.
  if (::lstat(path.c_str(), &info) != 0) return "missing";
  return textOf(path) + " mode " + std::to_string(info.st_mode) + " mtime " + std::to_string(info.st_mtim.tv_sec) +
         "." + std::to_string(info.st_mtim.tv_nsec);
}

TEST(SafeDirTest, NothingPlantedInTheTreeLeadsAnOperationOutsideOrHoldsIt) {
  const auto scratch = testing::scratchPath("safe-dir");
  fs::remove_all(scratch);
  struct Plant {
    const char* name;
    /// Plants into `home` (whose "store/file" the operations use) what reaches `outside`.
    std::function<void(const fs::path& home, const fs::path& outside)> plant;
  };
  const Plant plants[] = {
      {"a link to a folder at the first level",
       [](const fs::path& home, const fs::path& outside) { fs::create_directory_symlink(outside, home / "store"); }},
      {"a link to a folder below a folder",
       [](const fs::path& home, const fs::path& outside) {
         fs::create_directories(home / "deep");
         fs::create_directory_symlink(outside, home / "deep" / "store");
         // The renamed folder tells the loop below to use the longer path, with the link at the
         // second level instead of the first.
         fs::rename(home / "deep", home / "store-deep");
       }},
      {"a link to a file",
       [](const fs::path& home, const fs::path& outside) {
         fs::create_directory(home / "store");
         fs::create_symlink(outside / "file", home / "store" / "file");
       }},
      {"a hard link",
       [](const fs::path& home, const fs::path& outside) {
         fs::create_directory(home / "store");
         // No link shows in the path here: both names are the same file, so a write in place would
         // change the outside text.
         fs::create_hard_link(outside / "file", home / "store" / "file");
       }},
      {"a FIFO",
       [](const fs::path& home, const fs::path&) {
         fs::create_directory(home / "store");
         // Nobody opens the other end, so a plain blocking open for reading would never return;
         // that the run ends at all is part of the check.
         ASSERT_EQ(::mkfifo((home / "store" / "file").c_str(), 0600), 0);
       }},
      {"a folder others may write in",
       [](const fs::path& home, const fs::path&) {
         fs::create_directory(home / "store");
         std::ofstream(home / "store" / "file") << "own";
         // The mode becomes 0777. The file inside is an ordinary one, yet reading, mapping and
         // appending must still be refused because of its folder.
         fs::permissions(home / "store", fs::perms::all);
       }},
  };
  struct Operation {
    const char* name;
    std::function<bool(const SafeDir& dir, const fs::path& file)> run;  // whether it succeeded
  };
  // Each entry turns its result into true for success: ok() where a value comes back, a negation
  // where an error does.
  const Operation operations[] = {
      {"read", [](const SafeDir& dir, const fs::path& file) { return dir.read(file).ok(); }},
      {"map", [](const SafeDir& dir, const fs::path& file) { return dir.map(file).ok(); }},
      {"append",
       [](const SafeDir& dir, const fs::path& file) {
         auto opened = dir.openFile(file, O_WRONLY | O_APPEND | O_CREAT);
         return opened.ok() && ::write(opened.value().get(), "x", 1) == 1;
       }},
      {"replace", [](const SafeDir& dir, const fs::path& file) { return !dir.writeAtomically(file, "new"); }},
      {"remove", [](const SafeDir& dir, const fs::path& file) { return !dir.remove(file); }},
      {"remove the folder", [](const SafeDir& dir, const fs::path& file) { return !dir.remove(file.parent_path()); }},
      {"make a folder in it",
       [](const SafeDir& dir, const fs::path& file) { return dir.openFolder(file.parent_path() / "made", true).ok(); }},
  };
  for (const auto& plant : plants) {
    for (const auto& operation : operations) {
      SCOPED_TRACE(std::string(plant.name) + ", " + operation.name);
      const auto home = scratch / "home";
      const auto outside = scratch / "outside";
      // Operations change the tree, so each of the 6 x 7 = 42 pairs starts from an empty scratch
      // folder.
      fs::remove_all(scratch);
      fs::create_directories(home);
      // Set explicitly, since the umask shapes what create_directories leaves; the plant, not the
      // base's own mode, should decide the outcome.
      fs::permissions(home, fs::perms::owner_all);
      fs::create_directories(outside);
      std::ofstream(outside / "file") << "outside";
      fs::permissions(outside / "file", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
      // Taken before planting, so that a change made by the plant itself would show as well.
      const auto before = seenFromOutside(outside / "file");
      plant.plant(home, outside);
      const auto file =
          fs::exists(home / "store-deep") ? home / "store-deep" / "store" / "file" : home / "store" / "file";

      const bool done = operation.run(SafeDir(home), file);
      EXPECT_EQ(seenFromOutside(outside / "file"), before);
      // The one entry is the file written above; a "made" folder or a leftover temporary file
      // would make it two.
      EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1) << "a file made outside";
      // What is planted is no file of the tree's own: it is neither read nor appended to.
      if (std::string(operation.name) == "read" || std::string(operation.name) == "map" ||
          std::string(operation.name) == "append") {
        // The other operations may succeed or fail: replacing or removing a name inside the tree
        // need not touch what it led to.
        EXPECT_FALSE(done);
      }
    }
  }
  fs::remove_all(scratch);
}

// A base held open (the data home) is reached through its open folder: the folder renamed and a
// link put at its path during the run leads no operation outside.
TEST(SafeDirTest, AHeldBaseIsReachedThroughItsOpenFolderWhateverIsPutAtItsPath) {
  const auto scratch = testing::scratchPath("safe-dir-held");
  const auto home = scratch / "home";
  const auto outside = scratch / "outside";
  fs::remove_all(scratch);
  fs::create_directories(home / "store");
  fs::permissions(home, fs::perms::owner_all);
  fs::create_directories(outside / "store");
  std::ofstream(outside / "store" / "file") << "outside";
  const auto before = seenFromOutside(outside / "store" / "file");

  // The folder must be opened and held before the rename, because an open descriptor stays with
  // the folder while its path comes to mean something else.
  SafeDir::holdBase(home, FileDescriptor(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  fs::rename(home, scratch / "moved");
  fs::create_directory_symlink(outside, home);
  const SafeDir dir(home);
  // Paths are still spelled with `home`, which now links to `outside`, but the file has to land in
  // `moved`.
  EXPECT_FALSE(dir.writeAtomically(home / "store" / "file", "kept"));
  EXPECT_EQ(textOf(scratch / "moved" / "store" / "file"), "kept");
  EXPECT_EQ(dir.read(home / "store" / "file").value(), "kept");
  EXPECT_TRUE(dir.openFolder(home / "made", true).ok());
  EXPECT_TRUE(fs::is_directory(scratch / "moved" / "made"));
  EXPECT_EQ(seenFromOutside(outside / "store" / "file"), before);
  EXPECT_FALSE(fs::exists(outside / "made"));
  // The hold is set by path through static functions, not on `dir`, so it has to be released
  // explicitly.
  SafeDir::releaseBase(home);
  EXPECT_FALSE(SafeDir::holdsBase(home));
  fs::remove_all(scratch);
}

// A link met below the base while the program runs is told in the words the start uses.
TEST(SafeDirTest, ALinkMetBelowTheBaseIsToldAsALink) {
  const auto scratch = testing::scratchPath("safe-dir-link-words");
  const auto home = scratch / "home";
  fs::remove_all(scratch);
  fs::create_directories(home);
  fs::create_directories(scratch / "outside");
  fs::create_directory_symlink(scratch / "outside", home / "store");
  const SafeDir dir(home);
  const auto folder = dir.openFolder(home / "store");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message,
            "Could not open " + (home / "store").string() + ": a symbolic link is not followed");
  const auto written = dir.writeAtomically(home / "store" / "file", "x");
  ASSERT_TRUE(written);
  // The message must name the folder that is the link, not the file asked for below it.
  EXPECT_NE(written->message.find((home / "store").string() + ": a symbolic link is not followed"), std::string::npos)
      << written->message;
  EXPECT_TRUE(fs::is_empty(scratch / "outside"));
  fs::remove_all(scratch);
}

TEST(SafeDirTest, TheOwnFilesAreReadWrittenAndRemoved) {
  const auto home = testing::scratchPath("safe-dir-own");
  fs::remove_all(home);
  fs::create_directories(home);
  fs::permissions(home, fs::perms::owner_all);
  const SafeDir dir(home);
  ASSERT_TRUE(dir.openFolder(home / "a" / "b", /*create=*/true).ok());
  // The folder made on the way to "b" must be private to the owner too, not just the last one.
  EXPECT_EQ(fs::status(home / "a").permissions(), fs::perms::owner_all);
  EXPECT_FALSE(dir.writeAtomically(home / "a" / "b" / "file", "one"));
  EXPECT_EQ(dir.read(home / "a" / "b" / "file").value(), "one");
  {
    // Mapped, a file keeps the version it was mapped of when it is replaced.
    const auto mapped = dir.map(home / "a" / "b" / "file");
    ASSERT_TRUE(mapped.ok());
    EXPECT_FALSE(dir.writeAtomically(home / "a" / "b" / "file", "two, longer"));
    // The mapping still shows "one" because the replacement puts a new file under the name and
    // leaves the mapped one alone.
    EXPECT_EQ(mapped.value().bytes(), "one");
  }
  EXPECT_EQ(dir.map(home / "a" / "b" / "file").value().bytes(), "two, longer");
  EXPECT_FALSE(dir.writeAtomically(home / "a" / "b" / "file", ""));
  // An empty file is a case of its own: mmap refuses a length of zero, yet map has to succeed with
  // no bytes.
  EXPECT_EQ(dir.map(home / "a" / "b" / "file").value().bytes(), "");
  EXPECT_FALSE(dir.writeAtomically(home / "a" / "b" / "file", "one"));
  EXPECT_EQ(fs::status(home / "a" / "b" / "file").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(dir.rename(home / "a" / "b" / "file", home / "a" / "moved"));
  // A plain POSIX rename of a file onto itself succeeds, so the error shows that an existing
  // target is refused.
  EXPECT_TRUE(dir.rename(home / "a" / "moved", home / "a" / "moved")) << "the target exists";
  // The two names are "b" and "moved".
  EXPECT_EQ(dir.names(home / "a").value().size(), 2u);
  // The folder is not empty, so remove has to take its contents along.
  EXPECT_FALSE(dir.remove(home / "a"));
  EXPECT_FALSE(fs::exists(home / "a"));
  EXPECT_EQ(dir.read(home / "a").error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(dir.map(home / "a").error().code, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(dir.holds(home.parent_path() / "other"));
  EXPECT_FALSE(dir.read(home / ".." / "other").ok());
  fs::remove_all(home);
}

}  // namespace
}  // namespace platform
