// SPDX-License-Identifier: Apache-2.0
// A run of the program that builds its own environment (as `main` does) owns what it installs for
// the process: the next run, or the next test, starts from none of it.
#include <gtest/gtest.h>

#include "app/components/ShellConfiguration.h"
#include "app/olderclient/ImageLoader.h"
#include "app/shell/tests/ProgramFixture.h"

namespace brenvold::testing {
namespace {

class ProgramRunEndTest : public ProgramFixture {
 protected:
  void TearDown() override {
    GrayscaleAlertView::cancelVisibleAlertViews();
    platform::ui::UserNotificationCenter::resetForTesting();
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    ProgramFixture::TearDown();
  }
};

TEST_F(ProgramRunEndTest, WhatARunInstalledAndMadeEndsWithTheRun) {
  auto parsed =
      ProgramOptions::parse({"--server", server->baseUrl(), "--data-home", dataHome().string(), "--manual-clock"});
  ASSERT_TRUE(std::holds_alternative<ProgramOptions>(parsed));
  std::weak_ptr<DataManager> coordinator;
  std::weak_ptr<ModernDataManager> newer;
  {
    ProgramDriver program(std::get<ProgramOptions>(parsed), out);
    program.launch();
    std::istringstream in("tap Agree\ntap Next\n");
    EXPECT_EQ(program.run(in), 0) << out.str();
    coordinator = program.coordinator();
    newer = program.coordinator()->modern();
    ASSERT_FALSE(coordinator.expired());
    ASSERT_FALSE(newer.expired());
    EXPECT_NE(shellConfiguration(), nullptr);
  }

  // The session's objects are gone, and every accessor answers as before any run.
  EXPECT_TRUE(coordinator.expired());
  EXPECT_TRUE(newer.expired());
  EXPECT_EQ(AppSettings::slot().get(), nullptr);
  EXPECT_EQ(shellConfiguration(), nullptr);
  EXPECT_EQ(ImageLoader::slot().get(), nullptr);
}

}  // namespace
}  // namespace brenvold::testing
