// SPDX-License-Identifier: Apache-2.0
#include "app/education/PreviewAppsCollectionViewDataSource.h"

#include <algorithm>

#include "app/education/LessonTemplatePreviewAppCell.h"
#include "app/session/AppVersionModel.h"

namespace brenvold {

std::vector<std::optional<std::string>> PreviewAppsCollectionViewDataSource::catalogueIconUrls(
    const brenvoldkit::LessonTemplate& lessonTemplate, const std::vector<std::shared_ptr<AppVersionModel>>& catalogue) {
  std::vector<std::optional<std::string>> urls;
  for (const auto* listed : {&lessonTemplate.appUuids(), &lessonTemplate.webLinkUuids()}) {
    for (const auto& entry : catalogue) {
      if (entry && entry->appUuid() && std::find(listed->begin(), listed->end(), *entry->appUuid()) != listed->end()) {
        urls.push_back(entry->iconUrl());
      }
    }
  }
  return urls;
}

int PreviewAppsCollectionViewDataSource::numberOfItemsInSection(platform::ui::CollectionView&, int) {
  return std::min(static_cast<int>(iconUrls.size()), kMaximumIcons);
}

std::shared_ptr<platform::ui::CollectionViewCell> PreviewAppsCollectionViewDataSource::cellForItemAt(
    platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<LessonTemplatePreviewAppCell>(
      collectionView.dequeueReusableCell(LessonTemplatePreviewAppCell::typeName, indexPath));
  if (!cell) cell = std::make_shared<LessonTemplatePreviewAppCell>();
  const auto item = static_cast<std::size_t>(indexPath.item);
  cell->loadIcon(item < iconUrls.size() ? iconUrls[item] : std::nullopt);
  return cell;
}

}  // namespace brenvold
