// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/components/BVTabBarButton.h"
#include "app/components/JsonRenderingView.h"
#include "app/config/ColorHex.h"
#include "app/session/CatalogSession.h"
#include "app/session/PublicAppModel.h"
#include "app/store/tests/DetailTestSupport.h"
#include "platform/ui/PageControl.h"

namespace brenvold::storetest {
namespace {

using platform::ui::UserInterfaceSizeClass;
namespace A = ActionType;

// Checks what the detail screen writes into its labels and how tall it makes its sections for a
// given version. Most tests run a table of cases: each builds a version, edits its details, shows
// a new screen and reads labels, hidden flags and constraint constants. The edits come before
// show, because the screen reads the version when it fills its content; a later edit needs
// refresh.
class DetailContentTest : public DetailFixture {};

// Uses the demo catalogue instead of a hand-made version, so that each section has something to
// show at once.
TEST_F(DetailContentTest, CatalogueVersionFillsEverySection) {
  openTimetableForReview();
  loginReviewer();
  auto app = catalogueApp(kTimetableApp);
  ASSERT_TRUE(app && app->releaseVersion);
  auto screen = show(app);

  EXPECT_EQ(screen->title(), "Timetable");
  EXPECT_EQ(screen->appNameLabel->text(), "Timetable");
  // The short version is preferred, then the plain version, then an empty text. No bundle version
  // in brackets is expected here.
  EXPECT_EQ(screen->appVersionLabel->text(),
            app->releaseVersion->bundleShortVersionString().value_or(app->releaseVersion->version().value_or("")));
  EXPECT_TRUE(screen->installedLabel->isHidden());
  EXPECT_EQ(screen->mainActionButton->titleForState(0), "Install");
  // Three screenshots: the strip at phone height and a page control in its own section.
  EXPECT_EQ(screen->numberOfScreenshots(), 3);
  EXPECT_EQ(screen->screenshotsCollectionViewHeightConstraint->constant(), 275);
  EXPECT_FALSE(screen->screenshotsPageControl->isHidden());
  EXPECT_EQ(screen->screenshotsPageControlSectionHeightConstraint->constant(), 38);
  EXPECT_EQ(screen->screenshotsPageControl->numberOfPages(), 3);
  EXPECT_FALSE(screen->descriptionView->isHidden());
  EXPECT_EQ(screen->descriptionViewHeightConstraint->constant(), 156);
  EXPECT_EQ(screen->changelogViewHeightConstraint->constant(), 306);
  ASSERT_TRUE(screen->changelogText());
  EXPECT_EQ(screen->changelogLabel->text(), screen->changelogText()->string());
  EXPECT_NE(screen->informationJsonView->screenText(), "");
  EXPECT_TRUE(screen->incompatibilityViewHidden());
  // The content height follows the sections' heights.
  EXPECT_EQ(screen->contentViewHeightConstraint->constant(), screen->contentHeight());
  // The four sections add up to 775. The comparison is strict because the remaining parts of the
  // content, such as the header, take height too.
  EXPECT_GT(screen->contentHeight(), 275 + 38 + 156 + 306);
}

TEST_F(DetailContentTest, HeaderTextsAndSectionSizesFollowTheVersion) {
  struct Case {
    const char* name;
    std::optional<std::string> shortVersion, bundleVersion;
    std::vector<std::string> screenshots;
    std::string versionText;
    double stripHeight, pageControlHeight, sectionHeight;
  };
  // The section is one point taller than the page control in it: 0 gives 1, and 37 gives 38. The
  // control appears from two screenshots on. In the last case the bundle version alone is ignored
  // and the text falls back to the version's own 2.1.
  const Case cases[] = {
      {"short and bundle", "2.1", "2104", {"s1"}, "2.1  (2104)", 275, 0, 1},
      {"short only", "2.1", std::nullopt, {"s1", "s2"}, "2.1", 275, 37, 38},
      {"neither", std::nullopt, "2104", {}, "2.1", 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto version = detailVersion("RELEASE", {A::install});
    version->editRare().bundleShortVersionString = c.shortVersion;
    version->editRare().bundleVersion = c.bundleVersion;
    version->editDetails().screenshotUrls = c.screenshots;
    App app;
    app.add(version);
    auto screen = show(app);
    EXPECT_EQ(screen->appVersionLabel->text(), c.versionText);
    EXPECT_EQ(screen->screenshotsCollectionViewHeightConstraint->constant(), c.stripHeight);
    EXPECT_EQ(screen->screenshotsCollectionView->isHidden(), c.screenshots.empty());
    EXPECT_EQ(screen->screenshotsPageControlHeightConstraint->constant(), c.pageControlHeight);
    EXPECT_EQ(screen->screenshotsPageControl->isHidden(), c.screenshots.size() < 2);
    EXPECT_EQ(screen->screenshotsPageControlSectionHeightConstraint->constant(), c.sectionHeight);
    // Neither description nor changelog: both sections collapse.
    EXPECT_TRUE(screen->descriptionView->isHidden());
    EXPECT_EQ(screen->descriptionViewHeightConstraint->constant(), 0);
    EXPECT_TRUE(screen->changelogView->isHidden());
  }
}

// Works on one screen, so it also shows that refresh reads the description anew and brings the
// button back after it was hidden.
TEST_F(DetailContentTest, DescriptionOffersContinueReadingOnlyWhenCutOff) {
  auto version = detailVersion("RELEASE", {A::install});
  version->editDetails().appDescription = "Short.";
  App app;
  app.add(version);
  auto screen = show(app);
  EXPECT_TRUE(screen->continueReadingButton->isHidden());

  // 3000 characters are far more than the collapsed description can show.
  version->editDetails().appDescription = std::string(3000, 'x');
  screen->refresh();
  EXPECT_FALSE(screen->continueReadingButton->isHidden());
  EXPECT_EQ(screen->continueReadingButton->titleForState(0), "Continue Reading");
}

TEST_F(DetailContentTest, ChangelogIsMarkdownForNativeAppsOrALeadingHash) {
  struct Case {
    std::string type, changelog;
    bool markdown;
  };
  // The third case has the same text as the first but another type, so the type alone decides
  // between them. The second is rendered because of its leading hash.
  const Case cases[] = {
      {"NATIVE", "Fixed *bugs*", true},
      {"WEBCLIP", "# New\nMore", true},
      {"WEBCLIP", "Fixed *bugs*", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.changelog);
    auto version = detailVersion("RELEASE", {A::open}, c.type);
    version->editDetails().changelog = c.changelog;
    App app;
    app.add(version);
    auto screen = show(app);
    ASSERT_TRUE(screen->changelogText());
    const auto& text = *screen->changelogText();
    // Rendering removes the asterisks, while plain text keeps them. The hash case contains none
    // and passes this line either way, so for that case the font size below is what tells the two
    // apart.
    EXPECT_EQ(text.string().find('*') == std::string::npos, c.markdown);
    for (const auto& run : text.runs()) {
      EXPECT_EQ(run.attributes.foregroundColor, colorWithRGBHex(0x3C3C3C));
      // Stops the test before the font is dereferenced.
      ASSERT_TRUE(run.attributes.font);
      // Markdown runs are 3 points above the rendering's own sizes; plain text is 14 points.
      if (c.markdown) {
        EXPECT_GE(run.attributes.font->pointSize, 15);
      } else {
        EXPECT_EQ(run.attributes.font->pointSize, 14);
      }
    }
  }
}

TEST_F(DetailContentTest, IncompatibilityNoticeNamesTheFirstReason) {
  struct Case {
    const char* name;
    bool expired;
    std::optional<std::string> deviceType, osVersion;
    std::optional<std::string> message;
  };
  // The first case meets three reasons at once, an expired profile, the wrong device and a too new
  // system, and the expiry is the one named. The later cases have one reason or none.
  const Case cases[] = {
      {"expired wins", true, "IPAD", "99.0", "Provisioning profile expired!"},
      {"tablet only", false, "IPAD", std::nullopt, "App is only available for iPad!"},
      {"newer system named", false, std::nullopt, "99.0", "App requires iOS 99.0"},
      {"compatible", false, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto version = detailVersion("RELEASE", {A::install});
    // Counts back from the catalogue's clock, not the system's, so the profile is one day expired
    // by the time the screen goes by.
    if (c.expired) version->editRare().expirationDate = catalog()->currentDate() - std::chrono::hours(24);
    version->editRare().deviceType = c.deviceType;
    version->editRare().osVersion = c.osVersion;
    App app;
    app.add(version);
    auto screen = show(app);
    // The notice and its label are hidden together, so both are compared with the absence of a
    // message.
    EXPECT_EQ(screen->incompatibilityViewHidden(), !c.message);
    ASSERT_TRUE(screen->incompatibilityText.lock());
    EXPECT_EQ(screen->incompatibilityText.lock()->isHidden(), !c.message);
    if (c.message) {
      EXPECT_EQ(screen->incompatibilityText.lock()->text(), c.message);
    }
  }
}

TEST_F(DetailContentTest, TabletInsetsAndSizesFollowOrientation) {
  for (const bool portrait : {true, false}) {
    SCOPED_TRACE(portrait ? "portrait" : "landscape");
    auto tablet = platform::DeviceInfo::tablet();
    if (!portrait) std::swap(tablet.screenWidth, tablet.screenHeight);
    // Settles the orientation whichever way round the tablet's size starts. If it is 768 by 1024,
    // the landscape round has already swapped it and nothing happens here; if it is 1024 by 768,
    // that swap made it portrait and this one turns it back.
    if (portrait != (tablet.screenWidth <= tablet.screenHeight)) std::swap(tablet.screenWidth, tablet.screenHeight);
    platform::DeviceInfo::setCurrentForTesting(tablet);
    auto version = detailVersion("RELEASE", {A::install});
    version->editDetails().screenshotUrls = {"s1"};
    App app;
    app.add(version);
    auto screen = show(app);
    auto& strip = *screen->screenshotsCollectionView;
    auto& layout = *strip.collectionViewLayout();
    const auto insets = screen->insetForSectionAt(strip, layout, 0);
    ASSERT_TRUE(insets);
    // The side insets are what orientation changes. The item size and the strip height of 330, 40
    // more than the item, are the same in both rounds.
    EXPECT_EQ(insets->left, portrait ? 56 : 96);
    EXPECT_EQ(insets->right, portrait ? 56 : 96);
    EXPECT_EQ(screen->sizeForItemAt(strip, layout, {0, 0}), platform::ui::Size(163, 290));
    EXPECT_EQ(screen->screenshotsCollectionViewHeightConstraint->constant(), 330);
  }
}

// A public app has no release versions of its own here, so it is wrapped as an app whose review
// version carries its name and actions. The screen must be opened on review to find it.
TEST_F(DetailContentTest, PublicAppIsShownAsItsReviewVersion) {
  auto publicApp = std::make_shared<PublicAppModel>();
  publicApp->setUuid("p-1");
  publicApp->setName("Star Atlas");
  ActionTypes actions;
  actions.add(A::requested);
  publicApp->setActionTypes(actions);
  auto screen = show(App::forPublicApp(publicApp), ReleaseStatus::review);
  EXPECT_EQ(screen->appNameLabel->text(), "Star Atlas");
  // Requested: pale main button, nothing to press, a single action hides the others.
  EXPECT_EQ(screen->mainActionButton->backgroundColor(), colorWithRGBHex(0xFAFAFA));
  // The button stays visible to show the state but takes no press.
  EXPECT_FALSE(screen->mainActionButton->isEnabled());
  EXPECT_FALSE(screen->mainActionButton->isHidden());
  EXPECT_TRUE(screen->secondaryActionButton->isHidden());
  EXPECT_TRUE(screen->moreActionsButton->isHidden());
}

// The app has a release version, but the screen was opened on development. It does not fall back
// to the other status: no version is selected, the name label is left without text and the status
// buttons are hidden.
TEST_F(DetailContentTest, WithoutAVersionForTheStatusTheScreenKeepsItsContent) {
  auto version = detailVersion("RELEASE", {A::install});
  App app;
  app.add(version);
  auto screen = show(app, ReleaseStatus::development);
  EXPECT_EQ(screen->selectedAppVersion(), nullptr);
  EXPECT_EQ(screen->appNameLabel->text(), std::nullopt);
  EXPECT_TRUE(screen->firstReleaseStatusButton->isHidden());
  EXPECT_TRUE(screen->secondReleaseStatusButton->isHidden());
  EXPECT_TRUE(screen->thirdReleaseStatusButton->isHidden());
}

}  // namespace
}  // namespace brenvold::storetest
