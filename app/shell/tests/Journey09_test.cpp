// SPDX-License-Identifier: Apache-2.0
// The server goes away while a user is logged in, then fails on the app list: the user is told,
// no command hangs, and the session goes on once the server answers again.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "platform/foundation/HttpTransport.h"

namespace brenvold::testing {
namespace {

class Journey09 : public EmployeeJourneyFixture {
 protected:
  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    // No unbound tablet is handed out: the phone stays unenrolled.
    keepDeviceUnenrolled();
  }

  /// Feeds the shipped script one command at a time. After each, no load may be left running: the
  /// driver's settle gives up only after its network patience, so a load still running means a
  /// command waited that long. The slowest command's real time is kept for the test's output.
  int sendByCommand(const std::string& name) {
    std::istringstream script(journeyScript(name));
    int failed = 0;
    for (std::string line; std::getline(script, line);) {
      const auto begun = std::chrono::steady_clock::now();
      failed += send(line + "\n");
      const auto took = std::chrono::steady_clock::now() - begun;
      if (took > slowest_) {
        slowest_ = took;
        slowestCommand_ = line;
      }
      EXPECT_EQ(platform::HttpTransport::shared().activeLoadCount(), 0u) << "still loading after: " << line;
    }
    return failed;
  }

  void TearDown() override {
    std::cout << "slowest command: " << slowestCommand_ << " ("
              << std::chrono::duration_cast<std::chrono::milliseconds>(slowest_).count() << " ms)\n";
    EmployeeJourneyFixture::TearDown();
  }

 private:
  std::chrono::steady_clock::duration slowest_{};
  std::string slowestCommand_;
};

TEST_F(Journey09, ServerStoppedThenFailingOnTheAppListIsToldAndTheSessionRecovers) {
  start();
  ASSERT_EQ(sendByCommand("09-server-away-1.txt"), 0) << out.str();
  const std::size_t listLoadsAtLogin = log.count("GET /brenvold/api/v1/apps");
  ASSERT_EQ(listLoadsAtLogin, 1u);

  server->stop();
  EXPECT_EQ(sendByCommand("09-server-away-2.txt"), 0) << out.str();
  EXPECT_EQ(log.count("GET /brenvold/api/v1/apps"), listLoadsAtLogin) << "nobody was there to hear it";

  ASSERT_TRUE(server->start().has_value()) << server->startError();
  EXPECT_EQ(sendByCommand("09-server-away-3.txt"), 0) << out.str();
  EXPECT_EQ(log.count("GET /brenvold/api/v1/apps"), listLoadsAtLogin + 1) << "the list reloads once the server is back";

  // The connection breaks off on the list the chain loads: told, and the session stays.
  const std::string listPath = "GET /brenvold/api/v1/apps";
  const auto clearListFault = [&] {
    server->clearFaults();
    server->addFault(*demo::FaultRule::parse(kNoSingleSignOnFault));
    keepDeviceUnenrolled();
  };
  server->addFault(*demo::FaultRule::parse("drop@" + listPath));
  EXPECT_EQ(sendByCommand("09-server-away-4.txt"), 0) << out.str();
  clearListFault();
  EXPECT_EQ(sendByCommand("09-server-away-5.txt"), 0) << out.str();
  EXPECT_EQ(log.count(listPath), listLoadsAtLogin + 3) << "a dropped and a good reload";
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), 1u) << "the session of the first login went on";
  EXPECT_EQ(server->sessionUsers(), std::vector<std::string>{kEmmaUuid});

  // An error status on the list: a refused list ends the session (the program logs out on the
  // server); once the fault is gone she logs in again.
  server->addFault(*demo::FaultRule::parse("status=500@" + listPath));
  EXPECT_EQ(sendByCommand("09-server-away-6.txt"), 0) << out.str();
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/logout"), 1u);
  EXPECT_TRUE(server->sessionUsers().empty());
  clearListFault();
  EXPECT_EQ(sendByCommand("09-server-away-7.txt"), 0) << out.str();
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), 2u);
  EXPECT_EQ(server->sessionUsers(), std::vector<std::string>{kEmmaUuid});
  quit();
}

}  // namespace
}  // namespace brenvold::testing
