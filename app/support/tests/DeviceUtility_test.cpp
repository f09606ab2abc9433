// SPDX-License-Identifier: Apache-2.0
#include "app/support/DeviceUtility.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"

namespace brenvold {
namespace {

using platform::DeviceInfo;
using platform::UserInterfaceIdiom;

// Checks how DeviceUtility sorts screens into classes, reads the system version and picks the
// locale, against made-up devices and bundles. The tests install a device or main bundle for the
// whole process and then ask DeviceUtility's static functions. The fixture clears the caches
// before and after each test and takes both overrides back, so tests do not depend on their order.
class DeviceUtilityTest : public ::testing::Test {
 protected:
  void SetUp() override { DeviceUtility::resetCachesForTesting(); }
  void TearDown() override {
    DeviceInfo::setCurrentForTesting(std::nullopt);
    platform::Bundle::setMainForTesting(nullptr);
    DeviceUtility::resetCachesForTesting();
  }
  void use(UserInterfaceIdiom idiom, double width, double height, std::string version = "17.0") {
    DeviceInfo device;
    device.userInterfaceIdiom = idiom;
    device.screenWidth = width;
    device.screenHeight = height;
    device.systemVersion = std::move(version);
    DeviceInfo::setCurrentForTesting(device);
  }
};

/// Which of the nine screen classes answer true, as a text of their indexes.
std::string classes() {
  // The order here gives the digits in the expected texts: "2" is runsOnIPhoneSEResolution.
  // Comparing the whole text also checks that the other eight answer false.
  bool answers[] = {DeviceUtility::runOnIPhone4(),
                    DeviceUtility::runsOnIPhone5Resolution(),
                    DeviceUtility::runsOnIPhoneSEResolution(),
                    DeviceUtility::runsOnIPhonePlusResolution(),
                    DeviceUtility::runsOnIPhoneProResolution(),
                    DeviceUtility::runsOnIPhoneMaxResolution(),
                    DeviceUtility::runsOnIPadNormalResolution(),
                    DeviceUtility::runsOnIPadProResolution(),
                    DeviceUtility::runsOnIPadProLargeResolution()};
  std::string text;
  for (int i = 0; i < 9; ++i) {
    if (answers[i]) text += std::to_string(i);
  }
  return text;
}

TEST_F(DeviceUtilityTest, ScreenClassFollowsTheOrientationIndependentHeightAndIdiom) {
  // 375x667 and 667x375 share a class, so rotation does not matter, while 768x1024 is "6" on a pad
  // and nothing on a phone. An empty text means no class, as for 390x844.
  struct Case {
    UserInterfaceIdiom idiom;
    double width, height;
    std::string expected;
  } cases[] = {
      {UserInterfaceIdiom::phone, 375, 667, "2"}, {UserInterfaceIdiom::phone, 667, 375, "2"},
      {UserInterfaceIdiom::phone, 320, 480, "0"}, {UserInterfaceIdiom::phone, 320, 460, "0"},
      {UserInterfaceIdiom::phone, 414, 736, "3"}, {UserInterfaceIdiom::phone, 375, 812, "4"},
      {UserInterfaceIdiom::phone, 414, 896, "5"}, {UserInterfaceIdiom::pad, 768, 1024, "6"},
      {UserInterfaceIdiom::pad, 1366, 1024, "8"}, {UserInterfaceIdiom::phone, 768, 1024, ""},
      {UserInterfaceIdiom::pad, 320, 480, ""},    {UserInterfaceIdiom::phone, 390, 844, ""},
  };
  for (const auto& c : cases) {
    // No cache is reset between cases, so the answers have to follow the device installed last.
    use(c.idiom, c.width, c.height);
    EXPECT_EQ(classes(), c.expected) << c.width << "x" << c.height;
  }
  use(UserInterfaceIdiom::phone, 736, 414);
  EXPECT_TRUE(DeviceUtility::currentScreenSizeIsIPhonePlusWide());
  EXPECT_TRUE(DeviceUtility::currentlyLandscape());
  use(UserInterfaceIdiom::phone, 414, 736);
  EXPECT_FALSE(DeviceUtility::currentScreenSizeIsIPhonePlusWide());
  // A square screen counts as portrait.
  use(UserInterfaceIdiom::pad, 500, 500);
  EXPECT_TRUE(DeviceUtility::currentlyPortrait());
  EXPECT_TRUE(DeviceUtility::runOnIPad());
  EXPECT_FALSE(DeviceUtility::runOnIPhone());
}

TEST_F(DeviceUtilityTest, SystemVersionIsKeptOnceNotZero) {
  // "beta" has no leading number and gives 0, which is not kept, so the next version is still
  // read.
  use(UserInterfaceIdiom::phone, 375, 667, "beta");
  EXPECT_EQ(DeviceUtility::mainSystemVersion(), 0);
  use(UserInterfaceIdiom::phone, 375, 667, "9.3.5");
  EXPECT_EQ(DeviceUtility::mainSystemVersion(), 9);
  // The 9 read before is kept, so the new version goes unnoticed. A cache reset between these
  // steps would defeat the test.
  use(UserInterfaceIdiom::phone, 375, 667, "13.0");
  EXPECT_EQ(DeviceUtility::mainSystemVersion(), 9);
}

TEST_F(DeviceUtilityTest, LocaleIsTheLocalizationTextElseTheDevelopmentRegion) {
  // The process id keeps test processes running at the same time out of each other's folder.
  auto folder = std::filesystem::temp_directory_path() / ("device-utility-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "de.lproj");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // bundle is created.
  std::ofstream(folder / "Info.json") << R"({"CFBundleDevelopmentRegion": "fr"})";
  auto bundle = std::make_shared<platform::Bundle>(folder);
  platform::Bundle::setMainForTesting(bundle);
  // de.lproj has no table yet, so the development region answers.
  EXPECT_EQ(DeviceUtility::currentLocale(), "fr");

  std::ofstream(folder / "de.lproj" / "Localizable.strings") << "\"Localization\" = \"de\";\n";
  DeviceUtility::resetCachesForTesting();
  // A new bundle over the same folder, made after the table was written, so the result does not
  // hang on what the first one had already read.
  bundle = std::make_shared<platform::Bundle>(folder);
  bundle->setPreferredLocalizations({"de"});
  platform::Bundle::setMainForTesting(bundle);
  EXPECT_EQ(DeviceUtility::currentLocale(), "de");
  // The checks above are EXPECT and not ASSERT, so a failed one still gets here and the folder is
  // removed.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brenvold
