// SPDX-License-Identifier: Apache-2.0
#include "kit/core/BrenvoldUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

namespace brenvoldkit {
namespace {

// Checks the kit's helpers for bundle entries, test hooks, locale text and dates. `BundleFolder`
// writes a bundle's files into a temporary folder, which `platform::Bundle` then opens, and
// deletes the folder when it goes out of scope. The locale and time zone tests replace the current
// value through static setters and must reset it with `std::nullopt`, or later tests would see the
// replacement.
class BundleFolder {
 public:
  explicit BundleFolder(const std::string& info, const std::string& infoPlist = {}) {
    // Creates the outer folder too, which the next line needs in order to write into it.
    std::filesystem::create_directories(path / "en.lproj");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a bundle can read it.
    std::ofstream(path / "Info.json") << info;
    if (!infoPlist.empty()) std::ofstream(path / "en.lproj/InfoPlist.strings") << infoPlist;
  }
  ~BundleFolder() { std::filesystem::remove_all(path); }
  // The name depends on the thread alone, so two folders made on one thread share a path; the
  // first must be gone before the second is made, hence the separate blocks in the test below.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("kit-utils-" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
};

TEST(UtilsTest, BundleEntries) {
  {
    BundleFolder folder(R"({"CFBundleName":"Plain","CFBundleShortVersionString":"2.1","CFBundleVersion":"77","n":3})",
                        "\"CFBundleName\" = \"Localized\";");
    platform::Bundle bundle(folder.path);
    // The localized strings win over the "Plain" of Info.json.
    EXPECT_EQ(displayName(bundle), "Localized");
    EXPECT_EQ(shortVersion(bundle), "2.1");
    EXPECT_EQ(bundleVersion(bundle), "77");
    EXPECT_EQ(infoDictionaryEntry(bundle, "n"), nlohmann::json(3));
    EXPECT_EQ(infoDictionaryEntry(bundle, "missing"), std::nullopt);
  }
  {
    BundleFolder folder(R"({"CFBundleShortVersionString":2})");
    platform::Bundle bundle(folder.path);
    // Only the bundle version has a substitute text. The short version is the number 2 here, which
    // is not turned into text and counts as absent.
    EXPECT_EQ(bundleVersion(bundle), "unknown");
    EXPECT_EQ(shortVersion(bundle), std::nullopt);
    EXPECT_EQ(displayName(bundle), std::nullopt);
  }
}

TEST(UtilsTest, TestHelperResolvesNothing) {
  EXPECT_FALSE(TestHelper::isTesting());
  EXPECT_EQ(TestHelper::resolveObjc(typeid(int)), nullptr);
  EXPECT_EQ(TestHelper::get<std::string>(), nullptr);
  int evaluations = 0;
  // The callable runs exactly once and its value is passed on; a second run would leave the
  // counter at 2.
  EXPECT_EQ(TestHelper::resolve([&] { return ++evaluations; }), 1);
  EXPECT_EQ(evaluations, 1);
  EXPECT_FALSE(TestHelper::isEnabled());
}

TEST(UtilsTest, CurrentLocaleText) {
  struct Row {
    const char* identifier;
    std::optional<std::string> expected;
  };
  // A bare language gets a region only for "en" and "de"; "fr" gives nothing, while an identifier
  // with a region is kept as it is.
  const Row rows[] = {{"de_AT", "de_AT"}, {"en", "en_US"}, {"de", "de_DE"}, {"fr", std::nullopt}, {"fr_CA", "fr_CA"}};
  for (const auto& row : rows) {
    platform::Locale::setCurrentForTesting(platform::Locale(row.identifier));
    EXPECT_EQ(BrenvoldApi::currentLocale(), row.expected) << row.identifier;
  }
  platform::Locale::setCurrentForTesting(std::nullopt);
}

TEST(UtilsTest, DateFormatting) {
  EXPECT_EQ(BrenvoldApi::format(std::nullopt), std::nullopt);
  auto date = platform::Clock::Wall{std::chrono::milliseconds{978307200123}};  // 2001-01-01T00:00:00.123Z

  // A new formatter takes the current zone.
  platform::TimeZone::setCurrentForTesting(platform::TimeZone::named("Europe/Berlin"));
  auto formatter = BrenvoldApi::initDateFormatter();
  // Reset before the formatter is used, so the Berlin time expected below depends on the zone it
  // took when it was made.
  platform::TimeZone::setCurrentForTesting(std::nullopt);
  EXPECT_EQ(formatter.dateFormat(), BrenvoldApi::kDateFormat);
  EXPECT_EQ(formatter.stringFromDate(date), "2001-01-01T01:00:00.123+0100");

  // The shared one is made once, in the zone current then (here: the process's own zone).
  EXPECT_EQ(BrenvoldApi::format(date), BrenvoldApi::initDateFormatter().stringFromDate(date));
}

}  // namespace
}  // namespace brenvoldkit
