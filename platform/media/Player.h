// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

/// What a player plays.
class PlayerItem {
 public:
  explicit PlayerItem(URL url) : url_(std::move(url)) {}
  const URL& url() const { return url_; }

 private:
  URL url_;
};

/// A video player without picture or sound: it keeps its state and records what it was asked to
/// do ("play", "pause", "seek 0.000"). Playing a recording of known length (Asset) reaches its end
/// when that much time has passed on the main run loop's clock; a test or the demo can also play
/// the end at once (`playToEnd`). Main thread.
class Player {
 public:
  /// Posted on the default notification centre when the current item has played to its end; the
  /// object is the item.
  static constexpr const char* itemDidPlayToEndTimeNotification = "PlayerItemDidPlayToEndTime";

  explicit Player(URL url) : item_(std::make_shared<PlayerItem>(std::move(url))) {}
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
  void play();
  void pause();
  void seekToTime(MediaTime time);
  /// 1 while playing, else 0.
  double rate() const { return rate_; }
  MediaTime currentTime() const { return currentTime_; }
  bool preventsDisplaySleepDuringVideoPlayback() const { return preventsDisplaySleep_; }
  void setPreventsDisplaySleepDuringVideoPlayback(bool prevents) { preventsDisplaySleep_ = prevents; }

  const std::vector<std::string>& events() const { return events_; }

  /// The playing item reaches its end (`end` is its length): the player stops there and posts
  /// the end notification.
  void playToEnd(MediaTime end);

 private:
  void scheduleEnd();
  void cancelEnd();

  std::shared_ptr<PlayerItem> item_;
  double rate_ = 0;
  MediaTime currentTime_ = MediaTime::zero();
  bool preventsDisplaySleep_ = true;
  std::vector<std::string> events_;
  std::uint64_t pendingEnd_ = 0;
};

}  // namespace platform::media
