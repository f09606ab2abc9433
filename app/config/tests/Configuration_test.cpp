// SPDX-License-Identifier: Apache-2.0
#include "app/config/Configuration.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/config/ColorHex.h"
#include "platform/foundation/Bundle.h"
#include "platform/testing/ScratchPath.h"
#include "platform/ui/Image.h"

namespace brenvold {
namespace {

using platform::Color;

// Checks how the configuration file turns into settings, and what each setting becomes when its
// key is missing, mistyped or unknown. The fixture writes JSON to a scratch path and builds a
// Configuration from it, with a stand-alone image lookup in place of the bundle's. Two starting
// points are kept apart: with no usable file the construction values stay, while a readable JSON
// object sends every key through its fallback. Later tests leave the fixture's resources aside and
// use the main bundle, which is process-wide and has to be restored.
const Color kWhite = Color::whiteColor();
const Color kRed = colorWithRGBHex(0xFF0000);
const Color kTint = colorWithRGBHex(0x95B507);

/// Writes one configuration file per test and loads it; an image named "logo" exists.
class ConfigurationTest : public ::testing::Test {
 protected:
  // Removing a path that does not exist is no error, so tests that write no file need no special
  // case.
  void TearDown() override { std::filesystem::remove(path); }

  // The temporary stream is closed at the end of its statement, so the text is on disk before the
  // constructor reads it. Opening truncates, which lets one test call this repeatedly.
  std::unique_ptr<Configuration> load(const std::string& text) {
    std::ofstream(path) << text;
    return std::make_unique<Configuration>(resources());
  }
  // The argument is pasted in unquoted and must itself be a JSON value, normally an object.
  std::unique_ptr<Configuration> loadSettings(const std::string& settings) {
    return load(R"({"settings": )" + settings + "}");
  }
  Configuration::Resources resources() const {
    return {path, [](const std::string& name) { return name == "logo"; }};
  }

