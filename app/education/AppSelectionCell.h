// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/components/AsyncImageView.h"
#include "app/components/CollectionViewCells.h"
#include "app/components/SectionCellHooks.h"
#include "app/education/SelectableAppInfo.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace brenvold {

/// A row of the app picker: icon, name, what kind of app it is (or its licence count, or its
/// link) and a check box that shows whether the lesson includes it.
class AppSelectionCell : public CollectionViewModelCell<AppSelectionCell, SelectableAppInfo>, public AppInclusionCell {
 public:
  static constexpr const char* typeName = "AppSelectionCell";

  AppSelectionCell();
  void awakeFromNib();
  void configure() override;

  bool included() const { return included_; }
  /// Updates the check box.
  void setIncluded(bool included) override;
  std::optional<std::string> includedAppUuid() const override;

  std::shared_ptr<AsyncImageView> imageView;
  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<platform::ui::Label> subtitleLabel;
  std::shared_ptr<platform::ui::ImageView> selectionImage;

 private:
  bool included_ = false;
};

}  // namespace brenvold
