// SPDX-License-Identifier: Apache-2.0
#include "app/education/PreviewAppsCollectionViewDataSource.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "app/education/LessonTemplatePreviewAppCell.h"
#include "app/session/AppVersionModel.h"

namespace brenvold {

// Picks icon URLs for a template out of the catalogue and serves a list of URLs as collection view
// cells. The picking only returns its result: the count and the cells read the iconUrls field,
// which has to be filled separately.
std::vector<std::optional<std::string>> PreviewAppsCollectionViewDataSource::catalogueIconUrls(
    const brenvoldkit::LessonTemplate& lessonTemplate, std::span<const std::shared_ptr<AppVersionModel>> catalogue) {
  std::vector<std::optional<std::string>> urls;
  for (const auto* listed : {&lessonTemplate.appUuids(), &lessonTemplate.webLinkUuids()}) {
    // The set borrows the template's strings and drops repeated uuids, but two catalogue entries
    // with one uuid still give two icons.
    const std::unordered_set<std::string_view> uuids(listed->begin(), listed->end());
    for (const auto& entry : catalogue) {
      if (entry && entry->storedAppUuid() && uuids.contains(*entry->storedAppUuid())) urls.push_back(entry->iconUrl());
    }
  }
  return urls;
}

int PreviewAppsCollectionViewDataSource::numberOfItemsInSection(platform::ui::CollectionView&, int) {
  // With 8 URLs this gives 6 items, with 4 it gives 4.
  return std::min(static_cast<int>(iconUrls.size()), kMaximumIcons);
}

std::shared_ptr<platform::ui::CollectionViewCell> PreviewAppsCollectionViewDataSource::cellForItemAt(
    platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<LessonTemplatePreviewAppCell>(
      collectionView.dequeueReusableCell(LessonTemplatePreviewAppCell::typeName, indexPath));
  if (!cell) cell = std::make_shared<LessonTemplatePreviewAppCell>();
  const auto item = static_cast<std::size_t>(indexPath.item);
  // An index past the list gets the same absent URL as an entry without icon.
  cell->loadIcon(item < iconUrls.size() ? iconUrls[item] : std::nullopt);
  return cell;
}

}  // namespace brenvold
