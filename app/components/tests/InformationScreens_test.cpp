// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "ComponentsTestSupport.h"
#include "app/components/ImprintLegalViewController.h"
#include "app/components/InformationScenes.h"
#include "app/components/SoftwareLicensesViewController.h"
#include "app/config/ColorHex.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {
namespace {

using platform::RunLoop;
using platform::ui::NavigationController;

// Shared set-up for the imprint and licence screens. The base fixture supplies the session, the
// bundle directory and the helpers that show a controller. This class adds the storyboard scenes,
// so that a test can open a screen by its storyboard's name, as the application would.
class InformationScreensTest : public testing::ScreenTest {
 protected:
  // The lambda holds its own copy of the session handle, not the fixture's address. It reads the
  // settings when it is called, so settings that a test puts in place after this constructor still
  // reach the screen.
  InformationScreensTest() {
    registerInformationScenes([session = session] { return session->settings; });
  }
  // Shows the storyboard's whole navigation controller, so that the screen can push further ones,
  // and returns the root screen inside it. The result is null when the root is of another class
  // than Screen, which is why callers check it.
  template <class Screen>
  std::shared_ptr<Screen> openFrom(const std::string& storyboard) {
    auto nav = std::dynamic_pointer_cast<NavigationController>(
        platform::ui::Storyboard::storyboardWithName(storyboard)->instantiateInitialViewController());
    show(nav);
    return std::dynamic_pointer_cast<Screen>(nav->viewControllers().front());
  }
};

TEST_F(InformationScreensTest, TheImprintIsTheServersHtmlAt16PointsInAHairlineFrame) {
  // The scale has to be set before the screen opens, since the width of the frame's line is
  // derived from it.
  auto device = platform::DeviceInfo::phone();
  device.screenScale = 3;
  platform::DeviceInfo::setCurrentForTesting(device);
  setSupport({{"imprint", "<b>Example Org</b><br>Main Street 1"}});
  auto imprint = openFrom<ImprintLegalViewController>("Imprint");
  ASSERT_TRUE(imprint);
  EXPECT_EQ(imprint->title(), "Imprint");
  const auto& text = imprint->textView->attributedText();
  ASSERT_TRUE(text);
  EXPECT_NE(text->string().find("Example Org"), std::string::npos);
  EXPECT_NE(text->string().find("Main Street 1"), std::string::npos);
  // front() on an empty list is undefined, so an empty list of runs has to end the test here.
  ASSERT_FALSE(text->runs().empty());
  EXPECT_EQ(text->runs().front().attributes.font->pointSize, 16);
  // One device pixel: at a scale of 3 that is a third of a point.
  EXPECT_DOUBLE_EQ(imprint->textView->layer().borderWidth, 1.0 / 3);
  EXPECT_EQ(imprint->textView->layer().borderColor, colorWithRGBHex(0xCCCCCC));

  // One row, to the licences.
  EXPECT_EQ(imprint->tableView->numberOfRows(0), 1);
  // The tap only starts the push. Running the loop until idle lets it finish before the top
  // controller is looked at.
  ASSERT_TRUE(imprint->tableView->tapRow({0, 0}));
  RunLoop::main().runUntilIdle();
  auto nav = imprint->navigationController();
  EXPECT_TRUE(std::dynamic_pointer_cast<SoftwareLicensesViewController>(nav->topViewController()));
  EXPECT_FALSE(imprint->tableView->indexPathForSelectedRow());
}

// No support settings are stored here. The text view still gets an attributed string, one of
// length zero, instead of none.
TEST_F(InformationScreensTest, WithoutSettingsTheImprintIsEmpty) {
  auto imprint = openFrom<ImprintLegalViewController>("Imprint");
  ASSERT_TRUE(imprint->textView->attributedText());
  EXPECT_EQ(imprint->textView->text(), "");
}

TEST_F(InformationScreensTest, LicencesRenderTheMarkdownResourceElseSayTheyCouldNot) {
  addResource("Acknowledgements.markdown", "# Licences\n\n**cmark**: BSD-2-Clause\n\n<script>alert(1)</script>\n");
  auto licences = std::make_shared<SoftwareLicensesViewController>();
  licences->loadViewIfNeeded();
  auto text = licences->textView->text();
  EXPECT_NE(text.find("Licences"), std::string::npos);
  EXPECT_NE(text.find("cmark: BSD-2-Clause"), std::string::npos);
  EXPECT_EQ(text.find("alert"), std::string::npos);  // raw HTML is not passed through
  const auto& styled = *licences->textView->attributedText();
  // The lookup starts at the "BSD" that follows the bold word, so it reads the font of ordinary
  // text.
  EXPECT_EQ(styled.attributesAt(styled.string().find("BSD")).font->name, "Helvetica");  // the style sheet

  // The resource is read while a view loads, so the missing file needs a new controller. The first
  // one already has its text.
  std::filesystem::remove(bundleDir / "Acknowledgements.markdown");
  auto missing = std::make_shared<SoftwareLicensesViewController>();
  missing->loadViewIfNeeded();
  EXPECT_EQ(missing->textView->text(), SoftwareLicensesViewController::fallbackText);
}

TEST_F(InformationScreensTest, LicencesKeepTheirScrollFractionAcrossASizeChange) {
  std::string markdown;
  for (int i = 0; i < 200; ++i) markdown += "Line " + std::to_string(i) + "\n\n";
  addResource("Acknowledgements.markdown", markdown);
  auto licences = std::make_shared<SoftwareLicensesViewController>();
  show(licences);
  auto& textView = *licences->textView;
  EXPECT_EQ(textView.contentOffset().y, 0);  // the first layout shows the top
  double height = textView.contentSize().height;
  // Half the content's height as offset is a fraction of 0.5. The fraction is taken of the full
  // content height, not of the distance that can be scrolled.
  textView.setContentOffset({0, height / 2});

  // The fraction has to be recorded while the old size still holds. The new frame and the layout
  // pass come after it, in that order, and the layout turns the fraction back into an offset for
  // the new content height.
  licences->viewWillTransitionToSize({667, 375});
  EXPECT_DOUBLE_EQ(licences->percentOfScroll, 0.5);
  textView.setFrame({0, 0, 667, 375});  // wider: fewer lines
  licences->view()->setNeedsLayout();
  licences->view()->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(textView.contentOffset().y, textView.contentSize().height / 2);
}

}  // namespace
}  // namespace brenvold
