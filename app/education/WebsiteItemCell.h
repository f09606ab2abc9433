// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/components/AsyncImageView.h"
#include "app/components/CollectionViewCells.h"
#include "platform/ui/Label.h"

namespace brenvold {

class AppVersionModel;

/// A row of the lesson editor's web links: the link's address with its name beneath.
class WebsiteItemCell : public CollectionViewModelCell<WebsiteItemCell, std::shared_ptr<AppVersionModel>> {
 public:
  static constexpr const char* typeName = "WebsiteItemCell";

  WebsiteItemCell();
  void configure() override;

  std::shared_ptr<AsyncImageView> imageView;
  std::shared_ptr<platform::ui::Label> label;
  std::shared_ptr<platform::ui::Label> subtitle;
};

}  // namespace brenvold
