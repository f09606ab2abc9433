// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/media/PlayerLayer.h"
#include "platform/ui/View.h"

namespace brenvold {

/// Hosts a video player's picture: its player layer follows the view's bounds.
class VideoContainerView : public platform::ui::View {
 public:
  std::string kind() const override { return "VideoContainerView"; }
  /// The file that plays and whether it is playing.
  std::string screenText() const override;

  const std::shared_ptr<platform::media::PlayerLayer>& playerLayer() const { return playerLayer_; }
  void setPlayerLayer(std::shared_ptr<platform::media::PlayerLayer> layer) { playerLayer_ = std::move(layer); }

  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::media::PlayerLayer> playerLayer_;
};

}  // namespace brenvold
