// SPDX-License-Identifier: Apache-2.0
// The device is reset while Emma is signed in on the tablet that her login's enrolment lookup bound
// to her, and Sam signs in next on the same tablet: nothing he sends names the forgotten device, not
// his push registration, not his requests' headers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/olderclient/URLRequestUserAgent.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "platform/foundation/HttpTransport.h"

namespace brenvold::testing {
namespace {

const std::string kSamUuid = "0b000000-0000-4000-8000-000000000004";
const std::string kPushRegistration = "POST /brenvold/api/v1/push/devices";

/// How the device is reset: the server's push, or its answer 404 to the device update that the
/// tablet sends when it becomes active again (the device's record is gone).
enum class Reset { withdrawn, deviceUpdateNotFound };

void PrintTo(Reset reset, std::ostream* out) {
  *out << (reset == Reset::withdrawn ? "withdrawn" : "deviceUpdateNotFound");
}

class DeviceResetTest : public EmployeeJourneyFixture, public ::testing::WithParamInterface<Reset> {
 protected:
  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    // The older client's requests that carry a device header, as the program starts them.
    platform::HttpTransport::setStartObserverForTesting([this](const platform::URLRequest& request) {
      bool named = false;
      for (const auto header : {URLRequestUserAgent::kDeviceKeyHeader, URLRequestUserAgent::kDeviceUuidHeader}) {
        named = named || request.value(header).has_value();
        for (const auto& field : request.originBoundHeaderFields()) named = named || field.name == header;
      }
      std::lock_guard lock(mutex_);
      if (named) withDeviceHeaders_.push_back(request.httpMethod() + " " + request.url().path());
    });
    setOnAnswer([this](const std::string& line) {
      if (line.rfind(kPushRegistration + " ", 0) != 0) return;
      std::lock_guard lock(mutex_);
      ++registrations_;
      answered_.notify_all();
    });
  }
  void TearDown() override {
    platform::HttpTransport::setStartObserverForTesting(nullptr);
    EmployeeJourneyFixture::TearDown();
  }

  /// Waits until the server has answered `count` push registrations in all.
  bool registrationsAnswered(int count) {
    std::unique_lock lock(mutex_);
    return answered_.wait_for(lock, std::chrono::seconds(30), [&] { return registrations_ >= count; });
  }
  /// The requests with a device header started since the last call.
  std::vector<std::string> takeRequestsWithDeviceHeaders() {
    std::lock_guard lock(mutex_);
    return std::exchange(withDeviceHeaders_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  int registrations_ = 0;
  std::vector<std::string> withDeviceHeaders_;
};

TEST_P(DeviceResetTest, TheNextUserRegistersWithoutTheForgottenDevice) {
  start(kTablet);
  ASSERT_EQ(send("tap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\n"
                 "type Password demo-emma-2024\\n\nmenu\nexpect Label \"EMMA EMPLOYEE\"\n"),
            0)
      << out.str();
  ASSERT_EQ(deviceRecord(kUnboundTablet).value("user", ""), kEmmaUuid) << "the lookup bound the tablet to her";
  ASSERT_EQ(AppSettings::instance()->managedDeviceUuid(), kUnboundTablet);
  ASSERT_TRUE(registrationsAnswered(1));

  if (GetParam() == Reset::withdrawn) {
    ASSERT_EQ(send("push {\"COMMAND\":\"STATE_WITHDRAWN\"}\nexpect placeholder=\"https://mdm.example.com\"\n"), 0)
        << out.str();
  } else {
    server->addFault(*demo::FaultRule::parse("status=404@PUT /brenvold/api/v1/devices/" + kUnboundTablet));
    ASSERT_EQ(send("background\nforeground\nexpect placeholder=\"https://mdm.example.com\"\n"), 0) << out.str();
  }
  ASSERT_FALSE(AppSettings::instance()->managedDeviceUuid().has_value());
  ASSERT_FALSE(AppSettings::instance()->managedDeviceKey().has_value());
  const int keyRequests = deviceEntry(kUnboundTablet).value("deviceKeyRequests", 0);
  takeRequestsWithDeviceHeaders();

  ASSERT_EQ(send("tap Next\ntype \"User name or e-mail\" sam.student\\n\ntype Password demo-sam-2024\\n\n"
                 "menu\nexpect Label \"SAM STUDENT\"\n"),
            0)
      << out.str();
  ASSERT_TRUE(registrationsAnswered(2));
  const auto records = pushRecordsOf(kSamUuid);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].value("deviceIdentifier", demo::Json()).is_null()) << records[0].dump();
  // Nothing of his carried the forgotten device's key or uuid.
  EXPECT_EQ(takeRequestsWithDeviceHeaders(), std::vector<std::string>{});
  EXPECT_EQ(deviceEntry(kUnboundTablet).value("deviceKeyRequests", 0), keyRequests);
  quit();
}

INSTANTIATE_TEST_SUITE_P(Resets, DeviceResetTest, ::testing::Values(Reset::withdrawn, Reset::deviceUpdateNotFound),
                         [](const auto& info) {
                           return std::string(info.param == Reset::withdrawn ? "Withdrawn" : "DeviceUpdateNotFound");
                         });

}  // namespace
}  // namespace brenvold::testing
