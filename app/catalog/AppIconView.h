// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/support/LoadNotificationTarget.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace brenvold {

/// An app icon with its caption: a remote icon (rounded, on a shadow) or a picture of the
/// application's resources (plain). Main thread only.
class AppIconView : public platform::ui::View, public LoadNotificationTarget {
 public:
  explicit AppIconView(platform::ui::Rect frame = {});

  /// `urlOrName` starting with "http" is an icon URL, anything else a resource picture's name.
  void loadIconForUrl(const std::string& urlOrName, const std::optional<std::string>& name);
  void layoutSubviews() override;
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override;

  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::ui::Button>& iconButton() const { return iconButton_; }
  const std::shared_ptr<platform::ui::View>& maskView() const { return maskView_; }
  const std::shared_ptr<platform::ui::View>& imgView() const { return imgView_; }
  const std::shared_ptr<platform::ui::Label>& label() const { return label_; }
  const std::optional<std::string>& appUrl() const { return appUrl_; }

 private:
  /// Adds the parts to this view (not possible while it is being made).
  void attachParts();

  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::shared_ptr<platform::ui::Button> iconButton_;
  std::shared_ptr<platform::ui::View> maskView_;
  std::shared_ptr<platform::ui::View> imgView_;
  std::shared_ptr<platform::ui::Label> label_;
  std::optional<std::string> appUrl_;
};

}  // namespace brenvold
