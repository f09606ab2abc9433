// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/components/AsyncImageView.h"
#include "app/components/CollectionViewCells.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace brenvold {

class AppVersionModel;

/// A row of the lesson editor's apps: the app's icon and name.
class AppItemCell : public CollectionViewModelCell<AppItemCell, std::shared_ptr<AppVersionModel>> {
 public:
  static constexpr const char* typeName = "AppItemCell";

  AppItemCell();
  void configure() override;

  std::shared_ptr<AsyncImageView> imageView;
  std::shared_ptr<platform::ui::Label> label;
  std::shared_ptr<platform::ui::ImageView> deleteIcon;
};

}  // namespace brenvold
