// SPDX-License-Identifier: Apache-2.0
// A teacher runs a lesson through the program against the demo server.
#include <gtest/gtest.h>

#include "app/education/tests/TemplatesListStandIn.h"
#include "app/shell/tests/ProgramFixture.h"
#include "platform/foundation/TimeZone.h"

namespace brenvold::testing {
namespace {

class ClassroomProgramTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    keepDeviceUnenrolled();
    platform::TimeZone::setCurrentForTesting(platform::TimeZone::gmt());
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    platform::TimeZone::setCurrentForTesting(std::nullopt);
  }

  /// The program on a tablet, its clock at 9:00 today (UTC), with the stand-in templates list.
  void startAtNine() {
    start({"--device", "tablet"});
    auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::RunLoop::main().clock());
    ASSERT_TRUE(clock);
    using namespace std::chrono;
    const auto day = floor<days>(system_clock::now());
    clock->setWallTime(day + hours(9));
    educationtest::TemplatesListStandIn::registerScene();
  }
};

TEST_F(ClassroomProgramTest, Explore) {
  startAtNine();
  send("tap Agree\n"
       "tap Next\n"
       "tap Login with School account\n"
       "tap Sign in as tara.teacher\n"
       "tap Exit\n"
       "select 2\n"
       "tap Maths practice\n"
       "tap Enter classroom\n"
       "tap Start lesson\n"
       "drag selection 120\n"
       "tap + 15 min\n"
       "type endTime 10:40\\n\n"
       "tap Accept\n"
       "wait 1\n"
       "wait 60\n"
       "wait 1\n"
       "select 3\n"
       "select 2.1\n"
       "back\n"
       "tap Done\n"
       "wait 60\n"
       "wait 1\n"
       "tap Legend\n"
       "tap Done\n"
       "tap Edit\n"
       "select 2\n"
       "tap Save\n"
       "wait 1\n"
       "tap 40 minutes left\n");
  std::cout << out.str().substr(out.str().find("> tap Accept"));
}

}  // namespace
}  // namespace brenvold::testing
