// SPDX-License-Identifier: Apache-2.0
// One user leaves without the menu's logout (an invitation opened over him, the device withdrawn, his
// login failing after the server accepted it) and the next one signs in on the same device: the
// first user's server session ends, and what the next user installs goes to her own push record,
// never to his.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

const std::string kSamUuid = "0b000000-0000-4000-8000-000000000004";
const std::string kSofiaUuid = "0b000000-0000-4000-8000-000000000005";
const std::string kLogin = "POST /vizaz/security/rest/auth/login";
const std::string kLogout = "POST /vizaz/security/rest/auth/logout";

/// On the shared tablet, whose login screen asks for the user; the menu opens once the tablet is set
/// up for the user (two steps of ten seconds).
std::string sharedTabletSignIn(const std::string& user, const std::string& password) {
  return "type \"User name or e-mail\" " + user + "\ntap Next\ntype Password " + password +
         "\ntap Login\nwait 10\nwait 10\n";
}

/// After the install the platform reports it done; the next device update tells the server.
const std::string kInstallLibrary = "type Search Lib\ntap Install\nwait 3\nbackground\nforeground\n";
/// The demo's app "Library".
const std::string kLibraryUuid = "0e000000-0000-4000-8000-000000000003";

class NextUserTest : public EmployeeJourneyFixture {
 protected:
  /// Where in the request log `request` stands the `occurrence`-th time; the log's size when it
  /// does not.
  std::size_t indexOf(const std::string& request, int occurrence = 1) {
    const auto lines = log.lines();
    for (std::size_t at = 0; at < lines.size(); ++at)
      if (lines[at] == request && --occurrence == 0) return at;
    return lines.size();
  }

  /// He signs in with `signIn` and gets his push record; `leave` makes him leave; then the next
  /// user signs in and installs (see `letTheNextUserInstall`).
  void leaveAndLetTheNextUserInstall(const std::string& signIn, const std::string& leave, const std::string& nextSignIn,
                                     const std::string& nextUser, const std::string& nextLabel,
                                     const std::string& store) {
    ASSERT_EQ(send(signIn + "menu\nexpect Label \"SAM STUDENT\"\n"), 0) << out.str();
    const auto hisRecords = pushRecordsOf(kSamUuid);
    ASSERT_EQ(hisRecords.size(), 1u) << "his sign-in registered the device for pushes";
    ASSERT_EQ(send(leave), 0) << out.str();
    letTheNextUserInstall(hisRecords, nextSignIn, nextUser, nextLabel, store);
  }

  /// He has left with his push records `hisRecords`; the next user signs in with `nextSignIn` and
  /// installs from the store (the menu's row `store`). Checks what the server was told.
  void letTheNextUserInstall(const std::vector<demo::Json>& hisRecords, const std::string& nextSignIn,
                             const std::string& nextUser, const std::string& nextLabel, const std::string& store) {
    const std::string hisRecord = hisRecords.at(0).value("uuid", "");
    ASSERT_EQ(send(nextSignIn + "menu\nexpect Label \"" + nextLabel + "\"\nselect " + store + "\n" + kInstallLibrary),
              0)
        << out.str();
    quit();

    // His server session ended before her login.
    const auto loggedOut = indexOf(kLogout);
    ASSERT_LT(loggedOut, log.lines().size()) << "no logout for the user who left";
    EXPECT_LT(indexOf(kLogin, 1), loggedOut);
    EXPECT_LT(loggedOut, indexOf(kLogin, 2));
    // His record is as he left it and was never written again; her installs are on her own record.
    EXPECT_EQ(pushRecordsOf(kSamUuid), hisRecords);
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin() + static_cast<std::ptrdiff_t>(loggedOut), lines.end(),
                         "PUT /brenvold/api/v1/push/devices/" + hisRecord),
              0);
    const auto hers = pushRecordsOf(nextUser);
    ASSERT_EQ(hers.size(), 1u);
    EXPECT_NE(hers[0].value("uuid", ""), hisRecord);
    EXPECT_TRUE(hers[0]["attributes"].contains(kLibraryUuid)) << hers[0].dump();
  }
};

