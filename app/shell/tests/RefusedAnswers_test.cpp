// SPDX-License-Identifier: Apache-2.0
// Answers the server refuses, breaks off or sends beyond their bound, through the program: the
// screen that waited for them stops waiting and tells the user what failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/tests/TeacherJourneyFixture.h"
#include "kit/core/AnswerBounds.h"

namespace brenvold::testing {
namespace {

const std::string kCurrentAuthorization = "GET /vizaz/system/security/currentAuthorization";
const std::string kLessonTemplates = "GET /brenvold/api/v1/education/lesson/templates";
const std::string kStoreDetails = "GET /vizaz/external/rest/appstores/APPLE/details";

class RefusedAnswersProgramTest : public TeacherJourneyFixture {
 protected:
  void fault(const std::string& rule) { server->addFault(*demo::FaultRule::parse(rule)); }

  int signIn(const std::string& user) {
    return send(
        "tap Agree\n"
        "tap Next\n"
        "tap Login with School account\n"
        "tap Sign in as " +
        user + "\n");
  }

  /// The fault rules of the three ways an answer fails: refused, broken off, one byte too long.
  static std::vector<std::string> failures(const std::string& request, std::uint64_t bound) {
    return {"status=500@" + request, "drop@" + request, "pad=" + std::to_string(bound + 1) + "@" + request};
  }
};

TEST_F(RefusedAnswersProgramTest, AFailedCurrentAuthorizationSignsInWithoutRightsAndSaysWhy) {
  for (const auto& rule : failures(kCurrentAuthorization, brenvoldkit::kRecordAnswer.answerBytes)) {
    SCOPED_TRACE(rule);
    server->clearFaults();
    keepDeviceUnenrolled();
    fault(rule);
    start();
    // The chain goes on without the user's roles (every right reads as no: the store is not
    // offered), and a notice says why.
    ASSERT_EQ(signIn("sam.student") == 0 ? send("expect Your account's details could not be loaded.\n"
                                                "expect NavigationBar [\"Menu\"]\nexpect-not Login failed\n")
                                         : 1,
              0)
        << out.str();
    EXPECT_TRUE(coordinator()->chain().isLoggedIn());
    EXPECT_FALSE(coordinator()->models().userModel());
    EXPECT_TRUE(coordinator()->models().applicationList());
    quit();
  }
}

TEST_F(RefusedAnswersProgramTest, FailedLessonTemplatesStopTheSpinnerAndSaySo) {
  int run = 0;
  int exits = 0;
  for (const auto& rule :
       {"status=500@" + kLessonTemplates, "drop@" + kLessonTemplates, "malformed@" + kLessonTemplates}) {
    SCOPED_TRACE(rule);
    server->clearFaults();
    keepDeviceUnenrolled();
    fault(rule);
    startTablet();
    ++run;
    // The teacher screen loads them at the sign-in while the classroom of her lesson in preparation
    // opens over it: it tells the failure when the answer comes if it shows then, else once it shows.
    const auto told = [](const std::string& screen) {
      return printed(screen, "Alert \"Failed to load lesson profile\" message=\"Please try again\"");
    };
    // (Leaving the classroom deletes that lesson: the later runs start on the teacher screen.)
    ASSERT_EQ(signIn("tara.teacher"), 0) << out.str();
    const auto signedIn = screenAfter("tap Sign in as tara.teacher", run);
    const bool toldAtSignIn = told(signedIn);
    if (toldAtSignIn) {
      ASSERT_EQ(send("alert OK\n"), 0) << out.str();
    }
    bool toldAtExit = false;
    if (printed(signedIn, "\"Classroom\"")) {
      ASSERT_EQ(send("tap Exit\n"), 0) << out.str();
      toldAtExit = told(screenAfter("tap Exit", exits += 1));
      if (toldAtExit) {
        ASSERT_EQ(send("alert OK\n"), 0) << out.str();
      }
    }
    EXPECT_NE(toldAtSignIn, toldAtExit) << "told once:\n" << out.str();
    ASSERT_EQ(send("expect Prepare lesson\nexpect-not ActivityIndicator animating\n"), 0) << out.str();
    quit();
  }
}

TEST_F(RefusedAnswersProgramTest, AClassroomWhoseStudentsCannotBeLookedUpSaysSo) {
  // The students' names are asked for with all their uuids in one request, which a server may
  // refuse as too large.
  fault("status=413@POST /brenvold/api/v1/usergroup");
  startTablet();
  ASSERT_EQ(signIn("tara.teacher") == 0 ? send("expect Start lesson\nexpect Failed to reload lesson\n") : 1, 0)
      << out.str();
  quit();
}

TEST_F(RefusedAnswersProgramTest, AClassroomWhoseStudentsLookupAnswersNoneShowsNoStudentsWithoutAnAlert) {
  // An empty answer is an answer: the classroom has no names to show, and nothing failed.
  const auto file = dataHome().parent_path() / (dataHome().filename().string() + "-answer.json");
  std::ofstream(file, std::ios::binary) << R"({"results":[]})";
  fault("body=" + file.string() + "@POST /brenvold/api/v1/usergroup");
  startTablet();
  ASSERT_EQ(signIn("tara.teacher") == 0 ? send("expect Start lesson\nexpect-not Failed to reload lesson\n"
                                               "expect-not Sofia\nexpect-not Alert\n")
                                        : 1,
            0)
      << out.str();
  EXPECT_GE(log.count("POST /brenvold/api/v1/usergroup"), 1u) << "the lookup was answered";
  quit();
  std::filesystem::remove(file);
}

TEST_F(RefusedAnswersProgramTest, StoreDetailsThatDoNotComeStopTheTileAndSaySo) {
  // (A refusing status ends the session, as every refused answer of the older client does.)
  for (const auto& rule : {"drop@" + kStoreDetails, "malformed@" + kStoreDetails}) {
    SCOPED_TRACE(rule);
    server->clearFaults();
    keepDeviceUnenrolled();
    fault(rule);
    startTablet();
    ASSERT_EQ(signIn("emma.employee"), 0) << out.str();
    ASSERT_EQ(send("menu\n"
                   "select 1.3\n"
                   "type Search Atlas\\n\n"
                   "expect Label #appName \"Atlas of Birds\"\n"
                   "tap Atlas of Birds\n"
                   "expect The request could not be sent. Please try again.\n"
                   "alert OK\n"
                   "expect Label #appName \"Atlas of Birds\"\n"
                   "expect-not Cell 2.1 selected\n"),
              0)
        << out.str();
    quit();
  }
}

}  // namespace
}  // namespace brenvold::testing
