// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/components/AsyncImageView.h"
#include "app/components/CollectionViewCells.h"
#include "kit/catalog/IosSystemAppItem.h"
#include "platform/ui/Label.h"

namespace brenvold {

/// A row of the lesson editor's system apps: the app's icon and its name in the device's language.
class SystemAppItemCell
    : public CollectionViewModelCell<SystemAppItemCell, std::shared_ptr<brenvoldkit::IosSystemAppItem>> {
 public:
  static constexpr const char* typeName = "SystemAppItemCell";

  SystemAppItemCell();
  void configure() override;

  std::shared_ptr<AsyncImageView> imageView;
  std::shared_ptr<platform::ui::Label> label;
};

}  // namespace brenvold
