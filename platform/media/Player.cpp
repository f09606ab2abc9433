// SPDX-License-Identifier: Apache-2.0
#include "platform/media/Player.h"

#include <cstdio>

#include "platform/foundation/NotificationCenter.h"

namespace platform::media {

void Player::play() {
  rate_ = 1;
  events_.push_back("play");
}

void Player::pause() {
  rate_ = 0;
  events_.push_back("pause");
}

void Player::seekToTime(MediaTime time) {
  currentTime_ = time;
  char text[48];
  std::snprintf(text, sizeof text, "seek %.3f", time.seconds());
  events_.push_back(text);
}

void Player::playToEnd(MediaTime end) {
  currentTime_ = end;
  rate_ = 0;
  NotificationCenter::defaultCenter().post(itemDidPlayToEndTimeNotification, item_.get());
}

}  // namespace platform::media
