// SPDX-License-Identifier: Apache-2.0
#include "app/login/DataCollectionViewController.h"

#include <gtest/gtest.h>

#include "LoginScreenTestSupport.h"
#include "app/config/HashType.h"

namespace brenvold {
namespace {

using platform::ui::ViewController;

class DataCollectionTest : public testing::LoginScreenTest {
 protected:
  DataCollectionTest() {
    modern->setDataCollectionText("We collect the **device name**.");
    login = std::make_shared<ViewController>();
    show(login);
  }
  /// Presents the notice and agrees with the switch as given.
  void agree(bool dontShowAgain) {
    auto notice = std::make_shared<DataCollectionViewController>(session);
    notice->onFinished = [this](bool success) { finished.push_back(success); };
    login->present(notice, false);
    // Lets the presentation settle before the controls are read and tapped.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(notice->isModalInPresentation());
    EXPECT_FALSE(notice->dontShowAgainSwitch->isOn());
    EXPECT_NE(notice->collectedDataTextView->text().find("device name"), std::string::npos);
    if (dontShowAgain) notice->dontShowAgainSwitch->tap();
    notice->agreeButton->tap();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(login->presentedViewController(), nullptr);
  }

  std::shared_ptr<ViewController> login;
  // Collects each call, so a second report would show up as an extra element.
  std::vector<bool> finished;
};

TEST_F(DataCollectionTest, WithTheSwitchOffTheNoticeIsShownForThisRunOnly) {
  ASSERT_TRUE(modern->shouldShowDataCollectionScreen());
  agree(false);
  EXPECT_EQ(finished, std::vector<bool>{true});
  EXPECT_FALSE(modern->shouldShowDataCollectionScreen());
  // No hash may be stored with the switch off, or the notice would stay away after the next
  // launch.
  EXPECT_FALSE(defaults->stringForKey("dontShowTermsWithSha1"));
  modern->setDataCollectionScreenShown(false);  // the next launch
  EXPECT_TRUE(modern->shouldShowDataCollectionScreen());
}

TEST_F(DataCollectionTest, WithTheSwitchOnItComesBackOnlyWhenTheTextChanges) {
  agree(true);
  // The stored value is the hash of the text agreed to, which ties the choice to that wording.
  EXPECT_EQ(defaults->stringForKey("dontShowTermsWithSha1"), sha1(modern->dataCollectionText()));
  // With the run flag cleared, the stored hash alone holds the notice back.
  modern->setDataCollectionScreenShown(false);
  EXPECT_FALSE(modern->shouldShowDataCollectionScreen());
  modern->setDataCollectionText("Wir erfassen den **Gerätenamen**.");
  EXPECT_TRUE(modern->shouldShowDataCollectionScreen());
}

TEST_F(DataCollectionTest, TheNoticeTextIsLargerWithWiderLines) {
  auto notice = std::make_shared<DataCollectionViewController>(session);
  login->present(notice, false);
  const auto& text = notice->collectedDataTextView->attributedText();
  // An ASSERT, because the loop dereferences the optional.
  ASSERT_TRUE(text.has_value());
  // Checks every run, so a differently styled part such as the bold words cannot keep another size
  // or spacing.
  for (const auto& run : text->runs()) {
    EXPECT_EQ(run.attributes.font->pointSize, 17);
    EXPECT_EQ(run.attributes.lineSpacing, 3);
  }
}

}  // namespace
}  // namespace brenvold
