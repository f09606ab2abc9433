// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>

#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Checks how Bundle finds resource files, reads its info dictionary and looks up localized
// strings, and how formatLocalized puts arguments into a text. The fixture gives each test an
// empty folder, which the test fills through `write` before it makes a Bundle on it and compares
// the answers. The tests without the fixture read the source tree's own resources, parse a strings
// text straight from memory, or run a table of format cases.
class BundleTest : public ::testing::Test {
 protected:
  // Set while the fixture is constructed, when the running test is already known; its name in the
  // path keeps one test's files out of another's folder.
  fs::path root =
      fs::temp_directory_path() / ("bundle-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());

  void SetUp() override { fs::create_directories(root); }
  void TearDown() override { fs::remove_all(root); }

  // Parent folders come first because a stream creates none. The temporary stream closes at the
  // end of its statement, so the text is on disk before a Bundle looks for it.
  void write(const fs::path& relative, std::string_view text) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << text;
  }
};

// These values are the ones in the shipped resources folder: a change there has to be made here
// too.
TEST(BundleShipped, InfoDictionaryAndEnglishStrings) {
  Bundle bundle(fs::path(BRENVOLD_SOURCE_DIR) / "resources");
  EXPECT_EQ(bundle.bundleIdentifier(), "com.kolvexa.brenvold");
  EXPECT_EQ(bundle.shortVersion(), "1.0");
  EXPECT_EQ(bundle.buildVersion(), "1");
  EXPECT_EQ(bundle.displayName(), "Brenvold");
  EXPECT_EQ(bundle.developmentRegion(), "en");
  EXPECT_EQ(bundle.localizedString("InvitationExpired"), "The invitation is expired");
}

TEST_F(BundleTest, InfoKeysPreferTheLocalizedInfoDictionaryAndFallBackToCFBundleName) {
  write("Info.json", R"({"CFBundleName":"Plain","CFBundleVersion":"7","CFBundleDevelopmentRegion":"de"})");
  // No preferred localization is set, so this table is reached through the development region
  // "de". It overrides the version only in the accessor: `infoDictionary()` still answers the
  // plain "7".
  write("de.lproj/InfoPlist.strings", R"("CFBundleVersion" = "7-de";)");
  Bundle bundle(root);
  EXPECT_EQ(bundle.displayName(), "Plain");
  EXPECT_EQ(bundle.buildVersion(), "7-de");
  EXPECT_EQ(bundle.bundleIdentifier(), std::nullopt);
  EXPECT_EQ(bundle.infoDictionary()["CFBundleVersion"], "7");
}

TEST_F(BundleTest, MissingOrBrokenInfoGivesAnEmptyDictionary) {
  EXPECT_TRUE(Bundle(root).infoDictionary().empty());
  // An array left unclosed, so parsing fails; the result is still an empty object, and the region
  // falls back to "en".
  write("Info.json", "[1,2");
  Bundle broken(root);
  EXPECT_TRUE(broken.infoDictionary().is_object());
  EXPECT_EQ(broken.shortVersion(), std::nullopt);
  EXPECT_EQ(broken.developmentRegion(), "en");
}

TEST_F(BundleTest, PathForResourceFindsFilesAndFoldersAndNothingElse) {
  write("configuration.json", "{}");
  write("html/index.html", "<html/>");
  write("Acknowledgements", "text");
  fs::create_directories(root / "Login.storyboardc");
  // Lands beside `root`, so the refusals of ".." below are tested against a file that does exist.
  write("../outside.txt", "secret");
  Bundle bundle(root);

  EXPECT_EQ(bundle.pathForResource("configuration", "json"), root / "configuration.json");
  EXPECT_EQ(bundle.pathForResource("index", "html", "html"), root / "html" / "index.html");
  EXPECT_EQ(bundle.pathForResource("Acknowledgements", ""), root / "Acknowledgements");
  EXPECT_EQ(bundle.pathForResource("Login", "storyboardc"), root / "Login.storyboardc");

  EXPECT_EQ(bundle.pathForResource("missing", "json"), std::nullopt);
  // The file lies in html/, and subfolders are not searched unless named.
  EXPECT_EQ(bundle.pathForResource("index", "html"), std::nullopt);
  EXPECT_EQ(bundle.pathForResource("", "json"), std::nullopt);
  EXPECT_EQ(bundle.pathForResource("../outside", "txt"), std::nullopt);
  EXPECT_EQ(bundle.pathForResource("outside", "txt", ".."), std::nullopt);
  // Joining an absolute path to `root` would replace `root`, and this file exists: the name itself
  // has to be refused.
  EXPECT_EQ(bundle.pathForResource((root / "configuration").string(), "json"), std::nullopt);
  // TearDown removes only `root`, which this file is outside of.
  fs::remove(root.parent_path() / "outside.txt");
}

