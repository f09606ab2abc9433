// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/testing/FakeUrlSession.h"
#include "platform/testing/NetworkTestSupport.h"

namespace platform::testing {
namespace {

// Checks how the fake session records its tasks and how a completion given by hand, an answer set
// beforehand or a cancel reaches a task's callback, then how the waiters themselves fail. The
// session tests follow one path: make a task with a waiter's callback, resume it, bring about its
// end and read the result tuple of data, response and error.
TEST(FakeUrlSessionTest, RecordsTasksAndCompletesWithExactTransportStates) {
  RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
  FakeUrlSession session({}, &RunLoop::main());
  // The empty deleter leaves the session to the stack, so no copy of this pointer may be used
  // after the test.
  std::shared_ptr<URLSession> asSession(&session, [](URLSession*) {});  // kit code holds a shared_ptr

  URLRequest post(urlOf("https://server.example/brenvold/api/v1/devices"));
  post.setHttpMethod("POST");
  SessionWaiter uploaded(Seconds(1), &RunLoop::main());
  asSession->uploadTask(post, dataFromString("{}"), uploaded.callback())->resume();
  SessionWaiter got(Seconds(1), &RunLoop::main());
  asSession->dataTask(urlOf("https://server.example/x"), got.callback())->resume();
  SessionWaiter failed(Seconds(1), &RunLoop::main());
  asSession->dataTask(urlOf("https://server.example/y"), failed.callback())->resume();

  auto calls = session.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, FakeUrlSession::Kind::upload);
  EXPECT_EQ(calls[0].request.httpMethod(), "POST");
  EXPECT_EQ(calls[0].uploadBody, dataFromString("{}"));
  EXPECT_EQ(calls[1].kind, FakeUrlSession::Kind::data);
  EXPECT_EQ(calls[1].request.timeoutInterval(), URLRequest::kDefaultTimeout);
  EXPECT_EQ(session.resumedCount(), 3u);
  // Resuming alone completes nothing while no automatic answer is set.
  EXPECT_FALSE(uploaded.called());

  // The index is the task's place in calls(): 0 for the upload, 1 and 2 for the data tasks.
  EXPECT_TRUE(session.complete(0, FakeAnswer::http(200)));                  // present, empty body
  EXPECT_TRUE(session.complete(1, {std::nullopt, 200, {}, std::nullopt}));  // a response without data
  EXPECT_TRUE(session.complete(2, FakeAnswer::failure(NetworkError(NetworkError::Kind::timedOut))));
  // A task completes once; a second answer is refused.
  EXPECT_FALSE(session.complete(2, FakeAnswer::http(200)));

  auto first = uploaded.wait();
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<0>(*first), Data());
  EXPECT_EQ(std::get<1>(*first)->url(), post.url());
  auto second = got.wait();
  ASSERT_TRUE(second);
  // No data at all, unlike the empty but present Data of the first task.
  EXPECT_FALSE(std::get<0>(*second));
  EXPECT_EQ(std::get<1>(*second)->statusCode(), 200);
  auto third = failed.wait();
  ASSERT_TRUE(third);
  // A transport failure brings an error and no response, whereas the 404 in the next test is a
  // response.
  EXPECT_FALSE(std::get<1>(*third));
  EXPECT_EQ(kindOf(std::get<2>(*third)), NetworkError::Kind::timedOut);
}

TEST(FakeUrlSessionTest, AutoAnswerAndCancel) {
  FakeUrlSession session;  // its own queue
  session.setAutoAnswer(FakeAnswer::http(404, "nope"));
  SessionWaiter answered;
  session.dataTask(urlOf("https://server.example/x"), answered.callback())->resume();
  auto result = answered.wait();
  ASSERT_TRUE(result);
  EXPECT_EQ(std::get<1>(*result)->statusCode(), 404);
  EXPECT_EQ(std::get<0>(*result), dataFromString("nope"));

  // Without this the second task could be answered before the cancel reaches it.
  session.setAutoAnswer(std::nullopt);
  SessionWaiter cancelled;
  auto task = session.dataTask(urlOf("https://server.example/x"), cancelled.callback());
  task->resume();
  task->cancel();
  result = cancelled.wait();
  ASSERT_TRUE(result);
  EXPECT_EQ(kindOf(std::get<2>(*result)), NetworkError::Kind::cancelled);
}

TEST(CompletionWaiterTest, FailsOnASecondCallAndOnTimeout) {
  CompletionWaiter<int> twice(Seconds(1));
  auto callback = twice.callback();
  callback(1);
  // The macro catches the failure that the second call reports, so the test passes only if there
  // is one with this text.
  EXPECT_NONFATAL_FAILURE(callback(2), "completion called 2 times");
  // The first call's value stays; the second does not replace it.
  EXPECT_EQ(std::get<0>(*twice.wait()), 1);

  RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
  CompletionWaiter<> never(Seconds(0.05), &RunLoop::main());
  // Nothing takes this waiter's callback, so the wait can only run out. The inner expectation
  // holds, which leaves the waiter's own failure as the one caught.
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(never.wait()), "completion not called within");
}

}  // namespace
}  // namespace platform::testing
