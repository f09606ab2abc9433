// SPDX-License-Identifier: Apache-2.0
// The older invitation requests against the demo server.
#include <gtest/gtest.h>

#include "kit/core/InvitationRequests.h"
#include "platform/foundation/RunLoop.h"
#include "tools/demo-server/tests/KitTourFixture.h"

namespace demo::testing {
namespace {

using namespace brenvoldkit;
using brenvoldkit::testing::RecordingRequestDelegate;
using brenvoldkit::testing::RequestOutcome;

// Checks and accepts an invitation through the older request classes, which report to a delegate
// instead of a completion. check() and accept() each build a fresh delegate, send one request
// through api_ and let wait() run the main loop until the outcome is in. The test relies on its
// order, since accepting the invitation uses it up.
class InvitationTour : public KitTour {
 protected:
  // The main run loop is reset to the system clock, so the ten-second limit in wait() is measured
  // in real time.
  void SetUp() override {
    KitTour::SetUp();
    platform::RunLoop::resetMainForTesting(platform::Clock::system());
  }

  RequestOutcome check(const std::string& password) {
    auto delegate = std::make_shared<RecordingRequestDelegate>();
    api_.get(std::make_shared<InvitationGetRequest>(server_->baseUrl(), kInvited, password, delegate));
    return wait(*delegate);
  }

  RequestOutcome accept(const std::string& oldPassword, const std::string& newPassword) {
    BVInvitation invitation;
    invitation.oldPassword = oldPassword;
    invitation.newPassword = newPassword;
    invitation.userName = "ivy";
    invitation.firstName = "Ivy";
    invitation.lastName = "Invited";
    auto delegate = std::make_shared<RecordingRequestDelegate>();
    api_.update(InvitationUpdateRequest::create(invitation, server_->baseUrl(), kInvited, delegate));
    return wait(*delegate);
  }

  // Running the loop until idle after the first report gives a second one the chance to arrive, so
  // the count of exactly one catches duplicates.
  static RequestOutcome wait(const RecordingRequestDelegate& delegate) {
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return delegate.outcome.calls > 0; }, platform::Seconds(10)));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate.outcome.calls, 1);
    return delegate.outcome;
  }

  BrenvoldApi api_;
};

TEST_F(InvitationTour, InvitationIsCheckedAndAccepted) {
  const Json& shipped = data_["invitations"][0];
  // A wrong password is reported as an expired invitation, the same kind as a used one.
  const RequestOutcome expired = check("not-the-password");
  EXPECT_FALSE(expired.success);
  EXPECT_EQ(inviteRequestErrorKind(expired.error), InviteRequestError::Kind::invitationExpired);

  const RequestOutcome valid = check(shipped["password"]);
  ASSERT_TRUE(valid.success);
  EXPECT_EQ(valid.result["user"]["uuid"], kInvited);
  EXPECT_EQ(valid.result["user"]["email"], shipped["email"]);

  // The refused password must not use up the invitation, because the next accept() relies on the
  // same old password.
  const RequestOutcome weak = accept(shipped["password"], "short");
  EXPECT_FALSE(weak.success);
  EXPECT_EQ(inviteRequestErrorKind(weak.error), InviteRequestError::Kind::invalidPassword);
  ASSERT_TRUE(weak.message);
  EXPECT_NE(weak.message->find("8 characters"), std::string::npos);

  const RequestOutcome accepted = accept(shipped["password"], "ivy-password-1");
  ASSERT_TRUE(accepted.success);
  EXPECT_EQ(accepted.result["user"]["name"], "ivy");
  EXPECT_EQ(login("ivy", "ivy-password-1").status, 200);
  EXPECT_EQ(inviteRequestErrorKind(check(shipped["password"]).error), InviteRequestError::Kind::invitationExpired)
      << "used up";
}

}  // namespace
}  // namespace demo::testing