TEST_F(BundleTest, LocalizedStringTriesPreferredThenDevelopmentRegionThenDefaultThenKey) {
  write("Info.json", R"({"CFBundleDevelopmentRegion":"en"})");
  write("en.lproj/Localizable.strings", R"("Hello" = "Hello"; "OK" = "OK";)");
  write("de.lproj/Localizable.strings", R"("Hello" = "Hallo";)");
  write("en.lproj/Other.strings", R"("Hello" = "Hi";)");
  Bundle bundle(root);

  EXPECT_EQ(bundle.localizedString("Hello"), "Hello");
  // There is no "fr" folder, so "de" answers "Hello". The fallback goes key by key: "OK", absent
  // from the German table, still comes from "en".
  bundle.setPreferredLocalizations({"fr", "de"});
  EXPECT_EQ(bundle.localizedString("Hello"), "Hallo");
  EXPECT_EQ(bundle.localizedString("OK"), "OK");
  EXPECT_EQ(bundle.localizedString("Hello", "Other"), "Hi");
  EXPECT_EQ(bundle.localizedString("Missing key"), "Missing key");
  EXPECT_EQ(bundle.localizedString("Missing key", "Localizable", "!#!"), "!#!");
  // This is the key handed back, not the English value, which happens to be spelled the same.
  EXPECT_EQ(bundle.localizedString("Hello", "NoSuchTable"), "Hello");
  EXPECT_EQ(bundle.localizedStringInLanguage("Hello", "de"), "Hallo");
  // Asking for one language has no fallback, though "en" holds this key.
  EXPECT_EQ(bundle.localizedStringInLanguage("OK", "de"), std::nullopt);
  EXPECT_EQ(bundle.localizedStringInLanguage("Hello", "../en"), std::nullopt);
}

TEST(BundleStrings, ParsesCommentsEscapesAndSkipsMalformedEntries) {
  const auto table = Bundle::parseStrings(
      "\xEF\xBB\xBF/* header\n comment */\n"
      "\"quote\" = \"say \\\"hi\\\"\";  // trailing comment\n"
      "\"lines\"=\"a\\nb\\\\c\\td\";\n"
      "\"unicode\" = \"\\U00e9\\u20AC\";\n"
      "bare_key = \"bare\";\n"
      "\"no semicolon\" = \"x\"\n"
      "\"next\" = \"kept\";\n"
      "\"with ; inside\" = \"a;b\";\n"
      "= \"no key\";\n"
      "\"Key with\\nnewline\" = \"Value\";\n"
      "\"duplicate\" = \"first\"; \"duplicate\" = \"second\";\n"
      "\"unterminated\" = \"oops");
  const Bundle::StringTable expected = {
      {"quote", "say \"hi\""}, {"lines", "a\nb\\c\td"},  {"unicode", "\xC3\xA9\xE2\x82\xAC"},
      {"bare_key", "bare"},    {"with ; inside", "a;b"}, {"Key with\nnewline", "Value"},
      {"duplicate", "second"},
  };
  EXPECT_EQ(table, expected);
}

TEST(BundleMain, CanBeReplacedForTests) {
  auto replacement = std::make_shared<Bundle>(fs::path(BRENVOLD_SOURCE_DIR) / "resources");
  Bundle::setMainForTesting(replacement);
  EXPECT_EQ(&Bundle::main(), replacement.get());
  // The main bundle is shared by the whole process, so the replacement must be undone.
  // `replacement` still owns its object here, so no new Bundle can have the same address.
  Bundle::setMainForTesting(nullptr);
  EXPECT_NE(&Bundle::main(), replacement.get());
}

struct FormatCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string format;
  std::vector<std::string> args;
  std::string expected;
};

class FormatLocalized : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatLocalized, SubstitutesArgumentTextsSafely) {
  EXPECT_EQ(formatLocalized(GetParam().format, GetParam().args), GetParam().expected);
}

// Arguments are inserted as they are and not scanned again, so "%@" inside one survives. A missing
// argument leaves nothing: "%@-%@-%3$@" with only "a" gives "a--". Positions start at 1, so "%0$@"
// stays as text, like any other unsupported sequence.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatLocalized,
    ::testing::Values(FormatCase{"InOrder", "Deployed %@ %@ via %@", {"App", "1.2", "MDM"}, "Deployed App 1.2 via MDM"},
                      FormatCase{"Positional", "%2$@ before %1$@", {"one", "two"}, "two before one"},
                      FormatCase{"ArgumentIsNeverAFormat", "Name: %@", {"%@ %n %s %1$@ %%"}, "Name: %@ %n %s %1$@ %%"},
                      FormatCase{"MissingArgumentsLeaveNothing", "%@-%@-%3$@", {"a"}, "a--"},
                      FormatCase{"ExtraArgumentsIgnored", "only %@", {"x", "y"}, "only x"},
                      FormatCase{"PercentEscape", "100%% of %@", {"it"}, "100% of it"},
                      FormatCase{"IntegerFormsTakeTexts",
                                 "%d minutes, %li items, %lu, %lld",
                                 {"5", "3", "7", "9"},
                                 "5 minutes, 3 items, 7, 9"},
                      FormatCase{"OtherSequencesStay", "%.2lf %s %x 50% %", {"a"}, "%.2lf %s %x 50% %"},
                      FormatCase{"PositionZeroIsNotAnArgument", "%0$@", {"a"}, "%0$@"},
                      FormatCase{"TrailingPercent", "end %", {}, "end %"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
