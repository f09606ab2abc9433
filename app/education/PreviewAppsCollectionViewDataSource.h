// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/education/LessonTemplate.h"
#include "platform/ui/CollectionView.h"

namespace brenvold {

class AppVersionModel;

/// The icon strip of a lesson-template tile: at most six icons.
class PreviewAppsCollectionViewDataSource : public platform::ui::CollectionViewDataSource {
 public:
  static constexpr int kMaximumIcons = 6;

  /// The icons of the catalogue entries the template lists: its apps first, then its web links,
  /// each in catalogue order. Entries the catalogue does not hold give none; an entry without
  /// icon gives an absent URL (the placeholder).
  static std::vector<std::optional<std::string>> catalogueIconUrls(
      const brenvoldkit::LessonTemplate& lessonTemplate, std::span<const std::shared_ptr<AppVersionModel>> catalogue);

  std::optional<brenvoldkit::LessonTemplate> lessonTemplate;
  std::vector<std::optional<std::string>> iconUrls;

  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAt(platform::ui::CollectionView& collectionView,
                                                                  platform::ui::IndexPath indexPath) override;
};

}  // namespace brenvold
