// SPDX-License-Identifier: Apache-2.0
#pragma once

// The program against a demo server that offers password logins: Emma's journeys on her tablet
// and phone.

#include <httplib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/config/ManagedConfiguration.h"
#include "app/shell/tests/ProgramFixture.h"

namespace brenvold::testing {

inline const std::string kEmmaUuid = "0b000000-0000-4000-8000-000000000001";
/// The demo's enrolled tablet that no user is bound to: the enrolment lookup hands it to Emma.
inline const std::string kUnboundTablet = "12000000-0000-4000-8000-000000000006";
inline const std::vector<std::string> kTablet{"--device", "tablet"};
/// The demo's shared tablet, enrolled with its device key, nobody signed in on it.
inline const std::string kSharedTablet = "12000000-0000-4000-8000-000000000007";
/// The demo's invited user, whose account waits for her to accept the invitation.
inline const std::string kIvyUuid = "0b000000-0000-4000-8000-000000000009";

/// Device management puts the shared tablet's configuration into the defaults of the data home
/// `home`: a program started there with --device tablet runs as that tablet of `server`.
inline void writeSharedTabletConfiguration(const std::filesystem::path& home, const std::string& server) {
  using platform::PropertyList;
  platform::UserDefaults defaults(home / "defaults" / "standard.json");
  defaults.setObject(PropertyList(PropertyList::Dictionary{{"serverUrl", PropertyList(server)},
                                                           {"deviceUuid", PropertyList(kSharedTablet)},
                                                           {"devicePassword", PropertyList("demo-device-key-7")}}),
                     ManagedConfiguration::kDefaultsKey);
  ASSERT_TRUE(defaults.synchronize());
}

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

  /// A copy of the demo server's device entry: the record ("device") and the server's own members.
  demo::Json deviceEntry(const std::string& uuid) {
    demo::Json entry;
    server->inspect([&](demo::DemoData& data) {
      if (const demo::Json* found = data.find("devices", uuid, "/device/uuid")) entry = *found;
    });
    return entry;
  }
  demo::Json deviceRecord(const std::string& uuid) { return deviceEntry(uuid).value("device", demo::Json::object()); }
  /// The demo server's push records of `user`.
  std::vector<demo::Json> pushRecordsOf(const std::string& user) {
    std::vector<demo::Json> records;
    server->inspect([&](demo::DemoData& data) {
      for (const auto& record : data["pushDevices"])
        if (record.value("user", "") == user) records.push_back(record);
    });
    return records;
  }

  /// The invitation link the demo server hands out for Ivy; empty when it hands out none.
  std::string invitationLink() {
    httplib::Client client("127.0.0.1", server->port());
    auto answer = client.Get("/demo/invitations/" + kIvyUuid + "/link");
    if (!answer || answer->status != 200) return {};
    return demo::Json::parse(answer->body).value("link", "");
  }

  /// The names of the files in `folder`, sorted (none when there is no such folder).
  static std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  /// Feeds the shipped script scripts/journeys/`name` with every "{PLACEHOLDER}" of `values` replaced
  /// by its value (what differs between runs: a server's address, a folder).
  int sendJourney(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string script = journeyScript(name);
    for (const auto& [placeholder, value] : values) {
      for (auto at = script.find(placeholder); at != std::string::npos;
           at = script.find(placeholder, at + value.size())) {
        script.replace(at, placeholder.size(), value);
      }
    }
    return send(script);
  }
  using ProgramFixture::sendJourney;

  /// Device management put the shared tablet's configuration into the application's defaults: the
  /// program (started with kTablet) runs as that tablet.
  void configureSharedTablet() { writeSharedTabletConfiguration(dataHome(), server->baseUrl()); }
};

}  // namespace brenvold::testing
