// SPDX-License-Identifier: Apache-2.0
#include "app/camera/VideoPreviewViewController.h"

#include "app/support/StringHelpers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/PlayerLayer.h"

namespace brenvold {

// Puts the play button on the video, creates the player once the view has loaded, and lets each
// tap play the file until an end notification rewinds it and brings the button back.
void VideoPreviewViewController::addContent(platform::ui::View& view) {
  videoContainerView_->setAccessibilityIdentifier("video");
  playButton_->setTitle(localizedStringForKey("Play"));
  playButton_->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { playButtonTapped(); });
  // Over the video's picture.
  videoContainerView_->addSubview(playButton_);
  view.addSubview(videoContainerView_);
}

void VideoPreviewViewController::viewDidLoad() {
  PreviewBaseViewController::viewDidLoad();
  setUpPlayer();
}

void VideoPreviewViewController::setUpPlayer() {
  // The file URL must be set before the view loads, or setUpPlayer called again afterwards; until
  // then there is no player and taps on the button do nothing.
  if (!fileURL() || !isViewLoaded()) return;
  player_ = std::make_shared<platform::media::Player>(*fileURL());
  player_->setPreventsDisplaySleepDuringVideoPlayback(false);
  auto layer = std::make_shared<platform::media::PlayerLayer>(player_);
  layer->setVideoGravity(platform::media::VideoGravity::resizeAspectFill);
  layer->setFrame(videoContainerView_->bounds());
  videoContainerView_->setPlayerLayer(std::move(layer));
}

void VideoPreviewViewController::playButtonTapped() {
  if (!player_) return;
  player_->play();
  playButton_->setHidden(true);
  // Weak, so that the stored callback does not keep the preview alive after it is dismissed.
  std::weak_ptr<VideoPreviewViewController> weak =
      std::static_pointer_cast<VideoPreviewViewController>(shared_from_this());
  // Tied to this player's current item, so the end of another player's item does not bring the
  // button back.
  endObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::media::Player::itemDidPlayToEndTimeNotification, player_->currentItem().get(),
      [weak](const platform::Notification&) {
        auto self = weak.lock();
        if (!self) return;
        // Back at zero, the next tap plays from the start.
        self->player_->seekToTime(platform::media::MediaTime::zero());
        self->player_->pause();
        self->playButton_->setHidden(false);
      },
      &platform::RunLoop::main());
}

}  // namespace brenvold