  // On a path += appends plain text, whereas /= would start a new component; the file name
  // therefore ends in ".json".
  std::filesystem::path path = platform::testing::scratchPath("brenvold-configuration") += ".json";
};

// The absent footer is the telling value here: as soon as a JSON object has been read the footer
// is the default text, while most other values look the same in both situations.
void expectConstructionValues(const Configuration& c) {
  EXPECT_EQ(c.startFooter(), std::nullopt);
  EXPECT_EQ(c.titleColor(), kWhite);
  EXPECT_EQ(c.tintColor(), kTint);
  EXPECT_EQ(c.secondaryTintColor(), colorWithRGBHex(0x45A4FF));
  EXPECT_EQ(c.navBarColor(), colorWithRGBHex(0x3C3C3C));
  EXPECT_EQ(c.navBarItemColor(), kWhite);
  EXPECT_EQ(c.navBarSelectedColor(), kTint);
  EXPECT_EQ(c.connectionTimeout(), 60.0);
  EXPECT_EQ(c.theme(), Theme::dark);
  EXPECT_EQ(c.loginTheme(), Theme::dark);
  EXPECT_FALSE(c.isLightTheme());
  EXPECT_TRUE(c.urlDisplay());
  EXPECT_EQ(c.url(), std::nullopt);
  EXPECT_EQ(c.loginLogo(), std::nullopt);
  EXPECT_TRUE(c.canSavePassword());
  EXPECT_FALSE(c.useSingleSignOn());
  EXPECT_EQ(c.iconMenuApps(), "ic_menu_store");
  EXPECT_EQ(c.appInventoryTileStyle(), AppInventoryTileStyle::rounded);
  EXPECT_FALSE(c.webLinkAddToHomeScreenAsDefault());
}

// Covers no path, a path without a file, text that is not JSON, and valid JSON whose top level is
// not an object. All of them must leave the object as constructed.
TEST_F(ConfigurationTest, MissingOrUnusableFileKeepsTheConstructionValues) {
  expectConstructionValues(Configuration(Configuration::Resources{std::nullopt, nullptr}));
  expectConstructionValues(Configuration(resources()));  // no file written
  for (const char* text : {"", "{not json", "[1, 2]", "42", "\"text\""}) {
    SCOPED_TRACE(text);
    expectConstructionValues(*load(text));
  }
}

// A top-level object is enough to count as found, even when "settings" is absent, an array or a
// text. The footer then changes from absent to its default; the other values checked here equal
// the construction values.
TEST_F(ConfigurationTest, FoundFileWithoutSettingsTreatsEveryKeyAsMissing) {
  for (const char* text : {"{}", R"({"other": 1})", R"({"settings": [1]})", R"({"settings": "x"})"}) {
    SCOPED_TRACE(text);
    auto c = load(text);
    EXPECT_EQ(c->startFooter(), std::string(Configuration::kDefaultFooter));
    EXPECT_EQ(c->navBarItemColor(), kWhite);
    EXPECT_EQ(c->navBarSelectedColor(), kTint);
    EXPECT_EQ(c->loginTheme(), Theme::dark);
    EXPECT_TRUE(c->urlDisplay());
    EXPECT_EQ(c->connectionTimeout(), 60.0);
  }
}

// Each value differs from what its fallback would give, so an ignored key shows up. The login
// theme is "dark" for that reason: with "theme" set to "light", a skipped "loginTheme" would come
// out light.
TEST_F(ConfigurationTest, EveryKeyIsApplied) {
  auto c = loadSettings(R"({
    "start_footer": "Footer", "title_color": "0x112233", "tint_color": "445566",
    "secondaryTintColor": "778899", "navBarColor": "AABBCC", "navBarItemColor": "DDEEFF",
    "navBarSelectedColor": "010203", "connection_timeout": 30, "theme": "light", "loginTheme": "dark",
    "url": "https://mdm.example.org", "url_display": false, "login_logo": "logo", "menu_logo": "logo",
    "singleSignOn": {"type": "saml2", "endpoint": "/sso"},
    "customIcons": {"menuApps": "apps", "appIventoryEmpty": {"review": "empty_review"}},
    "webLinkAddToHomeScreenAsDefault": true, "appInventoryTileStyle": "angular"})");
  EXPECT_EQ(c->startFooter(), "Footer");
  EXPECT_EQ(c->titleColor(), colorWithRGBHex(0x112233));
  EXPECT_EQ(c->tintColor(), colorWithRGBHex(0x445566));
  EXPECT_EQ(c->secondaryTintColor(), colorWithRGBHex(0x778899));
  EXPECT_EQ(c->navBarColor(), colorWithRGBHex(0xAABBCC));
  EXPECT_EQ(c->navBarItemColor(), colorWithRGBHex(0xDDEEFF));
  EXPECT_EQ(c->navBarSelectedColor(), colorWithRGBHex(0x010203));
  EXPECT_EQ(c->connectionTimeout(), 30.0);
  EXPECT_TRUE(c->isLightTheme());
  EXPECT_FALSE(c->isLoginLightTheme());
  EXPECT_EQ(c->url(), "https://mdm.example.org");
  EXPECT_FALSE(c->urlDisplay());
  EXPECT_EQ(c->loginLogo(), "logo");
  EXPECT_EQ(c->menuLogo(), "logo");
  EXPECT_TRUE(c->useSingleSignOn());
  EXPECT_TRUE(c->useOpenIDConnectOrSaml2());
  EXPECT_FALSE(c->useWebEAM());
  // Nothing in the file forbids saving the password; the configured sign-on type alone turns it
  // off.
  EXPECT_FALSE(c->canSavePassword());
  EXPECT_FALSE(c->singleSignOnAutoLogin());
  EXPECT_EQ(c->singleSignOn()->endpoint, "/sso");
  EXPECT_EQ(c->iconMenuApps(), "apps");
  // An icon missing from "customIcons" keeps its built-in name although its neighbour "menuApps"
  // is replaced.
  EXPECT_EQ(c->iconMenuFaq(), "ic_menu_faq");
  EXPECT_EQ(c->customIcons()->appIventoryEmpty->review, "empty_review");
  EXPECT_TRUE(c->webLinkAddToHomeScreenAsDefault());
  EXPECT_EQ(c->appInventoryTileStyle(), AppInventoryTileStyle::angular);
}

// Some fallbacks are other settings: the bar item colour takes the title colour, the selected
// colour takes the tint, and the login theme takes the theme. They must therefore be resolved
// after the settings they copy.
TEST_F(ConfigurationTest, FallbacksFollowTheCurrentValues) {
  auto c = loadSettings(R"({"title_color": "FF0000", "theme": "light"})");
  EXPECT_EQ(c->titleColor(), kRed);
  EXPECT_EQ(c->navBarItemColor(), kRed);
  EXPECT_EQ(c->loginTheme(), Theme::light);

  // "#FF0000" cannot be scanned, so the title stays white and the item colour follows it. "Dark"
  // with a capital is no case name, so the login theme follows the light theme.
  c = loadSettings(R"({"title_color": "#FF0000", "tint_color": "FF0000", "theme": "light", "loginTheme": "Dark"})");
  EXPECT_EQ(c->titleColor(), kWhite) << "a number sign is not a hexadecimal number";
  EXPECT_EQ(c->navBarItemColor(), kWhite);
  EXPECT_EQ(c->navBarSelectedColor(), kRed);
  EXPECT_EQ(c->loginTheme(), Theme::light);
}

// One settings object and the expectations for the configuration loaded from it.
struct KeyCase {
  const char* settings;
  std::function<void(const Configuration&)> check;
};

// Each bad value may affect only its own key and the keys that fall back to it. Numbers must be
// real JSON numbers: "30" and true give the default 60, as do -5 and 9007199254740993, which is
// 2^53 + 1 and has no exact double; 0 is accepted.
TEST_F(ConfigurationTest, WrongTypesAndUnknownTextsFallBackPerKey) {
  const KeyCase cases[] = {
      {R"({"connection_timeout": -5})", [](auto& c) { EXPECT_EQ(c.connectionTimeout(), 60.0); }},
      {R"({"connection_timeout": 0})", [](auto& c) { EXPECT_EQ(c.connectionTimeout(), 0.0); }},
      {R"({"connection_timeout": 12.5})", [](auto& c) { EXPECT_EQ(c.connectionTimeout(), 12.5); }},
      {R"({"connection_timeout": "30"})", [](auto& c) { EXPECT_EQ(c.connectionTimeout(), 60.0); }},
      {R"({"connection_timeout": true})", [](auto& c) { EXPECT_EQ(c.connectionTimeout(), 60.0); }},
      {R"({"connection_timeout": 9007199254740993})", [](auto& c) { EXPECT_EQ(c.connectionTimeout(), 60.0); }},
      {R"({"theme": "Light"})",
       [](auto& c) {
         // Theme names are case-sensitive, so "Light" leaves the theme dark, and the login theme
         // copies that result.
         EXPECT_EQ(c.theme(), Theme::dark);
         EXPECT_EQ(c.loginTheme(), Theme::dark);
       }},
      {R"({"theme": "unknown"})",
       [](auto& c) {
         // "unknown" is itself a case name and is taken as written, unlike an unlisted text, which
         // gives the default.
         EXPECT_EQ(c.theme(), Theme::unknown);
         EXPECT_FALSE(c.isLightTheme());
       }},
      {R"({"theme": 1})", [](auto& c) { EXPECT_EQ(c.theme(), Theme::dark); }},
      {R"({"start_footer": 5})",
       [](auto& c) { EXPECT_EQ(c.startFooter(), std::string(Configuration::kDefaultFooter)); }},
      {R"({"title_color": 16711680})", [](auto& c) { EXPECT_EQ(c.titleColor(), kWhite); }},
      {R"({"title_color": ""})", [](auto& c) { EXPECT_EQ(c.titleColor(), kWhite); }},
      {R"({"tint_color": " ff0000zz"})", [](auto& c) { EXPECT_EQ(c.tintColor(), kRed); }},
      {R"({"url": 5})", [](auto& c) { EXPECT_EQ(c.url(), std::nullopt); }},
      {R"({"url_display": "false"})", [](auto& c) { EXPECT_TRUE(c.urlDisplay()); }},
      {R"({"url_display": 0})", [](auto& c) { EXPECT_TRUE(c.urlDisplay()); }},
      {R"({"login_logo": "missing"})", [](auto& c) { EXPECT_EQ(c.loginLogo(), std::nullopt); }},
      {R"({"menu_logo": 3})", [](auto& c) { EXPECT_EQ(c.menuLogo(), std::nullopt); }},
      {R"({"webLinkAddToHomeScreenAsDefault": 1})", [](auto& c) { EXPECT_FALSE(c.webLinkAddToHomeScreenAsDefault()); }},
      {R"({"appInventoryTileStyle": "square"})",
       [](auto& c) { EXPECT_EQ(c.appInventoryTileStyle(), AppInventoryTileStyle::rounded); }},
      {R"({"appInventoryTileStyle": "unknown"})",
       [](auto& c) { EXPECT_EQ(c.appInventoryTileStyle(), AppInventoryTileStyle::unknown); }},
      {R"({"singleSignOn": "saml2"})", [](auto& c) { EXPECT_EQ(c.singleSignOn(), nullptr); }},
      {R"({"singleSignOn": {}})",
       [](auto& c) {
         // An empty object decodes successfully but has no type, and without a type there is no
         // single sign-on.
         EXPECT_FALSE(c.useSingleSignOn());
         EXPECT_TRUE(c.canSavePassword());
       }},
      {R"({"singleSignOn": {"type": "kerberos"}})",
       [](auto& c) {
         // An unlisted type decodes to the unknown case. That still counts as single sign-on and
         // blocks password saving, yet it selects neither of the two flows.
         EXPECT_TRUE(c.useSingleSignOn());
         EXPECT_FALSE(c.useWebEAM());
         EXPECT_FALSE(c.useOpenIDConnectOrSaml2());
         EXPECT_FALSE(c.canSavePassword());
       }},
      {R"({"singleSignOn": {"type": "webEAM", "autoLogin": true}})",
       [](auto& c) {
         EXPECT_TRUE(c.useWebEAM());
         EXPECT_TRUE(c.singleSignOnAutoLogin());
       }},
      {R"({"singleSignOn": {"type": "webEAM", "autoLogin": "yes"}})",
       [](auto& c) { EXPECT_EQ(c.singleSignOn(), nullptr); }},
      {R"({"customIcons": {"menuApps": "apps"}})", [](auto& c) { EXPECT_EQ(c.iconMenuApps(), "ic_menu_store"); }},
      {R"({"customIcons": {"menuApps": "apps", "appIventoryEmpty": {"review": 3}}})",
       [](auto& c) { EXPECT_EQ(c.iconMenuApps(), "ic_menu_store"); }},
      {R"({"customIcons": {"menuApps": "", "appIventoryEmpty": {}}})",
       [](auto& c) {
         // An empty text is a valid icon name and is not replaced. The "appIventoryEmpty" object
         // has to be there: in the case above that lacks it, the whole "customIcons" value is
         // dropped.
         EXPECT_EQ(c.iconMenuApps(), "");
         EXPECT_EQ(c.iconMenuLogout(), "ic_menu_logout");
       }},
  };
  for (const auto& kase : cases) {
    SCOPED_TRACE(kase.settings);
    // The loaded configuration is a temporary that lives until the end of this statement, long
    // enough for the check to use the reference.
    kase.check(*loadSettings(kase.settings));
  }
}

// With neither a path nor an image lookup nothing can override the names, so these are the values
// used when no custom icon is given.
TEST_F(ConfigurationTest, BuiltInIconNames) {
  Configuration c(Configuration::Resources{std::nullopt, nullptr});
  const std::pair<std::string, std::string> icons[] = {
      {c.iconMenuEducation(), "ic_education"},
      {c.iconMenuApps(), "ic_menu_store"},
      {c.iconMenuUpdates(), "ic_menu_update"},
      {c.iconMenuRequest(), "ic_menu_search"},
      {c.iconMenuCompliance(), "ic_menu_compliance"},
      {c.iconMenuLogout(), "ic_menu_logout"},
      {c.iconMenuSharedDevice(), "ic_introduction"},
      {c.iconMenuFiles(), "ic_server"},
      {c.iconMenuFaq(), "ic_menu_faq"},
      {c.iconMenuContact(), "ic_menu_support"},
      {c.iconMenuImprint(), "ic_menu_info"},
  };
  for (const auto& [actual, expected] : icons) EXPECT_EQ(actual, expected);
}

// Reading again does not reset the object. The second file names only the tint, so the title keeps
// the red of the first file, because a missing key falls back to the current value, and the item
// colour follows it.
TEST_F(ConfigurationTest, RereadingStartsFromTheCurrentValues) {
  auto c = loadSettings(R"({"title_color": "FF0000"})");
  std::ofstream(path) << R"({"settings": {"tint_color": "00FF00"}})";
  c->readConfigurationFile();
  EXPECT_EQ(c->titleColor(), kRed);
  EXPECT_EQ(c->navBarItemColor(), kRed);
  EXPECT_EQ(c->tintColor(), colorWithRGBHex(0x00FF00));
}

// The default constructor finds the file by itself through the main bundle.
TEST_F(ConfigurationTest, ShippedConfigurationLoads) {
  Configuration c;
  // Only a file that was read sets the footer. The tint and timeout below equal the construction
  // values and would pass without any file, so this check has to come first and stop the test.
  ASSERT_TRUE(c.startFooter().has_value()) << "resources/configuration.json was not found";
  EXPECT_EQ(c.tintColor(), kTint);
  EXPECT_EQ(c.connectionTimeout(), 60.0);
  EXPECT_TRUE(c.canSavePassword());
}

TEST_F(ConfigurationTest, ReadsTheMainBundlesFileAndImages) {
  // Dropping ".json" gives a folder name next to the fixture's file, so the two cannot collide.
  const auto dir = std::filesystem::path(path).replace_extension("");
  std::filesystem::create_directories(dir / "images");
  std::ofstream(dir / "configuration.json")
      << R"({"settings": {"start_footer": "Other", "login_logo": "brand", "menu_logo": "missing"}})";
  // The login logo is accepted only if the bundle really has that image, so an existing picture is
  // copied in as "brand"; "missing" has no file and must come out absent.
  std::filesystem::copy_file(std::filesystem::path(BRENVOLD_SOURCE_DIR) / "resources/images/ic_server.png",
                             dir / "images" / "brand.png");
  // Both calls change process-wide state and must precede the constructor, which reads the main
  // bundle's file and looks up its images.
  platform::ui::Image::resetCatalogForTesting();
  platform::Bundle::setMainForTesting(std::make_shared<platform::Bundle>(dir));

  Configuration c;
  EXPECT_EQ(c.startFooter(), "Other");
  EXPECT_EQ(c.loginLogo(), "brand");
  EXPECT_EQ(c.menuLogo(), std::nullopt);

  // Undoes the replacement before the folder is deleted, so no later test works with a bundle
  // whose files are gone. The checks above are EXPECT, which lets the test run on to this point
  // after a failure.
  platform::Bundle::setMainForTesting(nullptr);
  std::filesystem::remove_all(dir);
}

TEST_F(ConfigurationTest, BuiltInIconsAreImagesOfTheShippedBundle) {
  // Another test may have pointed the catalog at a different image folder.
  platform::ui::Image::resetCatalogForTesting();
  Configuration c(Configuration::Resources{std::nullopt, nullptr});
  for (const auto& name : {c.iconMenuEducation(), c.iconMenuApps(), c.iconMenuUpdates(), c.iconMenuRequest(),
                           c.iconMenuCompliance(), c.iconMenuLogout(), c.iconMenuSharedDevice(), c.iconMenuFiles(),
                           c.iconMenuFaq(), c.iconMenuContact(), c.iconMenuImprint()}) {
    EXPECT_TRUE(platform::ui::Image::named(name)) << name << " is missing from resources/images";
  }
}

// The suite name also occurs in ColorHex_test.cpp. GoogleTest wants one fixture class per suite,
// so when both are linked together they must both use plain TEST.
TEST(ColorHexTest, ScansLikeTheHexScanner) {
  EXPECT_EQ(colorWithRGBHexString("95B507"), colorWithRGBHexString("0x95B507"));
  EXPECT_EQ(colorWithRGBHexString("  95b507"), kTint);
  EXPECT_EQ(colorWithRGBHexString("#95B507"), std::nullopt);
  EXPECT_EQ(colorWithRGBHexString(""), std::nullopt);
  EXPECT_EQ(colorWithRGBHexString("xyz"), std::nullopt);
  EXPECT_EQ(colorWithRGBHexString("FF95B507"), kTint) << "bits above 24 are ignored";
  // The division is done in float and widened afterwards. The exact comparison needs the same
  // steps; 149 / 255.0 in double differs in the last digits.
  EXPECT_EQ(colorWithRGBHex(0x95B507).red, static_cast<double>(0x95 / 255.0f));
  EXPECT_EQ(colorWithRGBHex(0x95B507).alpha, 1.0);
}

}  // namespace
}  // namespace brenvold
