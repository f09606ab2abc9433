// SPDX-License-Identifier: Apache-2.0
// Pictures the server sends through the program: a picture "bomb" as every app icon of a login (a
// PNG of 65 bytes that declares 16384 × 16384 pixels), for which the store shows its placeholder
// and the program never makes room for the declared pixels; and the costliest picture the decoder
// takes as every icon and screenshot, which costs the program no more than a few screens' worth.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "app/shell/tests/ProgramProcess.h"
#include "platform/testing/FakeHttpServer.h"
#include "platform/testing/HeapPeak.h"
#include "platform/testing/TestPictures.h"
#include "platform/ui/Image.h"

namespace brenvold::testing {
namespace {

using PictureBombProgramTest = EmployeeJourneyFixture;

TEST_F(PictureBombProgramTest, IconsDeclaringGigabytesOfPixelsShowThePlaceholderAndTakeNoMemory) {
  const auto bomb = platform::testing::pngDeclaringSize(16384, 16384);
  platform::testing::FakeHttpServer pictures;
  pictures.route("GET", "/bomb.png",
                 platform::testing::FakeResponse{200, {}, std::string(bomb.begin(), bomb.end()), "image/png"});
  // Every icon the demo server serves is the bomb.
  server->addFault(*demo::FaultRule::parse("redirect=302:" + pictures.url("/bomb.png") +
                                           "@GET /brenvold/api/v1/resources/[^/]+/content"));
  keepDeviceUnenrolled();
  start();
  std::optional<std::size_t> peak;
  {
    platform::testing::HeapPeak heap;
    ASSERT_EQ(send("tap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\n"
                   "type Password demo-emma-2024\\n\nexpect Apps\n"),
              0)
        << out.str();
    peak = heap.peak();
  }
  quit();
  const std::string store = screenAfter("type Password ********\\n");
  EXPECT_TRUE(printed(store, "ImageView #appIcon none")) << store;
  EXPECT_FALSE(printed(store, "16384x16384")) << store;
  EXPECT_FALSE(printed(store, "iconSpinner animating")) << store;
  // Each icon was asked for once: a failed one is not asked for again.
  const auto icons = log.requests({"/brenvold/api/v1/resources/"});
  EXPECT_FALSE(icons.empty());
  EXPECT_EQ(std::set<std::string>(icons.begin(), icons.end()).size(), icons.size());
  EXPECT_EQ(pictures.requestCount(), icons.size());
  if (!peak) GTEST_SKIP() << "only a build with a sanitizer counts the heap";
  // Less than one picture of the largest size the decoder takes; the bomb's pixels alone are 1 GiB.
  EXPECT_LT(*peak, platform::ui::Image::kMaxDecodedPixels * 4);
}

// The costliest picture the decoder takes, as every icon and screenshot: a progressive JPEG with its
// colour at full resolution, whose coefficients take almost all that a decode may take besides the
// pixels it keeps, and which keeps almost all of a phone's screen (1332 x 750). rick.reviewer logs
// in, the store shows his apps and their icons, then the app "Library" with its two screenshots:
// the program's peak memory, as its own process, stays within three times that of the same login
// with the demo's own pictures.
TEST_F(PictureBombProgramTest, TheCostliestAllowedPicturesKeepThePeakWithinThreeTimesThePlainLogin) {
  keepDeviceUnenrolled();
  const auto folder = dataHome() / "process";
  std::filesystem::create_directories(folder);
  const auto script = folder / "login.txt";
  std::ofstream(script) << "tap Agree\ntap Next\ntype \"User name or e-mail\" rick.reviewer\\n\n"
                           "type Password demo-rick-2024\\n\nexpect Apps\ntap Library\nexpect Description\n";
  const auto login = [&](const std::string& name) {
    auto run = runBrenvold(
        {"--server", server->baseUrl(), "--data-home", (folder / name).string(), "--script", script.string()},
        folder / (name + "-run"));
    EXPECT_EQ(run.status, 0) << name << ": " << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0)
                             << run.err;
    return run;
  };
  const auto plain = login("plain");

  const auto costliest = platform::testing::jpegOf(2664, 1500, {.progressive = true, .fullColour = true});
  platform::testing::FakeHttpServer pictures;
  pictures.route(
      "GET", "/costliest.jpg",
      platform::testing::FakeResponse{200, {}, std::string(costliest.begin(), costliest.end()), "image/jpeg"});
  server->addFault(*demo::FaultRule::parse("redirect=302:" + pictures.url("/costliest.jpg") +
                                           "@GET /brenvold/api/v1/resources/[^/]+/content"));
  const auto costly = login("costly");
  EXPECT_TRUE(printed(costly.out, "Cell Screenshot")) << costly.out;
  EXPECT_FALSE(printed(costly.out, " loading")) << costly.out;
  EXPECT_TRUE(printed(costly.out, "ImageView #appIcon 1332x750")) << costly.out;
  EXPECT_GE(pictures.requestCount(), 3u);
  ASSERT_GT(plain.peakRssKb, 0);
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer's shadow memory grows several times with the pictures' memory";
#endif
  EXPECT_LT(costly.peakRssKb, 3 * plain.peakRssKb) << "the plain login: " << plain.peakRssKb << " kB";
}

}  // namespace
}  // namespace brenvold::testing
