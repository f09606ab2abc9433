// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "tools/demo-server/DemoServer.h"

namespace demo::testing {

inline DemoData shippedData() {
  std::string error;
  DemoData data = DemoData::load(BRENVOLD_DEMO_DATA_DIR, &error);
  EXPECT_EQ(error, "");
  return data;
}

/// The school day alone (lessons 1 to 8, 8:00 to 15:35 UTC): the demo's timetable also has an hour
/// before and one after it, so that it covers the whole day and nothing is outside it.
inline void keepSchoolDayOnly(DemoData& data) {
  Json& hours = data["settings"]["lessonSchedule"]["lessonScheduleHours"];
  Json kept = Json::array();
  for (const auto& hour : hours) {
    if (hour.value("startTime", "") >= "08:00" && hour.value("endTime", "") <= "15:35") kept.push_back(hour);
  }
  hours = std::move(kept);
}

// Well-known records of the shipped data folder.
inline const std::string kTeacher = "0b000000-0000-4000-8000-000000000003";
inline const std::string kEmployee = "0b000000-0000-4000-8000-000000000001";
inline const std::string kInvited = "0b000000-0000-4000-8000-000000000009";
inline const std::string kEmployeeDevice = "12000000-0000-4000-8000-000000000001";
inline const std::string kMathsCourse = "15000000-0000-4000-8000-000000000001";
inline const std::string kLesson = "17000000-0000-4000-8000-000000000001";

/// A demo server with the shipped data on a system-chosen loopback port, and a plain client.
class DemoServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<DemoServer>(DemoServerOptions{}, shippedData());
    ASSERT_TRUE(server_->start().has_value());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }

  /// Logs in and gives the "Cookie" header value of the new session.
  std::string login(const std::string& user, const std::string& password) {
    const Json body = {{"userName", user}, {"password", password}, {"orgaName", "demo-school"}};
    auto answer = client_->Post("/vizaz/security/rest/auth/login?locale=en_US", body.dump(), "application/json");
    EXPECT_TRUE(answer);
    if (!answer || answer->status != 200) return {};
    const std::string cookie = answer->get_header_value("Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
  }

  std::string teacherCookie() { return login("tara.teacher", "demo-tara-2024"); }

  httplib::Result get(const std::string& path, const std::string& cookie) {
    return client_->Get(path.c_str(), httplib::Headers{{"Cookie", cookie}});
  }
  httplib::Result send(const std::string& method, const std::string& path, const std::string& cookie,
                       const std::string& body) {
    const httplib::Headers headers{{"Cookie", cookie}};
    if (method == "POST") return client_->Post(path.c_str(), headers, body, "application/json");
    if (method == "PUT") return client_->Put(path.c_str(), headers, body, "application/json");
    return client_->Delete(path.c_str(), headers);
  }

  static Json json(const httplib::Result& answer) {
    return answer ? Json::parse(answer->body, nullptr, false) : Json(Json::value_t::discarded);
  }

  std::unique_ptr<DemoServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace demo::testing