TEST_F(NextUserTest, AnInvitationOpenedOverASignedInUserEndsHisSessionAndTheInvitedUserInstallsOnHerOwnRecord) {
  const std::string link = invitationLink();
  ASSERT_FALSE(link.empty());
  // An enrolled device takes no invitations: a phone.
  keepDeviceUnenrolled();
  start({"--invitation-host", "127.0.0.1"});
  leaveAndLetTheNextUserInstall(
      "tap Agree\ntap Next\ntype \"User name or e-mail\" sam.student\\n\ntype Password demo-sam-2024\\n\n",
      "open " + link +
          "\nexpect TextField #username \"ivy.invited@demo-school.example\"\n"
          "type firstName Ivy\ntype lastName Invited\ntype username ivy.invited\ntype password ivy-own-2024\n"
          "tap acceptEULA\ntap Accept invitation\nexpect-not #acceptEULA\n",
      // Back at the login screen with the server and her user name.
      "tap Next\nexpect TextField \"ivy.invited\"\ntap Next\ntype Password ivy-own-2024\ntap Login\n", kIvyUuid,
      "IVY INVITED", "1.1");
}

TEST_F(NextUserTest, AWithdrawnDeviceEndsTheSessionOfItsUserAndTheNextUserInstallsOnHerOwnRecord) {
  writeSharedTabletConfiguration(dataHome(), server->baseUrl());
  start({"--device", "tablet"});
  leaveAndLetTheNextUserInstall("tap Agree\n" + sharedTabletSignIn("sam.student", "demo-sam-2024"),
                                "push {\"COMMAND\":\"STATE_WITHDRAWN\"}\nexpect Button #Submit \"Next\"\n",
                                sharedTabletSignIn("sofia.student", "demo-sofia-2024"), kSofiaUuid, "SOFIA STUDENT",
                                "2.1");
}

/// How his login's app list fails after the server accepted the login.
class FailedLoginTest : public NextUserTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FailedLoginTest, ALoginWhoseAppListFailsEndsItsUserAndTheNextUserInstallsOnHerOwnRecord) {
  keepDeviceUnenrolled();
  server->addFault(*demo::FaultRule::parse(std::string(GetParam()) + "@GET /brenvold/api/v1/apps"));
  // His app list is answered once his push registration has been: he has a record on the server
  // when his login fails.
  std::mutex mutex;
  std::condition_variable registered;
  bool hasRecord = false;
  setOnAnswer([&](const std::string& line) {
    if (line.rfind("POST /brenvold/api/v1/push/devices", 0) != 0) return;
    std::lock_guard lock(mutex);
    hasRecord = true;
    registered.notify_all();
  });
  setOnRequest([&](const std::string& request) {
    if (request != "GET /brenvold/api/v1/apps") return;
    std::unique_lock lock(mutex);
    registered.wait_for(lock, std::chrono::seconds(20), [&] { return hasRecord; });
  });
  start();
  ASSERT_EQ(send("tap Agree\ntap Next\ntype \"User name or e-mail\" sam.student\\n\ntype Password demo-sam-2024\\n\n"
                 "expect Loading Apps has failed\nalert OK\n"),
            0)
      << out.str();
  setOnRequest(nullptr);
  const auto hisRecords = pushRecordsOf(kSamUuid);
  ASSERT_EQ(hisRecords.size(), 1u) << "his login registered the device for pushes";

  // Back to the user step, and she signs in on the same screen.
  server->clearFaults();
  server->addFault(*demo::FaultRule::parse(kNoSingleSignOnFault));
  keepDeviceUnenrolled();
  letTheNextUserInstall(hisRecords,
                        "tap Back\ntype \"User name or e-mail\" sofia.student\\n\ntype Password demo-sofia-2024\\n\n",
                        kSofiaUuid, "SOFIA STUDENT", "1.1");
}

INSTANTIATE_TEST_SUITE_P(AppList, FailedLoginTest, ::testing::Values("drop", "malformed"),
                         [](const auto& info) { return std::string(info.param) == "drop" ? "Dropped" : "Unreadable"; });

}  // namespace
}  // namespace brenvold::testing
