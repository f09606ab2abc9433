// SPDX-License-Identifier: Apache-2.0
// An invitation through the program: the invited user opens the link, sets a password and signs in
// with it.
#include <gtest/gtest.h>
#include <httplib.h>

#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

class InvitationJourneyTest : public EmployeeJourneyFixture {
 protected:
  static inline const std::string kIvyInvitations = "/vizaz/security/rest/users/" + kIvyUuid + "/invitations";

  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    keepDeviceUnenrolled();
  }

  /// The status of the invitation check with `password`, as the link's screen asks it.
  int invitationCheck(const std::string& password) {
    httplib::Client client("127.0.0.1", server->port());
    auto answer = client.Get(kIvyInvitations + "?password=" + password);
    return answer ? answer->status : -1;
  }
};

TEST_F(InvitationJourneyTest, InvitedUserSetsAPasswordAndSignsInWithIt) {
  const std::string link = invitationLink();
  ASSERT_FALSE(link.empty());

  start({"--invitation-host", "127.0.0.1"});
  ASSERT_EQ(send("tap Agree\nopen " + link + "\n"), 0) << out.str();
  ASSERT_EQ(sendJourney("06-invitation.txt"), 0) << out.str();
  quit();

  // The link opened the invitation over the login screen, the e-mail as user name.
  const std::string form = screenAfter("open " + link);
  EXPECT_TRUE(printed(form, "== presented")) << form;
  EXPECT_TRUE(printed(form, "TextField #username \"ivy.invited@demo-school.example\"")) << form;

  // The server: the invitation checked, accepted and gone; the account active with the chosen name
  // and password; the one-time password opens nothing any more; Ivy's own password gave her a session.
  EXPECT_EQ(log.requests({kIvyInvitations}),
            (std::vector<std::string>{"GET " + kIvyInvitations, "PUT " + kIvyInvitations}));
  server->inspect([&](demo::DemoData& data) {
    EXPECT_EQ(data.find("invitations", kIvyUuid, "/userUuid"), nullptr);
    const demo::Json* entry = data.find("users", kIvyUuid, "/user/uuid");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((*entry)["user"]["activated"], true);
    EXPECT_EQ((*entry)["user"]["name"], "ivy.invited");
    EXPECT_EQ((*entry)["user"]["givenName"], "Ivy");
    EXPECT_EQ((*entry)["password"], "ivy-own-2024");
  });
  EXPECT_EQ(invitationCheck("invite-ivy-2024"), 404);
  EXPECT_EQ(server->sessionUsers(), std::vector<std::string>{kIvyUuid});
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), 2u);
}

TEST_F(InvitationJourneyTest, ALinkOpenedWhileTheDataCollectionNoticeShowsComesOverItAndTheLoginGoesOnAfterIt) {
  const std::string link = invitationLink();
  ASSERT_FALSE(link.empty());

  start({"--invitation-host", "127.0.0.1"});
  ASSERT_EQ(send("expect Button \"Agree\"\nopen " + link +
                 "\n"
                 "expect TextField #username \"ivy.invited@demo-school.example\"\nexpect-not Button \"Agree\"\n"),
            0)
      << out.str();
  // The notice under the invitation is out of view: not to be tapped either.
  EXPECT_EQ(send("tap Agree\n"), 1);
  EXPECT_TRUE(printed(screenAfter("tap Agree"), "! nothing titled Agree")) << screenAfter("tap Agree");
  ASSERT_EQ(send("type firstName Ivy\ntype lastName Invited\ntype username ivy.invited\ntype password ivy-own-2024\n"
                 "tap acceptEULA\ntap Accept invitation\n"
                 // The invitation accepted, the notice is still to be agreed to before the login goes on.
                 "expect-not #acceptEULA\nexpect Button \"Agree\"\ntap Agree\n"
                 "tap Next\nexpect TextField \"ivy.invited\"\ntap Next\n"
                 "type Password ivy-own-2024\ntap Login\nmenu\nexpect Label \"IVY INVITED\"\n"),
            0)
      << out.str();
  quit();

  // The invitation came over the notice, which it covers.
  const std::string front = screenAfter("open " + link);
  EXPECT_TRUE(printed(front, "== presented")) << front;
  EXPECT_TRUE(printed(front, "TextField #username \"ivy.invited@demo-school.example\"")) << front;
  EXPECT_FALSE(printed(front, "Button \"Agree\"")) << front;
  EXPECT_EQ(log.requests({kIvyInvitations}),
            (std::vector<std::string>{"GET " + kIvyInvitations, "PUT " + kIvyInvitations}));
  EXPECT_EQ(server->sessionUsers(), std::vector<std::string>{kIvyUuid});
  for (const auto& line : logLines()) EXPECT_EQ(line.find("nothing presented"), std::string::npos) << line;
}

TEST_F(InvitationJourneyTest, LinksOfAHostOtherThanTheInvitationHostAreNotTaken) {
  const std::string link = invitationLink();
  ASSERT_FALSE(link.empty());
  for (const auto& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--invitation-host", "localhost"}}) {
    EXPECT_EQ(run("tap Agree\nopen " + link + "\n", arguments), 1);
    EXPECT_TRUE(printed(out.str(), "! the application did not take the link")) << out.str();
  }
  EXPECT_TRUE(log.requests({kIvyInvitations}).empty());
}

}  // namespace
}  // namespace brenvold::testing
