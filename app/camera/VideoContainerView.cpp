// SPDX-License-Identifier: Apache-2.0
#include "app/camera/VideoContainerView.h"

#include "platform/ui/ScreenText.h"

namespace brenvold {

// Describes the hosted player as its quoted file name plus playing or paused, judged by a non-zero
// rate, and fits its layer to the bounds on layout.
std::string VideoContainerView::screenText() const {
  if (!playerLayer_ || !playerLayer_->player()) return "";
  const auto& player = *playerLayer_->player();
  return platform::ui::ScreenText::quote(player.currentItem()->url().lastPathComponent()) +
         (player.rate() != 0 ? " playing" : " paused");
}

void VideoContainerView::layoutSubviews() {
  if (playerLayer_) playerLayer_->setFrame(bounds());
}

}  // namespace brenvold
