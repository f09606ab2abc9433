// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/support/LoadNotificationTarget.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

namespace brenvold {

/// An app icon in the preview strip of a lesson template's tile. It asks the image loader for its
/// icon and takes only the picture of the URL it waits for (a reused cell ignores a late answer
/// for its former icon).
class LessonTemplatePreviewAppCell : public platform::ui::CollectionViewCell, public LoadNotificationTarget {
 public:
  static constexpr const char* kReuseIdentifier = "LessonTemplatePreviewAppCell";

  LessonTemplatePreviewAppCell();

  std::shared_ptr<platform::ui::ImageView> appIconView = std::make_shared<platform::ui::ImageView>();
  std::shared_ptr<platform::ui::ActivityIndicatorView> iconRefresherView =
      std::make_shared<platform::ui::ActivityIndicatorView>();
  /// The URL of the icon the cell waits for.
  std::optional<std::string> iconIdentifier;

  const platform::ui::ImagePtr& icon() const { return icon_; }
  /// Shows the picture; a present one stops the refresher.
  void setIcon(platform::ui::ImagePtr icon);
  void loadIcon(const std::string& url);
  /// Takes the picture only when `url` is the one the cell waits for.
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override;

 private:
  platform::ui::ImagePtr icon_;
};

}  // namespace brenvold
