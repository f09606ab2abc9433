// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/camera/tests/CameraTestSupport.h"
#include "platform/foundation/DispatchGroup.h"
#include "platform/media/MovieFile.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;

// Checks how captures are named, written, exported and cleared, using real files under the
// fixture's scratch root. The tests call the fixture's file manager and then look at the disk and
// at the kept log. Because the clock is fixed, names are predictable and a second capture collides
// with the first. One helper reads a file back as bytes, giving none if it cannot be opened;
// another lowers the rights of the process for as long as it lives.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// While it lives, the process acts as the unprivileged user "nobody" when it runs as the
/// superuser (who may remove anything), so that a folder without write permission keeps its files.
class AsUnprivilegedUser {
 public:
  // Only the effective user id changes, which is what lets the destructor go back to 0. If
  // "nobody" is unknown or the switch is refused, nothing changes, so a caller has to check
  // unprivileged() before relying on it.
  AsUnprivilegedUser() {
    if (::geteuid() != 0) return;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody && ::seteuid(nobody->pw_uid) == 0) switched_ = true;
  }
  ~AsUnprivilegedUser() {
    if (switched_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  bool unprivileged() const { return ::geteuid() != 0; }

 private:
  bool switched_ = false;
};

TEST_F(CameraTest, CaptureFileNamesTellUserKindAndLocalTimeWithUnsafeNamesMadeSafe) {
  struct Case {
    std::optional<std::string> user;
    bool isVideo;
    std::string name;
  };
  // The expected hour is 14, the Berlin time, not the 13 of UTC. Slashes, backslashes and control
  // characters turn into underscores. In "../../etc/passwd" the six leading characters give four
  // underscores, one for each pair of dots and one for each slash, while the single dot in the
  // last case stays. U+0085 takes two bytes in UTF-8 but gives one underscore, and the two bytes
  // of a letter outside ASCII are kept.
  const Case cases[] = {
      {"Ann Lee", false, "Ann Lee Image 03-03-2024 14-05-09"},
      {"Ann Lee", true, "Ann Lee Video 03-03-2024 14-05-09"},
      {std::nullopt, false, "Brenvold Image 03-03-2024 14-05-09"},
      {"../../etc/passwd", false, "____etc_passwd Image 03-03-2024 14-05-09"},
      {"a\\b/c", false, "a_b_c Image 03-03-2024 14-05-09"},
      {"tab\there\x01\x7f", false, "tab_here__ Image 03-03-2024 14-05-09"},
      {"next\xC2\x85line", false, "next_line Image 03-03-2024 14-05-09"},
      {"Zo\xC3\xAB.M", false, "Zo\xC3\xAB.M Image 03-03-2024 14-05-09"},
  };
  for (const auto& c : cases) {
    session->userName = c.user;
    EXPECT_EQ(files.captureFileName(c.isVideo), c.name) << c.user.value_or("(none)");
  }
}

TEST_F(CameraTest, APhotoIsARealPngInTheCaptureFolderAndTheSameSecondGetsASecondName) {
  const auto photo = testPhoto();
  auto first = files.writeImageToTemporaryFile(photo);
  auto second = files.writeImageToTemporaryFile(photo);
  ASSERT_TRUE(first && second);
  const fs::path folder = root / "tmp" / ("brenvold-captures-" + std::to_string(::geteuid()));
  EXPECT_EQ(fs::path(first->path()), folder / "Ann Lee Image 03-03-2024 14-05-09.png");
  EXPECT_EQ(fs::path(second->path()), folder / "Ann Lee Image 03-03-2024 14-05-09 2.png");
  // Exactly read, write and search for the owner, so other accounts can neither list nor open the
  // captures.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  auto decoded = platform::ui::Image::decode(readBytes(first->path()));
  ASSERT_TRUE(decoded);
  // PNG is lossless, so the decoded pixels must match the originals byte for byte.
  EXPECT_TRUE(std::ranges::equal(decoded->pixels(), photo->pixels()));

  // Neither a null image nor one made from just a name and a size yields a file.
  EXPECT_FALSE(files.writeImageToTemporaryFile(nullptr));
  EXPECT_FALSE(
      files.writeImageToTemporaryFile(std::make_shared<platform::ui::Image>("named", platform::ui::Size{4, 3})));
}

TEST_F(CameraTest, DeletingACaptureEmptiesOnlyTheCaptureFolderAndRemovesTheGivenFile) {
  fs::create_directories(root / "tmp");
  std::ofstream(root / "tmp" / "another-programs-file") << "keep";
  auto photo = files.writeImageToTemporaryFile(testPhoto());
  auto older = files.writeImageToTemporaryFile(testPhoto());
  fs::create_directories(root / "Documents" / "output");
  const fs::path video = root / "Documents" / "output" / "clip.mp4";
  std::ofstream(video) << "clip";

  // The given file lies outside the capture folder, so this one call has to do two things: remove
  // the clip and clear both captures.
  files.deleteFile(platform::URL::fileURLWithPath(video.string()));
  EXPECT_FALSE(fs::exists(photo->path()));
  EXPECT_FALSE(fs::exists(older->path()));
  EXPECT_FALSE(fs::exists(video));
  EXPECT_TRUE(fs::exists(root / "tmp" / "another-programs-file"));
  EXPECT_TRUE(fs::is_directory(*files.captureDirectory()));
  files.deleteFile(std::nullopt);  // nothing left: nothing happens
}

TEST_F(CameraTest, ClearingStopsAtTheFirstEntryThatCannotBeRemovedAndLogsIt) {
  // The data home and its temporary folder are the unprivileged user's, who cannot remove what is
  // in a folder it may not write.
  fs::create_directories(root / "tmp");
  // When run as the superuser, both folders are handed to "nobody", who could not otherwise create
  // the capture folder in them.
  if (const passwd* nobody = ::getpwnam("nobody"); nobody && ::geteuid() == 0) {
    ASSERT_EQ(::chown(root.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chown((root / "tmp").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  std::optional<fs::path> folder;
  {
    AsUnprivilegedUser user;
    ASSERT_TRUE(user.unprivileged());
    // Asked for under the lowered rights, so that the folder belongs to the user who later clears
    // it.
    folder = files.captureDirectory();
  }
  ASSERT_TRUE(folder);
  // The entries are cleared in name order: the first goes, the second fails, the third stays.
  std::ofstream(*folder / "a-photo.png") << "a";
  fs::create_directory(*folder / "b-locked");
  std::ofstream(*folder / "b-locked" / "inside") << "b";
  // Without write permission on b-locked, the file inside it cannot be removed, and so neither can
  // the folder. The file has to be written before this line.
  fs::permissions(*folder / "b-locked", fs::perms::owner_read | fs::perms::owner_exec);
  std::ofstream(*folder / "c-photo.png") << "c";

  {
    AsUnprivilegedUser user;
    files.deleteFile(std::nullopt);
  }
  // Write permission comes back so that the fixture's destructor can remove the whole tree.
  fs::permissions(*folder / "b-locked", fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(*folder / "a-photo.png"));
  EXPECT_TRUE(fs::exists(*folder / "b-locked" / "inside"));
  EXPECT_TRUE(fs::exists(*folder / "c-photo.png")) << "the clearing stopped at the first failure";
  EXPECT_TRUE(logged("ERROR: Clearing temporary directory failed with error ")) << "the failure is logged";
}

TEST_F(CameraTest, ACaptureFolderThatIsNotTheUsersOwnIsNeitherWrittenNorEmptied) {
  fs::create_directories(root / "tmp");
  fs::create_directories(root / "elsewhere");
  std::ofstream(root / "elsewhere" / "precious") << "keep";
  // The link sits at the very path the file manager would use for this user. Following it would
  // put captures into, or delete files from, a folder that lies elsewhere.
  fs::create_directory_symlink(root / "elsewhere", root / "tmp" / ("brenvold-captures-" + std::to_string(::geteuid())));
  EXPECT_FALSE(files.writeImageToTemporaryFile(testPhoto()));
  files.deleteFile(std::nullopt);
  EXPECT_TRUE(fs::exists(root / "elsewhere" / "precious"));
  EXPECT_TRUE(logged("cannot be made"));
}

TEST_F(CameraTest, AVideoIsExportedOnTheBackgroundQueueForTheTrimmedStretchOnly) {
  const fs::path recording = root / "recording.mov";
  // 10000 units at 1000 per second make a recording of 10 seconds, the length the untrimmed export
  // is checked against below.
  ASSERT_FALSE(platform::media::MovieFile::write(recording, {10000, 1000}));
  const auto url = *platform::URL::fileURLWithPath(recording.string());
  auto exportAndWait = [&](const platform::URL& from, std::optional<double> start, std::optional<double> end) {
    platform::DispatchGroup done;
    std::optional<CameraFileManager::ExportResult> result;
    done.enter();
    // The calling thread blocks until the answer comes, so the answer must not depend on the main
    // run loop. The result is stored before leave(), which makes it visible once the wait ends.
    files.exportVideo(from, start, end, [&](CameraFileManager::ExportResult answer) {
      EXPECT_FALSE(platform::RunLoop::isMainThread());
      result = std::move(answer);
      done.leave();
    });
    EXPECT_TRUE(done.waitFor(platform::Seconds(30)));
    return *result;
  };

  // From 2.0 to 5.5 seconds leaves 3.5 seconds of video.
  auto trimmed = exportAndWait(url, 2.0, 5.5);
  ASSERT_TRUE(trimmed.ok()) << trimmed.error();
  const fs::path output = root / "Documents" / "output";
  EXPECT_EQ(fs::path(trimmed.value().path()), output / "Ann Lee Video 03-03-2024 14-05-09.mp4");
  EXPECT_DOUBLE_EQ(platform::media::MovieFile::readDuration(trimmed.value().path())->seconds(), 3.5);

  // With no limits the full length is exported. The name for this second is already taken, so the
  // file gets a " 2" and the earlier export stays.
  auto whole = exportAndWait(url, std::nullopt, std::nullopt);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(fs::path(whole.value().path()), output / "Ann Lee Video 03-03-2024 14-05-09 2.mp4");
  EXPECT_DOUBLE_EQ(platform::media::MovieFile::readDuration(whole.value().path())->seconds(), 10);
  EXPECT_TRUE(fs::exists(trimmed.value().path()));

  auto missing =
      exportAndWait(*platform::URL::fileURLWithPath((root / "gone.mov").string()), std::nullopt, std::nullopt);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("cannot be exported"), std::string::npos);
}

}  // namespace
}  // namespace brenvold::testing
