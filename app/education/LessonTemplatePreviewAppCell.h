// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/components/AsyncImageView.h"
#include "platform/ui/CollectionViewCell.h"

namespace brenvold {

/// One app icon in the icon strip of a lesson-template tile, loaded through the shared image view.
class LessonTemplatePreviewAppCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* typeName = "LessonTemplatePreviewAppCell";

  LessonTemplatePreviewAppCell();
  /// The icon at `url`; without one, the no-icon placeholder.
  void loadIcon(const std::optional<std::string>& url);
  /// The URL (or placeholder name) of the icon shown or awaited.
  const std::optional<std::string>& iconIdentifier() const { return appIconView->iconIdentifier; }

  std::shared_ptr<AsyncImageView> appIconView;
};

}  // namespace brenvold
