// SPDX-License-Identifier: Apache-2.0
// A picture "bomb" as every app icon of a login: a PNG of 65 bytes that declares 16384 × 16384
// pixels. The store shows its placeholder for each icon, and the program never makes room for the
// declared pixels.
#include <gtest/gtest.h>

#include <set>

#include "app/shell/tests/EmployeeJourneyFixture.h"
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

}  // namespace
}  // namespace brenvold::testing
