// SPDX-License-Identifier: Apache-2.0
#include "platform/media/Player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/Asset.h"
#include "platform/media/PlayerLayer.h"

namespace platform::media {
namespace {

using ::testing::ElementsAre;

// Checks the player's state, its log of events and the moment of its end notification. Both tests
// first install a main run loop with a manual clock, so no real waiting is involved. The first
// ends playback by calling playToEnd, while the second registers a length and advances the clock
// until the scheduled end is reached.
TEST(PlayerTest, RecordsPlayPauseAndSeeksAndPostsTheEndOfItsItem) {
  RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
  auto player = std::make_shared<Player>(*URL::fromString("file:///tmp/capture.mp4"));
  player->setPreventsDisplaySleepDuringVideoPlayback(false);
  PlayerLayer layer(player);
  layer.setVideoGravity(VideoGravity::resizeAspectFill);
  EXPECT_EQ(layer.player(), player);

  // What a preview does at the end: rewind and pause, on the main queue.
  int ends = 0;
  // Given the main run loop, the centre queues this handler instead of calling it inside the post.
  // The position left by playToEnd can therefore be checked before the handler rewinds it.
  auto token = NotificationCenter::defaultCenter().addObserver(
      Player::itemDidPlayToEndTimeNotification, player->currentItem().get(),
      [&](const Notification&) {
        ++ends;
        player->seekToTime(MediaTime::zero());
        player->pause();
      },
      &RunLoop::main());

  player->play();
  EXPECT_EQ(player->rate(), 1);
  player->playToEnd({300, 600});
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(player->currentTime(), (MediaTime{300, 600}));
  EXPECT_EQ(ends, 0);
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(player->currentTime(), MediaTime::zero());
  // playToEnd logs nothing itself; the seek and the pause come from the handler.
  EXPECT_THAT(player->events(), ElementsAre("play", "seek 0.000", "pause"));
  EXPECT_FALSE(player->preventsDisplaySleepDuringVideoPlayback());
}

TEST(PlayerTest, ARecordingOfKnownLengthEndsWhenThatMuchTimeHasPassed) {
  auto clock = std::make_shared<ManualClock>();
  RunLoop::resetMainForTesting(clock);
  const auto url = *URL::fromString("file:///tmp/five-seconds.mp4");
  // play() schedules an end only for a length above zero: 5000 / 1000 = 5 s.
  Asset::registerDuration(url, {5000, 1000});
  Player player(url);
  int ends = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(
      Player::itemDidPlayToEndTimeNotification, player.currentItem().get(), [&](const Notification&) { ++ends; });
  player.play();
  RunLoop::main().advance(Seconds(2));
  player.pause();  // a pause holds the end back
  RunLoop::main().advance(Seconds(10));
  EXPECT_EQ(ends, 0);
  // Playing does not move the stored position, so the 2 s already played are set by hand. The next
  // play() then schedules the end 3 s ahead.
  player.seekToTime({2000, 1000});
  player.play();
  // 2.9 s falls short of the 3 s left; another 0.2 s makes 3.1 and passes the end.
  RunLoop::main().advance(Seconds(2.9));
  EXPECT_EQ(ends, 0);
  RunLoop::main().advance(Seconds(0.2));
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(player.rate(), 0);
  EXPECT_EQ(player.currentTime(), (MediaTime{5000, 1000}));
  Asset::resetForTesting();
}

}  // namespace
}  // namespace platform::media
