// SPDX-License-Identifier: Apache-2.0
// Two data homes of the program share the user's keychain: each keeps its own items.
#include <gtest/gtest.h>

#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

using DataHomeKeychainTest = EmployeeJourneyFixture;

TEST_F(DataHomeKeychainTest, AStartOnAnotherDataHomeLeavesTheEnrolledTabletSignedIn) {
  // On data home A the login's enrolment lookup binds the tablet to Emma.
  start(kTablet);
  ASSERT_EQ(send("tap dontShowAgain\ntap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\n"
                 "type Password demo-emma-2024\\n\nmenu\nexpect Cell 2.1 \"Compliance\"\n"),
            0)
      << out.str();
  quit();

  // A program on data home B starts and ends: nothing of A's is its own.
  const auto other = dataHome().parent_path() / (dataHome().filename().string() + "-b");
  std::vector<std::string> onOther = kTablet;
  onOther.insert(onOther.end(), {"--data-home", other.string()});
  ASSERT_EQ(run("expect Agree\n", onOther), 0) << out.str();
  std::filesystem::remove_all(other);

  // A again: the tablet signs itself in with its key.
  start(kTablet);
  ASSERT_EQ(send("wait 1\nexpect-not placeholder=\"Password\"\nmenu\nexpect Label \"EMMA EMPLOYEE\"\nexpect Cell 2.1 "
                 "\"Compliance\"\n"),
            0)
      << out.str();
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), 1u) << "no password asked again";
  quit();
}

}  // namespace
}  // namespace brenvold::testing
