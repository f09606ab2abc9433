// SPDX-License-Identifier: Apache-2.0
#include "platform/media/CaptureAuthorization.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/RunLoop.h"

namespace platform::media {
namespace {

using ::testing::ElementsAre;

// Checks how requests for video and audio access are answered. A decided status replies without
// asking, while an undecided one raises a prompt that waits for answer() or is settled by an
// automatic answer. The callback arrives through the main run loop, so the tests run that loop
// before they expect a result. The object under test is shared, so the fixture resets it before
// and after each test.
class CaptureAuthorizationTest : public ::testing::Test {
 protected:
  CaptureAuthorizationTest() {
    RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
    auth.resetForTesting();
  }
  ~CaptureAuthorizationTest() override { auth.resetForTesting(); }

  CaptureAuthorization& auth = CaptureAuthorization::shared();
};

TEST_F(CaptureAuthorizationTest, ADecidedStatusAnswersWithoutAPromptOnTheMainLoop) {
  const std::pair<AuthorizationStatus, bool> cases[] = {{AuthorizationStatus::authorized, true},
                                                        {AuthorizationStatus::denied, false},
                                                        {AuthorizationStatus::restricted, false}};
  for (auto [status, expected] : cases) {
    auth.setAuthorizationStatus(CaptureMediaType::video, status);
    // Empty means no reply yet, which a plain bool could not tell from a refusal.
    std::optional<bool> granted;
    auth.requestAccess(CaptureMediaType::video, [&](bool g) { granted = g; });
    EXPECT_FALSE(granted) << "the answer comes later, on the main loop";
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(granted, expected) << static_cast<int>(status);
  }
  EXPECT_EQ(auth.promptCount(CaptureMediaType::video), 0);
}

TEST_F(CaptureAuthorizationTest, OnePromptPerMediaTypeUntilTheUserAnswers) {
  EXPECT_EQ(auth.authorizationStatus(CaptureMediaType::video), AuthorizationStatus::notDetermined);
  std::vector<std::string> answers;
  auth.requestAccess(CaptureMediaType::video, [&](bool g) { answers.emplace_back(g ? "video yes" : "video no"); });
  auth.requestAccess(CaptureMediaType::audio, [&](bool g) { answers.emplace_back(g ? "audio yes" : "audio no"); });
  // This request joins the video prompt that is already open: the prompt count stays at 1, and one
  // answer later serves both callbacks.
  auth.requestAccess(CaptureMediaType::video, [&](bool g) { answers.emplace_back(g ? "video2 yes" : "video2 no"); });
  EXPECT_THAT(auth.pendingPrompts(), ElementsAre(CaptureMediaType::video, CaptureMediaType::audio));
  EXPECT_EQ(auth.promptCount(CaptureMediaType::video), 1);
  // Running the loop delivers nothing here, which shows that the callbacks wait for the user and
  // are not merely queued.
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(answers.empty());

  // Audio was requested second but is answered first. The callbacks follow the order of the
  // answers, and the two for video follow the order of their requests.
  EXPECT_TRUE(auth.answer(CaptureMediaType::audio, false));
  EXPECT_TRUE(auth.answer(CaptureMediaType::video, true));
  EXPECT_FALSE(auth.answer(CaptureMediaType::video, false)) << "no prompt is showing any more";
  RunLoop::main().runUntilIdle();
  EXPECT_THAT(answers, ElementsAre("audio no", "video yes", "video2 yes"));
  // The late refusal above was turned down, so it has not changed the stored status.
  EXPECT_EQ(auth.authorizationStatus(CaptureMediaType::video), AuthorizationStatus::authorized);
  EXPECT_EQ(auth.authorizationStatus(CaptureMediaType::audio), AuthorizationStatus::denied);
}

TEST_F(CaptureAuthorizationTest, AnAnswerFromAnotherThreadCompletesOnTheMainThread) {
  std::optional<std::thread::id> ranOn;
  auth.requestAccess(CaptureMediaType::audio, [&](bool) { ranOn = std::this_thread::get_id(); });
  std::thread user([&] { auth.answer(CaptureMediaType::audio, true); });
  // The answer has been given in full once the thread is joined; what remains is the callback,
  // which needs this thread to run the loop.
  user.join();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return ranOn.has_value(); }, Seconds(5)));
  EXPECT_EQ(*ranOn, std::this_thread::get_id());
}

TEST_F(CaptureAuthorizationTest, AnAutomaticAnswerSettlesEachPromptAtOnce) {
  auth.setAutomaticAnswer(false);
  std::optional<bool> granted;
  auth.requestAccess(CaptureMediaType::video, [&](bool g) { granted = g; });
  // The prompt and the status are settled inside requestAccess; only the callback still needs the
  // loop. The prompt is counted all the same, as the last check shows.
  EXPECT_TRUE(auth.pendingPrompts().empty());
  EXPECT_EQ(auth.authorizationStatus(CaptureMediaType::video), AuthorizationStatus::denied);
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(granted, false);
  EXPECT_EQ(auth.promptCount(CaptureMediaType::video), 1);
}

}  // namespace
}  // namespace platform::media
