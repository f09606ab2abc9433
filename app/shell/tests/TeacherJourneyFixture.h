// SPDX-License-Identifier: Apache-2.0
#pragma once

// The program on a teacher's tablet against the demo server, as scripts/journey.sh runs the
// teachers' journeys: the tablet stays unenrolled, the device's time zone is the timetable's (UTC)
// and the system apps' icons come from the demo server.

#include "app/shell/tests/ProgramFixture.h"
#include "platform/foundation/TimeZone.h"

namespace brenvold::testing {

inline const std::string kTaraUuid = "0b000000-0000-4000-8000-000000000003";
inline const std::string kRickUuid = "0b000000-0000-4000-8000-000000000002";
/// Tara's lesson of Maths 7a that waits in preparation.
inline const std::string kTarasFractionsLesson = "17000000-0000-4000-8000-000000000001";
inline const std::string kLessonsPath = "/brenvold/api/v1/education/lessons";

class TeacherJourneyFixture : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    keepDeviceUnenrolled();
    platform::TimeZone::setCurrentForTesting(platform::TimeZone::gmt());
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    platform::TimeZone::setCurrentForTesting(std::nullopt);
  }

  void startTablet() {
    start({"--device", "tablet", "--app-store-lookup", server->baseUrl() + "/demo/appstore/lookup"});
  }

  /// A copy of the first record of the demo server's collection whose field has that value.
  demo::Json serverRecordWhere(const char* collection, const char* field, const std::string& value) {
    demo::Json found;
    server->inspect([&](demo::DemoData& data) {
      for (const auto& entry : data[collection]) {
        if (entry.value(field, "") == value && found.is_null()) found = entry;
      }
    });
    return found;
  }
};

}  // namespace brenvold::testing
