// SPDX-License-Identifier: Apache-2.0
#include "platform/media/AssetExportSession.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/foundation/DispatchGroup.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieFile.h"

namespace platform::media {
namespace {

namespace fs = std::filesystem;

// Runs exports against real files in a temporary folder named after the process, and checks the
// arithmetic of media times. The fixture writes a small recording and registers a length for it. A
// test then creates a session, sets its output and hands it to exportAndWait, which blocks until
// the completion has run. Only after that are the status, the error and the written file examined.
URL fileUrl(const fs::path& path) { return *URL::fromString("file://" + path.string()); }

class AssetExportSessionTest : public ::testing::Test {
 protected:
  AssetExportSessionTest() {
    fs::create_directories(dir);
    std::ofstream(recording, std::ios::binary) << "not really a movie";
    // The file's bytes say nothing about its length, so one is registered for its URL: 5994 / 600
    // = 9.99 s.
    Asset::registerDuration(fileUrl(recording), {5994, 600});
  }
  ~AssetExportSessionTest() override {
    // The length was registered on the class, not on an object, so it would otherwise outlast this
    // test.
    Asset::resetForTesting();
    fs::remove_all(dir);
  }

  /// Runs the export and waits for its completion; the thread the completion ran on.
  std::thread::id exportAndWait(AssetExportSession& session) {
    DispatchGroup group;
    std::thread::id ranOn;
    int calls = 0;
    group.enter();
    // Both locals are written before leave(), so they can be read here without a lock once the
    // wait has succeeded.
    session.exportAsynchronously([&] {
      ranOn = std::this_thread::get_id();
      ++calls;
      group.leave();
    });
    EXPECT_TRUE(group.waitFor(Seconds(10)));
    EXPECT_EQ(calls, 1);
    return ranOn;
  }

