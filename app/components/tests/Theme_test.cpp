// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/components/CustomConfig.h"
#include "app/components/ThemableViews.h"
#include "app/config/ColorHex.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace brenvold {
namespace {

// Checks the theme template: how image modifier texts are read and written, how a template loads
// and saves as JSON, and how bound views pick up a changed resource. Data runs from text through
// CustomConfig to a label or image view and, for saving, back to text. The view test works on the
// shared current configuration, so it resets the template before and after use. A view follows a
// change only when a notification names its resource.
TEST(CustomImageInfoTest, ModifierTextsReadWithDefaultsForMissingParts) {
  struct Case {
    const char* text;
    CustomImageInfo info;
    const char* written;
  };
  // A part that is absent keeps its default, but a part that is present and unreadable becomes 0.
  // In "x;0.5;;1" the hue and the empty third part therefore read as 0, while the absent fifth
  // part stays false. Writing always gives five parts, with two decimals for the middle three.
  for (const auto& c : std::vector<Case>{{"30;0.5", {30, 0.5f, 1, 1, false}, "30;0.50;1.00;1.00;0"},
                                         {"-20;1;0.25;0.75;1", {-20, 1, 0.25f, 0.75f, true}, "-20;1.00;0.25;0.75;1"},
                                         {"x;0.5;;1", {0, 0.5f, 0, 1, false}, "0;0.50;0.00;1.00;0"},
                                         {"", {}, "0;1.00;1.00;1.00;0"}}) {
    SCOPED_TRACE(c.text);
    auto info = CustomImageInfo::fromModifier(c.text);
    EXPECT_EQ(info, c.info);
    EXPECT_EQ(info.modifier(), c.written);
  }
  EXPECT_TRUE(CustomImageInfo{}.isDefault());
  EXPECT_FALSE(CustomImageInfo::withHue(1).isDefault());
}

class ThemeTest : public platform::ui::testing::UiTest {
 protected:
  // Both images measure 10 by 10, the size that the image view test further down expects as its
  // frame.
  ThemeTest() {
    platform::ui::Image::registerNamed("dummy_all_images", {10, 10});
    platform::ui::Image::registerNamed("btn_drilldown", {10, 10});
  }
};

TEST_F(ThemeTest, ANewTemplateHoldsTheDefaultsAndSavesOnlyItsVersion) {
  CustomConfig config;
  EXPECT_EQ(config.colorWithName("mainBackgroundColor"), platform::Color::white(31 / 255.0));
  EXPECT_TRUE(config.defaultImageWithName("drilldownButtonImage"));
  EXPECT_TRUE(config.includeInAllImages().contains("drilldownButtonImage"));
  EXPECT_FALSE(config.includeInAllImages().contains("allImages"));
  // Comparing parsed JSON keeps spacing out of the test. Defaults are not written, so a fresh
  // template consists of its version alone.
  EXPECT_EQ(nlohmann::json::parse(config.saveAsTemplateData()), (nlohmann::json{{"Template", {{"Version", "2.0"}}}}));
}

TEST_F(ThemeTest, TemplatesLoadAndSaveRoundTrip) {
  CustomConfig config;
  // The colour is ARGB: 0x80112233 has alpha 128 / 255, about 0.5. The image has a hue of 30 in
  // its modifier and 90 in the hue table, so the test can tell which one wins.
  auto templ = R"({"Template": {"Version": "2.0",
      "Colors": {"mainBackgroundColor": "0x80112233", "unknownColor": "0xff000000"},
      "ImageModifiers": {"allImages": "10;1;1;1;0", "drilldownButtonImage": "30;0.5;1;1;0"},
      "ImageHues": {"drilldownButtonImage": 90}}})";
  ASSERT_TRUE(config.loadFromData(std::string(templ)));
  EXPECT_EQ(config.colorWithName("mainBackgroundColor"), colorWithARGBHex(0x80112233));
  // Loading also sets the undo colour, so undoing leads back to the loaded template and not to the
  // built-in default.
  EXPECT_EQ(config.undoColorWithName("mainBackgroundColor"), colorWithARGBHex(0x80112233));
  EXPECT_EQ(config.colorWithName("unknownColor"), std::nullopt);
  EXPECT_EQ(config.imageInfoWithName("drilldownButtonImage").hue, 30);  // the hues are ignored
  EXPECT_EQ(config.allImagesInfo().hue, 10);

  auto saved = nlohmann::json::parse(config.saveAsTemplateData());
  // The unknown colour and the hue table are gone, and the modifiers come back in the five-part
  // form with two decimals.
  EXPECT_EQ(saved, nlohmann::json::parse(R"({"Template": {"Version": "2.0",
      "Colors": {"mainBackgroundColor": "0x80112233"},
      "ImageModifiers": {"allImages": "10;1.00;1.00;1.00;0", "drilldownButtonImage": "30;0.50;1.00;1.00;0"}}})"));
  CustomConfig reloaded;
  ASSERT_TRUE(reloaded.loadFromData(config.saveAsTemplateData()));
  // Saving what was saved must give the same text, so repeated round trips do not drift.
  EXPECT_EQ(reloaded.saveAsTemplateData(), config.saveAsTemplateData());

  // The older form: hues only, raised into 0…359.
  ASSERT_TRUE(config.loadFromData(std::string(R"({"Template": {"ImageHues": {"drilldownButtonImage": -30}}})")));
  // -30 + 360 = 330. With no modifiers in the template, the hue table is used this time.
  EXPECT_EQ(config.imageInfoWithName("drilldownButtonImage").hue, 330);
  EXPECT_EQ(config.colorWithName("mainBackgroundColor"), platform::Color::white(31 / 255.0));  // reset first

  // Three refusals: valid JSON without a "Template" entry, text that is not JSON, and no data at
  // all.
  EXPECT_FALSE(config.loadFromData(std::string("{\"Other\": 1}")));
  EXPECT_FALSE(config.loadFromData(std::string("not json")));
  EXPECT_FALSE(config.loadFromData(std::nullopt));
}

TEST_F(ThemeTest, BoundViewsFollowTheirResourceOnlyWhenItChanges) {
  auto& config = CustomConfig::currentConfig();
  config.resetTemplate();
  auto label = std::make_shared<UILabelCustom>();
  label->setTextColorId("mainBackgroundColor");
  EXPECT_EQ(label->textColor(), platform::Color::white(31 / 255.0));
  EXPECT_TRUE(label->bindings.isObserving());

  config.setColorByName("mainBackgroundColor", colorWithRGBHex(0xFF0000));
  auto& center = platform::NotificationCenter::defaultCenter();
  // The new colour is already set, yet the label keeps the old one: neither the setter nor a
  // notification for another resource updates it.
  center.post(CustomConfig::resourceChangedNotification, nullptr, {{"ResourceId", "otherResource"}});
  EXPECT_EQ(label->textColor(), platform::Color::white(31 / 255.0));
  center.post(CustomConfig::resourceChangedNotification, nullptr, {{"ResourceId", "mainBackgroundColor"}});
  EXPECT_EQ(label->textColor(), colorWithRGBHex(0xFF0000));

  label->setTextColorId(std::nullopt);
  // Removing the only bound id also ends the observation.
  EXPECT_FALSE(label->bindings.isObserving());
  auto image = UIImageViewCustom::withImageId("drilldownButtonImage");
  EXPECT_EQ(image->frame(), (platform::ui::Rect{0, 0, 10, 10}));
  config.resetTemplate();
}

}  // namespace
}  // namespace brenvold
