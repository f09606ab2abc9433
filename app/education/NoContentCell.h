// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "app/components/CollectionViewCells.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace brenvold {

/// An empty list's text and picture.
class NoContentCell : public CollectionViewModelCell<NoContentCell, std::pair<std::string, platform::ui::ImagePtr>> {
 public:
  static constexpr const char* typeName = "NoContentCell";

  NoContentCell();
  // Takes the text from the pair's first part and the picture from its second.
  void configure() override;

  // Created in the constructor; configure uses both views without a null check, so neither pointer
  // may be reset.
  std::shared_ptr<platform::ui::ImageView> imageView;
  std::shared_ptr<platform::ui::Label> textLabel;
};

}  // namespace brenvold
