// SPDX-License-Identifier: Apache-2.0
#include "platform/media/Player.h"

#include <cstdio>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/Asset.h"

namespace platform::media {

// Simulates playback with one delayed task on the main run loop, whose id is kept in pendingEnd_
// (0 for none). The task captures this player's address, so it is cancelled on destruction as well
// as on pause.
Player::~Player() { cancelEnd(); }

void Player::play() {
  rate_ = 1;
  events_.emplace_back("play");
  scheduleEnd();
}

void Player::scheduleEnd() {
  cancelEnd();
  const MediaTime length = Asset(item_->url()).duration();
  const double left = length.seconds() - currentTime_.seconds();
  // At 2 s into a 5 s recording the task is due in 3 s; with no length or nothing left, none is
  // posted.
  if (length.value > 0 && left > 0) {
    pendingEnd_ = RunLoop::main().postAfter(Seconds(left), [this, length] {
      // The task is already running, so its id is dropped before playToEnd could cancel it.
      pendingEnd_ = 0;
      playToEnd(length);
    });
  }
}

void Player::pause() {
  rate_ = 0;
  events_.emplace_back("pause");
  cancelEnd();
}

void Player::cancelEnd() {
  if (pendingEnd_ != 0) RunLoop::main().cancel(pendingEnd_);
  pendingEnd_ = 0;
}

void Player::seekToTime(MediaTime time) {
  currentTime_ = time;
  if (rate_ != 0) scheduleEnd();
  char text[48];
  std::snprintf(text, sizeof text, "seek %.3f", time.seconds());
  events_.emplace_back(text);
}

void Player::playToEnd(MediaTime end) {
  cancelEnd();
  currentTime_ = end;
  rate_ = 0;
  NotificationCenter::defaultCenter().post(itemDidPlayToEndTimeNotification, item_.get());
}

}  // namespace platform::media
