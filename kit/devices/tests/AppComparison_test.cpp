// SPDX-License-Identifier: Apache-2.0
// Installed and managed apps compared with catalogue versions.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "kit/devices/AppVersionModelProtocol.h"
#include "kit/devices/InstalledApp.h"
#include "kit/devices/ManagedApp.h"

namespace brenvoldkit {
namespace {

/// A catalogue version that counts how often it is asked for its version.
class FakeAppVersion final : public AppVersionModelProtocol {
 public:
  FakeAppVersion(std::optional<std::string> bundleId, std::optional<std::string> version)
      : bundleId_(std::move(bundleId)), version_(std::move(version)) {}

  // Fixed answers: the comparisons are steered by the bundle id and the version alone.
  std::optional<std::string> appUuid() const override { return "app-1"; }
  std::optional<std::string> uuid() const override { return "version-1"; }
  std::optional<std::string> bundleId() const override { return bundleId_; }
  std::optional<std::string> version() const override {
    ++versionReads;
    return version_;
  }

  // Mutable because `version()` is const yet has to count its calls.
  mutable int versionReads = 0;

 private:
  std::optional<std::string> bundleId_;
  std::optional<std::string> version_;
};

using Text = std::optional<std::string>;
const Text kNone = std::nullopt;

// One row serves both kinds of app: `identifier` goes to the installed and the managed app alike,
// while `installedVersion` and `sameVersion` concern the installed app alone.
struct Case {
  const char* name;
  Text identifier;        ///< of the installed / managed app
  Text installedVersion;  ///< `version` of the installed app
  Text bundleId;          ///< of the catalogue version
  Text catalogueVersion;
  bool sameApp;
  bool sameVersion;
};

// GoogleTest finds this overload by argument type and prints the row's name instead of its raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AppComparison : public ::testing::TestWithParam<Case> {};

TEST_P(AppComparison, InstalledAndManagedAppsAgreeOnTheApp) {
  const auto& c = GetParam();
  FakeAppVersion catalogue(c.bundleId, c.catalogueVersion);
  InstalledApp installed;
  installed.identifier = c.identifier;
  installed.version = c.installedVersion;
  // Set to the catalogue's version on purpose. In "same_app_other_version" the installed version
  // is "1.2" and both this and the catalogue say "1.3", so a comparison by short version would
  // give true where false is expected.
  installed.shortVersion = c.catalogueVersion;  // never compared
  ManagedApp managed;
  managed.identifier = c.identifier;

  EXPECT_EQ(installed.isSameApp(catalogue), c.sameApp);
  EXPECT_EQ(managed.isSameApp(catalogue), c.sameApp);
  EXPECT_EQ(installed.isSameVersion(catalogue), c.sameVersion);
}

// The two fields treat absence differently. Two absent versions count as equal, but two absent
// identifiers do not make the same app. An empty text is a value in both: "" equals "", and ""
// differs from an absent one. A different app makes `sameVersion` false even when both versions
// are "1.2".
INSTANTIATE_TEST_SUITE_P(
    Cases, AppComparison,
    ::testing::Values(Case{"same_app_same_version", "com.a", "1.2", "com.a", "1.2", true, true},
                      Case{"same_app_other_version", "com.a", "1.2", "com.a", "1.3", true, false},
                      Case{"other_app_equal_versions", "com.a", "1.2", "com.b", "1.2", false, false},
                      Case{"identifier_compared_with_case", "com.A", "1.2", "com.a", "1.2", false, false},
                      Case{"both_versions_absent", "com.a", kNone, "com.a", kNone, true, true},
                      Case{"installed_version_absent", "com.a", kNone, "com.a", "1.2", true, false},
                      Case{"catalogue_version_absent", "com.a", "1.2", "com.a", kNone, true, false},
                      Case{"empty_version_is_not_absent", "com.a", "", "com.a", kNone, true, false},
                      Case{"empty_identifiers_are_equal_texts", "", "1", "", "1", true, true},
                      Case{"missing_identifier_vs_present_bundle", kNone, "1", "com.a", "1", false, false},
                      Case{"missing_identifier_vs_empty_bundle", kNone, "1", "", "1", false, false},
                      Case{"present_identifier_vs_missing_bundle", "com.a", "1", kNone, "1", false, false},
                      // A web link has no bundle id; a record without identifier is not its app.
                      Case{"both_identifiers_missing", kNone, kNone, kNone, kNone, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The app is compared first. "com.a" against "com.b" already settles the answer, so the
// catalogue's version is left unread although both versions are "1".
TEST(AppComparisonReads, VersionIsNotAskedForAnotherApp) {
  FakeAppVersion catalogue("com.b", "1");
  InstalledApp installed;
  installed.identifier = "com.a";
  installed.version = "1";
  EXPECT_FALSE(installed.isSameVersion(catalogue));
  EXPECT_EQ(catalogue.versionReads, 0);

  // With the same bundle id the version has to be read, once for each of the two calls below.
  FakeAppVersion same("com.a", "1");
  EXPECT_TRUE(installed.isSameVersion(same));
  EXPECT_TRUE(installed.isSameVersion(same));
  EXPECT_EQ(same.versionReads, 2);  // asked anew every time, nothing kept
}

// The short version "2.0" matches the catalogue and the version "200" does not, so the app is the
// same but the version is not.
TEST(AppComparisonReads, OnlyVersionCountsNotShortVersion) {
  FakeAppVersion catalogue("com.a", "2.0");
  InstalledApp installed;
  installed.identifier = "com.a";
  installed.version = "200";
  installed.shortVersion = "2.0";
  EXPECT_TRUE(installed.isSameApp(catalogue));
  EXPECT_FALSE(installed.isSameVersion(catalogue));
}

}  // namespace
}  // namespace brenvoldkit
