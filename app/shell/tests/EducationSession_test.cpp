// SPDX-License-Identifier: Apache-2.0
// The teacher console in the program: it is the signed-in user's, asks that user's session and
// forgets the teacher at logout.
#include <gtest/gtest.h>

#include <regex>

#include "app/education/TeacherConsole.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ShellSession.h"
#include "app/shell/tests/ProgramFixture.h"

namespace brenvold::testing {
namespace {

const std::string kTara = "0b000000-0000-4000-8000-000000000003";

class EducationSessionTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // The enrolment lookup must hand out no device here: an enrolled tablet's menu offers
    // compliance in place of the logout that the test selects.
    keepDeviceUnenrolled();
  }
  // Runs the main loop until `done` holds. After ten seconds the test fails, but the assertion
  // leaves just this helper, so the caller still goes on.
  void pumpUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(platform::RunLoop::main().runUntil(done, platform::Seconds(10)));
  }
};

TEST_F(EducationSessionTest, ConsoleAsksTheSignedInSessionAndForgetsTheTeacherAtLogout) {
  start();
  ASSERT_EQ(send("tap Agree\n"
                 "tap Next\n"
                 "tap Login with School account\n"
                 "tap Sign in as tara.teacher\n"
                 "menu\n"),
            0)
      << out.str();
  auto console = coordinator()->user()->part<TeacherConsole>();
  ASSERT_NE(console, nullptr);
  // Read again after the logout, so the checks there ask this same session and not the next
  // user's.
  const auto& session = *console->session();
  EXPECT_EQ(session.currentUserUuid(), kTara);
  EXPECT_TRUE(session.hasFeature(brenvoldkit::UserInfoWrapper::ServerFeature::multipleVppTokens));
  pumpUntil([this] { return coordinator()->models().applicationList() != nullptr; });
  const auto timetable = session.applicationForAppUuid("0e000000-0000-4000-8000-000000000001");
  ASSERT_NE(timetable, nullptr);
  EXPECT_EQ(timetable->releaseStatus(), "RELEASE");

  bool loaded = false;
  console->reloadLessonTemplates({}, [&] { loaded = true; });
  pumpUntil([&] { return loaded; });
  EXPECT_EQ(console->myLessonTemplates().size(), 3u);
  console->loadSchoolData();
  // No callback is passed to this load, so the wait watches for its result. Stored settings and
  // templates must exist now for their absence after logout to prove anything.
  pumpUntil([&] { return console->storedLessonScheduleSettings().has_value(); });

  // The match points into `menu`, which therefore has to be a named string that outlives it.
  std::smatch logout;
  const std::string menu = screenAfter("menu");
  // Takes the cell's position from the printed screen: a line with Cell 2.3 "Logout" leads to
  // "select 2.3".
  ASSERT_TRUE(std::regex_search(menu, logout, std::regex("Cell ([0-9]+\\.[0-9]+) \"Logout\""))) << menu;
  ASSERT_EQ(send("select " + logout[1].str() + "\n"), 0) << out.str();
  EXPECT_EQ(session.currentUserUuid(), std::nullopt);
  EXPECT_TRUE(console->allLessonTemplates().empty());
  EXPECT_TRUE(console->myLessonTemplates().empty());
  EXPECT_FALSE(console->storedLessonScheduleSettings());
  // The next user's session has a console of its own.
  EXPECT_NE(coordinator()->user()->part<TeacherConsole>(), console);
}

}  // namespace
}  // namespace brenvold::testing
