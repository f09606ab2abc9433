// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/media/Player.h"
#include "platform/ui/Geometry.h"

namespace platform::media {

enum class VideoGravity { resizeAspect, resizeAspectFill, resize };

/// Where a player's picture would show: its frame and how the video fills it.
class PlayerLayer {
 public:
  explicit PlayerLayer(std::shared_ptr<Player> player) : player_(std::move(player)) {}

  const std::shared_ptr<Player>& player() const { return player_; }
  VideoGravity videoGravity() const { return gravity_; }
  void setVideoGravity(VideoGravity gravity) { gravity_ = gravity; }
  ui::Rect frame() const { return frame_; }
  void setFrame(ui::Rect frame) { frame_ = frame; }

 private:
  std::shared_ptr<Player> player_;
  VideoGravity gravity_ = VideoGravity::resizeAspect;
  ui::Rect frame_;
};

}  // namespace platform::media
