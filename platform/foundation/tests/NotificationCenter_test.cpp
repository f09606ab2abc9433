// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SerialQueue.h"

namespace platform {
namespace {

using Token = NotificationCenter::ObserverToken;

class NotificationCenterTest : public ::testing::Test {
 protected:
  NotificationCenter center;
  std::vector<std::string> calls;

  NotificationCenter::Handler record(const std::string& label) {
    return [this, label](const Notification&) { calls.push_back(label); };
  }
};

TEST_F(NotificationCenterTest, DeliversByNameAndSenderFilterInRegistrationOrder) {
  int sender = 0;
  int otherSender = 0;
  Token any = center.addObserver("Loaded", nullptr, record("any sender"));
  Token only = center.addObserver("Loaded", &sender, record("that sender"));
  Token other = center.addObserver("Other", nullptr, record("other name"));
  Token all = center.addObserver("", nullptr, record("every name"));

  center.post("Loaded", &sender);
  EXPECT_EQ(calls, (std::vector<std::string>{"any sender", "that sender", "every name"}));

  calls.clear();
  center.post("Loaded", &otherSender);
  EXPECT_EQ(calls, (std::vector<std::string>{"any sender", "every name"}));

  calls.clear();
  center.post("Loaded");
  EXPECT_EQ(calls, (std::vector<std::string>{"any sender", "every name"}));
}

TEST_F(NotificationCenterTest, HandlerReceivesNameSenderAndUserInfo) {
  int sender = 0;
  Notification seen;
  Token token =
      center.addObserver("ReviewWorkflowStepLoadedNotification", nullptr, [&](const Notification& n) { seen = n; });
  center.post("ReviewWorkflowStepLoadedNotification", &sender, {{"nextStep", "approve"}});
  EXPECT_EQ(seen.name, "ReviewWorkflowStepLoadedNotification");
  EXPECT_EQ(seen.object, &sender);
  EXPECT_EQ(seen.userInfo, (nlohmann::json{{"nextStep", "approve"}}));

  center.post("ReviewWorkflowStepLoadedNotification");
  EXPECT_TRUE(seen.userInfo.is_null());
}

TEST_F(NotificationCenterTest, TokenRemovesOnDestructionResetAndExplicitRemoval) {
  {
    Token scoped = center.addObserver("N", nullptr, record("scoped"));
    EXPECT_TRUE(scoped.isActive());
  }
  Token reset = center.addObserver("N", nullptr, record("reset"));
  reset.reset();
  EXPECT_FALSE(reset.isActive());
  Token removed = center.addObserver("N", nullptr, record("removed"));
  center.removeObserver(removed);
  Token moved = center.addObserver("N", nullptr, record("moved"));
  Token target = std::move(moved);
  EXPECT_FALSE(moved.isActive());  // NOLINT(bugprone-use-after-move): a moved-from token is empty

  center.post("N");
  EXPECT_EQ(calls, std::vector<std::string>{"moved"});
  EXPECT_EQ(center.observerCount(), 1u);
}

TEST_F(NotificationCenterTest, RemovingItselfOrALaterObserverInsideAHandlerIsSafe) {
  Token self;
  Token later;
  self = center.addObserver("Done", nullptr, [&](const Notification&) {
    calls.emplace_back("self");
    self.reset();   // the handler's own closure stays alive until it returns
    later.reset();  // must not be called by this post any more
    calls.emplace_back("still running");
  });
  later = center.addObserver("Done", nullptr, record("later"));

  center.post("Done");
  center.post("Done");
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "still running"}));
  EXPECT_EQ(center.observerCount(), 0u);
}

TEST_F(NotificationCenterTest, ObserverAddedOrPostNestedInsideAHandler) {
  Token added;
  Token first = center.addObserver("A", nullptr, [&](const Notification&) {
    calls.emplace_back("first");
    if (!added.isActive()) added = center.addObserver("A", nullptr, record("added"));
    center.post("B");
  });
  Token b = center.addObserver("B", nullptr, record("b"));

  center.post("A");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "b"}));
  calls.clear();
  center.post("A");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "b", "added"}));
}

TEST_F(NotificationCenterTest, QueuedObserverRunsOnItsQueueUnlessRemovedFirst) {
  RunLoop loop{std::make_shared<ManualClock>()};
  Token queued = center.addObserver("N", nullptr, record("queued"), &loop);
  Token direct = center.addObserver("N", nullptr, record("direct"));

  center.post("N");
  EXPECT_EQ(calls, std::vector<std::string>{"direct"});
  loop.runUntilIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"direct", "queued"}));

  calls.clear();
  center.post("N");
  queued.reset();
  loop.runUntilIdle();
  EXPECT_EQ(calls, std::vector<std::string>{"direct"});
}

TEST_F(NotificationCenterTest, TokenMayOutliveItsCenter) {
  Token token;
  {
    NotificationCenter shortLived;
    token = shortLived.addObserver("N", nullptr, record("x"));
  }
  EXPECT_FALSE(token.isActive());
  token.reset();
}

TEST(NotificationCenterThreads, ConcurrentPostsAndRegistrationsAreSafe) {
  NotificationCenter center;
  std::atomic<int> delivered{0};
  Token steady = center.addObserver("N", nullptr, [&](const Notification&) { ++delivered; });

  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        Token transient = center.addObserver("N", nullptr, [](const Notification&) {});
        center.post("N");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(delivered.load(), 800);
  EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenterDefault, IsOneProcessWideCentre) {
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
  int calls = 0;
  Token token =
      NotificationCenter::defaultCenter().addObserver("BrenvoldLogout", nullptr, [&](const Notification&) { ++calls; });
  NotificationCenter::defaultCenter().post("BrenvoldLogout");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace platform
