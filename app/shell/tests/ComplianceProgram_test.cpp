// SPDX-License-Identifier: Apache-2.0
// The compliance screens through the program, on the tablet that the enrolment binds to Emma.
#include <gtest/gtest.h>

#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

// A plain "\n" ends a command of the script, while "\\n" reaches the program as a backslash and an
// n, which `type` takes as the Return key.
const std::string kEmmaLogin =
    "tap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\ntype Password demo-emma-2024\\n\n";

using ComplianceProgramTest = EmployeeJourneyFixture;

TEST_F(ComplianceProgramTest, ARuleWithoutATypeOrOfATypeTheBundleDoesNotKnowHasAReadableTitle) {
  // The rules are added before the program starts, so they are there when it first asks the
  // server.
  server->inspect([](demo::DemoData& data) {
    demo::Json& rules = data["legacyCatalog"]["complianceViolations"][kUnboundTablet];
    // The title comes from the type, not from the name: JAILBREAK_DETECTED is shown as "Jailbreak
    // detected".
    rules.push_back({{"uuid", "15000000-0000-4000-8000-0000000000a1"},
                     {"name", "Jailbreak"},
                     {"type", "JAILBREAK_DETECTED"},
                     {"status", "VIOLATED"}});
    rules.push_back({{"uuid", "15000000-0000-4000-8000-0000000000a2"}, {"name", "Unnamed"}, {"status", "NOTICE"}});
    // An empty type counts as a missing one: both get the general title, even where the rule has a
    // name.
    rules.push_back({{"uuid", "15000000-0000-4000-8000-0000000000a3"}, {"type", ""}, {"status", "NOTICE"}});
  });
  start(kTablet);
  ASSERT_EQ(send(kEmmaLogin + "menu\nselect 2.1\n"), 0) << out.str();
  const std::string rules = screenAfter("select 2.1");
  EXPECT_TRUE(printed(rules, "Cell 1.1 \"Jailbreak detected\"")) << rules;
  EXPECT_TRUE(printed(rules, "Cell 1.2 \"Rule of your organisation\"")) << rules;
  EXPECT_TRUE(printed(rules, "Cell 1.3 \"Rule of your organisation\"")) << rules;
  // No raw text key may show through when a type has no title.
  EXPECT_FALSE(printed(rules, "compliance_title_")) << rules;
  quit();
}

}  // namespace
}  // namespace brenvold::testing
