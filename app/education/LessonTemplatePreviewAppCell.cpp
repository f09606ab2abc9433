// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplatePreviewAppCell.h"

#include "app/education/EditorCellViews.h"

namespace brenvold {

// Shows one icon that fills a 30 by 30 cell, cut to a circle because the corner radius of 15 is
// half the side.
LessonTemplatePreviewAppCell::LessonTemplatePreviewAppCell() : CollectionViewCell(platform::ui::Rect(0, 0, 30, 30)) {
  appIconView = addCellSubview<AsyncImageView>(*this, platform::ui::Rect(0, 0, 30, 30), "previewIcon");
  contentView()->layer().cornerRadius = 15;
  // The radius alone leaves the icon, a subview, square; clipping cuts it to the rounded outline.
  contentView()->setClipsToBounds(true);
}

void LessonTemplatePreviewAppCell::loadIcon(const std::optional<std::string>& url) {
  appIconView->loadImage(url, kNoIconImageName);
}

}  // namespace brenvold
