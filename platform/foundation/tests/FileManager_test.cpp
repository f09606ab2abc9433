// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/FileManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Gives each test a FileManager over its own folder below the system's temporary directory. The
// process id and the test name in the path keep parallel runs and neighbouring tests apart.
// Operations report failure through a returned optional error, where std::nullopt means success,
// or through a result to be tested with ok() before value() is read.
class FileManagerTest : public ::testing::Test {
 protected:
  // Must stay declared before files, which is initialised from it. The test name is available
  // because gtest builds a new fixture while that test is current.
  fs::path root = fs::temp_directory_path() / ("file-manager-test-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  FileManager files{root};

  void SetUp() override { fs::create_directories(root); }
  // Runs after a failed ASSERT as well, so the folder does not outlive a failing test.
  void TearDown() override { fs::remove_all(root); }

  // Creates the parent folder first because writeAtomically() does not. A failing ASSERT leaves
  // only this helper; the calling test is marked as failed but carries on.
  void write(const fs::path& path, std::string_view text) {
    ASSERT_EQ(files.createDirectory(path.parent_path()), std::nullopt);
    ASSERT_EQ(files.writeAtomically(path, text), std::nullopt);
  }
};

TEST(FileManagerFolders, UserFoldersFollowXdgVariables) {
  const char* oldCache = std::getenv("XDG_CACHE_HOME");
  const char* oldData = std::getenv("XDG_DATA_HOME");
  // The values are copied because a later setenv() may invalidate what getenv() returned. From
  // here on the raw pointers are only compared with null, to tell a set variable from an unset
  // one.
  const std::string savedCache = oldCache ? oldCache : "";
  const std::string savedData = oldData ? oldData : "";

  ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
  ::setenv("XDG_DATA_HOME", "/x/data", 1);
  FileManager files;
  EXPECT_EQ(files.cachesDirectory(), fs::path("/x/cache/brenvold"));
  EXPECT_EQ(files.documentsDirectory(), fs::path("/x/data/brenvold/Documents"));

  ::setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: ignored
  // The same FileManager now answers differently, so the variable is read at the call and not in
  // the constructor. The fallback ends in .cache.
  EXPECT_EQ(files.cachesDirectory().filename(), "brenvold");
  EXPECT_EQ(files.cachesDirectory().parent_path().filename(), ".cache");

  // Variables that were not set before are removed again, since an empty value would not be the
  // same as none.
  oldCache ? ::setenv("XDG_CACHE_HOME", savedCache.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
  oldData ? ::setenv("XDG_DATA_HOME", savedData.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

TEST_F(FileManagerTest, InjectedRootHoldsTheFolders) {
  EXPECT_EQ(files.cachesDirectory(), root / "Caches");
  EXPECT_EQ(files.documentsDirectory(), root / "Documents");
  EXPECT_EQ(files.temporaryDirectory().string().back(), '/');

  FileManager::setDefaultRootForTesting(root);
  EXPECT_EQ(FileManager::defaultManager().documentsDirectory(), root / "Documents");
  // The default root is shared by the process, so it is reset before other tests use the default
  // manager.
  FileManager::setDefaultRootForTesting(std::nullopt);
  EXPECT_NE(FileManager::defaultManager().documentsDirectory(), root / "Documents");
}

TEST_F(FileManagerTest, AtomicWriteReplacesContentsAndLeavesNoTemporaryFile) {
  const fs::path file = files.documentsDirectory() / "state.json";
  write(file, "first");
  // The explicit length of 7 keeps the zero byte inside the text; built from a bare literal, the
  // string would end after "sec". The size check below confirms that the bytes after it reach the
  // disk.
  write(file, std::string("sec\0ond", 7));

  auto read = files.contentsOfFile(file);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read.value(), std::string("sec\0ond", 7));
  EXPECT_EQ(files.size(file).value(), 7u);
  EXPECT_TRUE(files.fileExists(file));
  EXPECT_FALSE(files.isDirectory(file));
  // Only the final file may be listed: a temporary file left beside it would appear here.
  EXPECT_EQ(files.contentsOfDirectory(files.documentsDirectory()).value(), std::vector<fs::path>{file});
}

TEST_F(FileManagerTest, FailuresNameTheOperationAndPath) {
  const fs::path missing = root / "missing" / "file.txt";

  // The parent folder is absent and is not created on the way, so the system's own error code
  // comes through.
  auto written = files.writeAtomically(missing, "x");
  ASSERT_TRUE(written.has_value());
  EXPECT_THAT(written->message, HasSubstr("Could not write " + missing.string()));
  EXPECT_EQ(written->code, std::errc::no_such_file_or_directory);

  auto read = files.contentsOfFile(missing);
  ASSERT_FALSE(read.ok());
  EXPECT_THAT(read.error().message, HasSubstr("Could not read " + missing.string() + ": "));
  // The root exists but is a folder, so reading it as a file is an error, and so is asking for its
  // size below.
  EXPECT_FALSE(files.contentsOfFile(root).ok());

  EXPECT_FALSE(files.size(missing).ok());
  EXPECT_FALSE(files.size(root).ok());
  EXPECT_FALSE(files.modificationDate(missing).ok());
  EXPECT_FALSE(files.contentsOfDirectory(missing).ok());
  EXPECT_FALSE(files.subpathsOfDirectory(missing).ok());
  // Removing something that is not there counts as a failure, unlike std::filesystem::remove_all,
  // which reports no error for it.
  EXPECT_THAT(files.removeItem(missing)->message, HasSubstr("Could not remove"));
  EXPECT_FALSE(files.fileExists(missing));
}

TEST_F(FileManagerTest, CreateDirectoryWithAndWithoutIntermediates) {
  // Fails because "a" does not exist yet. Once the next call has made it, "a/c" succeeds with the
  // same flag.
  EXPECT_TRUE(files.createDirectory(root / "a" / "b", /*withIntermediates=*/false).has_value());
  EXPECT_EQ(files.createDirectory(root / "a" / "b"), std::nullopt);
  EXPECT_EQ(files.createDirectory(root / "a" / "b"), std::nullopt);  // already there
  EXPECT_EQ(files.createDirectory(root / "a" / "c", /*withIntermediates=*/false), std::nullopt);
  EXPECT_TRUE(files.isDirectory(root / "a" / "c"));

  write(root / "file", "x");
  // An existing folder is accepted, but an existing file of that name is an error.
  auto onFile = files.createDirectory(root / "file");
  ASSERT_TRUE(onFile.has_value());
  EXPECT_THAT(onFile->message, HasSubstr("Could not create the folder"));
}

TEST_F(FileManagerTest, ModificationDateCanBeReadAndSet) {
  write(root / "cached.png", "png");
  const auto dayAgo = std::chrono::system_clock::now() - std::chrono::hours(24);
  ASSERT_EQ(files.setModificationDate(root / "cached.png", dayAgo), std::nullopt);
  auto date = files.modificationDate(root / "cached.png");
  ASSERT_TRUE(date.ok());
  // Compared with a tolerance, since the file system may store times more coarsely than the system
  // clock counts them.
  EXPECT_LT(std::chrono::abs(date.value() - dayAgo), std::chrono::milliseconds(1));
  EXPECT_TRUE(files.setModificationDate(root / "nothing", dayAgo).has_value());
}

TEST_F(FileManagerTest, RecursiveListingCopyMoveAndRemove) {
  write(root / "src" / "one.txt", "1");
  write(root / "src" / "sub" / "two.txt", "22");
  auto listed = files.subpathsOfDirectory(root / "src");
  ASSERT_TRUE(listed.ok());
  // Paths are relative to the listed folder, sorted, and include folders as well as the files in
  // them. Being relative, the same list can be compared with the moved copy below.
  EXPECT_EQ(listed.value(), (std::vector<fs::path>{"one.txt", "sub", "sub/two.txt"}));

  ASSERT_EQ(files.copyItem(root / "src", root / "copy"), std::nullopt);
  EXPECT_EQ(files.contentsOfFile(root / "copy" / "sub" / "two.txt").value(), "22");
  EXPECT_TRUE(files.copyItem(root / "src", root / "copy").has_value());  // would overwrite

  ASSERT_EQ(files.moveItem(root / "copy", root / "moved"), std::nullopt);
  EXPECT_FALSE(files.fileExists(root / "copy"));
  EXPECT_EQ(files.subpathsOfDirectory(root / "moved").value(), listed.value());

  // A move does not replace an existing target, although std::filesystem::rename would do so for
  // files on POSIX.
  auto onto = files.moveItem(root / "src" / "one.txt", root / "moved" / "one.txt");
  ASSERT_TRUE(onto.has_value());
  EXPECT_EQ(onto->code, std::errc::file_exists);
  EXPECT_EQ(files.contentsOfFile(root / "moved" / "one.txt").value(), "1");
  EXPECT_TRUE(files.moveItem(root / "nothing", root / "else").has_value());

  ASSERT_EQ(files.removeItem(root / "moved"), std::nullopt);
  EXPECT_FALSE(files.fileExists(root / "moved"));
  EXPECT_TRUE(files.fileExists(root / "src" / "sub" / "two.txt"));
}

}  // namespace
}  // namespace platform
