// SPDX-License-Identifier: Apache-2.0
// The log of a demo run set up as scripts/run.sh sets it up: every line says what it is about, a
// failure the demo's fault rules cause on purpose takes one line, and no secret is written.
#include <gtest/gtest.h>

#include <regex>

#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

// The "password" set-up: no single sign-on, no tablet to enrol (both refused with 404).
using LogLinesTest = EmployeeJourneyFixture;

TEST_F(LogLinesTest, ADemoRunLogsWhatEachLineIsAboutAndOneLinePerFailure) {
  keepDeviceUnenrolled();
  start();
  ASSERT_EQ(send("tap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\ntap Save password\n"
                 "type Password demo-emma-2024\\n\nmenu\nexpect Logout\n"),
            0)
      << out.str();
  quit();

  static const std::regex bareNumber(R"(^\w+ [^:]*: [0-9.]+$)");
  bool refusedLookup = false;
  bool credential = false;
  for (const auto& line : logLines()) {
    EXPECT_FALSE(std::regex_match(line, bareNumber)) << line;
    EXPECT_FALSE(printed(line, "demo-emma-2024")) << line;
    if (line.rfind("error ", 0) == 0) {
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      refusedLookup |= printed(line, "HTTPStatus: 404 ") && printed(line, "/devices/unbounded");
    }
    if (printed(line, "SSO credentials")) {
      credential = true;
      EXPECT_TRUE(printed(line,
                          "the file shares' single-sign-on credential is the signed-in user's name and saved "
                          "login password"))
          << line;
      EXPECT_FALSE(printed(line, "emma")) << line;
    }
  }
  EXPECT_TRUE(refusedLookup) << "the refused enrolment lookup is still told, in one line";
  EXPECT_TRUE(credential);
}

}  // namespace
}  // namespace brenvold::testing
