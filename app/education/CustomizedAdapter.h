// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/components/CollectionViewAdapter.h"

namespace brenvold {

/// The lesson editor's adapter: a 45-point header with the name of every named section, and no
/// top inset above a section without name.
class CustomizedAdapter : public CollectionViewAdapter {
 public:
  static constexpr double kHeaderHeight = 45;

  using CollectionViewAdapter::CollectionViewAdapter;

  /// Registers the section header, then attaches as the base adapter does.
  void attach(const std::shared_ptr<platform::ui::CollectionView>& collectionView) override;

  std::optional<platform::ui::Size> referenceSizeForHeaderInSection(platform::ui::CollectionView& collectionView,
                                                                    platform::ui::CollectionViewLayout& layout,
                                                                    int section) override;
  std::optional<platform::ui::EdgeInsets> insetForSectionAt(platform::ui::CollectionView& collectionView,
                                                            platform::ui::CollectionViewLayout& layout,
                                                            int section) override;
  std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElementOfKind(
      platform::ui::CollectionView& collectionView, const std::string& kind,
      platform::ui::IndexPath indexPath) override;
};

}  // namespace brenvold