  // Declared before recording, which is built from it; members are initialised in declaration
  // order.
  fs::path dir = fs::temp_directory_path() / ("export-test-" + std::to_string(::getpid()));
  fs::path recording = dir / "capture.mov";
};

TEST_F(AssetExportSessionTest, ExportCopiesTheRecordingOnAWorkerThread) {
  Asset asset(fileUrl(recording));
  EXPECT_DOUBLE_EQ(asset.duration().seconds(), 9.99);
  auto session = AssetExportSession::create(asset, AssetExportSession::presetHighestQuality);
  ASSERT_TRUE(session);
  auto output = dir / "output.mp4";
  session->setOutputURL(fileUrl(output));
  session->setOutputFileType(AssetExportSession::fileTypeMPEG4);
  // At 1000 steps a second this is start 1500 and duration 2750.
  auto range = MediaTimeRange::fromTimeToTime(MediaTime::fromSeconds(1.5, 1000), MediaTime::fromSeconds(4.25, 1000));
  session->setTimeRange(range);

  EXPECT_NE(exportAndWait(*session), std::this_thread::get_id());
  EXPECT_EQ(session->status(), AssetExportSession::Status::completed);
  EXPECT_EQ(session->error(), nullptr);
  std::ifstream in(output, std::ios::binary);
  // All the bytes arrive even though a range was set: a file that is not in MovieFile's format is
  // copied whole.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not really a movie");
  EXPECT_EQ(session->timeRange(), range);
  EXPECT_EQ(session->outputFileType(), "public.mpeg-4");
}

TEST_F(AssetExportSessionTest, AStandInRecordingIsWrittenForTheChosenStretchOnly) {
  auto movie = dir / "movie.mov";
  // The returned status tests true on failure, hence the negative check.
  ASSERT_FALSE(MovieFile::write(movie, {10000, 1000}));
  EXPECT_EQ(Asset(fileUrl(movie)).duration(), (MediaTime{10000, 1000}));
  struct Case {
    std::optional<MediaTimeRange> range;
    double seconds;
  };
  // The movie is 10 s long. No range keeps all of it, 1.5 to 4.25 keeps 2.75 s, and 8 to 12 keeps
  // 10 - 8 = 2 s.
  const Case cases[] = {
      {std::nullopt, 10},
      {MediaTimeRange::fromTimeToTime(MediaTime::fromSeconds(1.5, 1000), MediaTime::fromSeconds(4.25, 1000)), 2.75},
      // A range beyond the end stops at the end.
      {MediaTimeRange::fromTimeToTime(MediaTime::fromSeconds(8, 1000), MediaTime::fromSeconds(12, 1000)), 2},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto session = AssetExportSession::create(Asset(fileUrl(movie)), AssetExportSession::presetHighestQuality);
    ASSERT_TRUE(session);
    // Each case needs a name of its own, since an export onto an existing file fails.
    auto output = dir / ("trimmed-" + std::to_string(++n) + ".mp4");
    session->setOutputURL(fileUrl(output));
    session->setTimeRange(c.range);
    exportAndWait(*session);
    EXPECT_EQ(session->status(), AssetExportSession::Status::completed);
    auto length = MovieFile::readDuration(output);
    ASSERT_TRUE(length);
    EXPECT_DOUBLE_EQ(length->seconds(), c.seconds);
  }
  // This file lacks the header, so no length is read from it, although one is registered for its
  // URL.
  EXPECT_FALSE(MovieFile::readDuration(recording));
}

TEST_F(AssetExportSessionTest, FailuresEndAsFailedWithTheirReason) {
  // An unknown preset or a missing recording already fails in create, so there is no session to
  // ask for an error.
  EXPECT_FALSE(AssetExportSession::create(Asset(fileUrl(recording)), "NoSuchPreset"));
  EXPECT_FALSE(
      AssetExportSession::create(Asset(fileUrl(dir / "missing.mov")), AssetExportSession::presetHighestQuality));

  struct Case {
    std::optional<fs::path> output;
    MediaError::Kind kind;
  };
  std::ofstream(dir / "taken.mp4") << "earlier";
  // One output for each reason: none set, a path already occupied by the file above, and a folder
  // that does not exist.
  const Case cases[] = {{std::nullopt, MediaError::Kind::noOutputURL},
                        {dir / "taken.mp4", MediaError::Kind::fileExists},
                        {dir / "no-such-folder" / "out.mp4", MediaError::Kind::cannotWrite}};
  for (const auto& c : cases) {
    auto session = AssetExportSession::create(Asset(fileUrl(recording)), AssetExportSession::presetHighestQuality);
    ASSERT_TRUE(session);
    if (c.output) session->setOutputURL(fileUrl(*c.output));
    exportAndWait(*session);
    EXPECT_EQ(session->status(), AssetExportSession::Status::failed);
    // The cast gives null for any other error type, so the kind is read only once the type is
    // known.
    auto error = std::dynamic_pointer_cast<const MediaError>(session->error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), c.kind);
  }
}

TEST(MediaTimeTest, SecondsAndRangesAtAPreferredTimescale) {
  // 1.2345 * 1000 is 1234.5, and llround takes halves away from zero.
  EXPECT_EQ(MediaTime::fromSeconds(1.2345, 1000), (MediaTime{1235, 1000}));
  EXPECT_EQ(MediaTime::fromSeconds(2, 0).timescale, 1);
  EXPECT_EQ((MediaTime{5, 0}).seconds(), 0);
  auto range = MediaTimeRange::fromTimeToTime({1500, 1000}, {4250, 1000});
  EXPECT_EQ(range.start, (MediaTime{1500, 1000}));
  EXPECT_EQ(range.duration, (MediaTime{2750, 1000}));
  EXPECT_EQ(range.end(), (MediaTime{4250, 1000}));
  EXPECT_EQ(MediaTimeRange::fromTimeToTime({4, 1}, {2, 1}).duration.value, 0);
  // The start is rescaled from 0/1 to 0/600, the finer scale, so the end keeps its 5994 steps.
  EXPECT_EQ(MediaTimeRange::fromTimeToTime({0, 1}, {5994, 600}).duration, (MediaTime{5994, 600}));
}

}  // namespace
}  // namespace platform::media
