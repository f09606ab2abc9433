// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/camera/PreviewBaseViewController.h"
#include "app/camera/VideoContainerView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/Player.h"
#include "platform/ui/Button.h"

namespace brenvold {

/// The full-screen preview of a video the camera recorded: the video under a play button; played
/// to its end, it rewinds and the play button shows again.
class VideoPreviewViewController : public PreviewBaseViewController {
 public:
  static constexpr const char* kSceneIdentifier = "VideoPreviewViewController";

  using PreviewBaseViewController::PreviewBaseViewController;

  const std::shared_ptr<VideoContainerView>& videoContainerView() const { return videoContainerView_; }
  const std::shared_ptr<platform::ui::Button>& playButton() const { return playButton_; }
  const std::shared_ptr<platform::media::Player>& player() const { return player_; }

  void viewDidLoad() override;
  void playButtonTapped();
  void setUpPlayer();

 protected:
  std::string kind() const override { return "Video"; }
  void addContent(platform::ui::View& view) override;

 private:
  std::shared_ptr<VideoContainerView> videoContainerView_ = std::make_shared<VideoContainerView>();
  std::shared_ptr<platform::ui::Button> playButton_ =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  std::shared_ptr<platform::media::Player> player_;
  platform::NotificationCenter::ObserverToken endObserver_;
};

}  // namespace brenvold
