// SPDX-License-Identifier: Apache-2.0
#pragma once

// The program against a demo server that offers password logins: Emma's journeys on her tablet
// and phone.

#include "app/shell/tests/ProgramFixture.h"

namespace brenvold::testing {

inline const std::string kEmmaUuid = "0b000000-0000-4000-8000-000000000001";
/// The demo's enrolled tablet that no user is bound to: the enrolment lookup hands it to Emma.
inline const std::string kUnboundTablet = "12000000-0000-4000-8000-000000000006";
inline const std::vector<std::string> kTablet{"--device", "tablet"};

class EmployeeJourneyFixture : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // As scripts/run.sh runs the demo: the organisation names no single-sign-on provider, so the
    // login asks for user name and password.
    server->addFault(*demo::FaultRule::parse(kNoSingleSignOnFault));
  }

  /// The fault rule scripts/run.sh gives the demo server.
  static constexpr const char* kNoSingleSignOnFault = "status=404@GET /brenvold/api/v1/settings/customLoginSettings";

  /// A copy of the demo server's device record (the "device" member of its entry).
  demo::Json deviceRecord(const std::string& uuid) {
    demo::Json record;
    server->inspect([&](demo::DemoData& data) {
      if (const demo::Json* entry = data.find("devices", uuid, "/device/uuid")) record = (*entry)["device"];
    });
    return record;
  }
};

}  // namespace brenvold::testing
