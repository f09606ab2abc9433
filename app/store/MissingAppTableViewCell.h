// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "app/components/AsyncImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace brenvold {

/// A row of the missing apps list: the app's icon and name.
class MissingAppTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "MissingAppTableViewCell";

  MissingAppTableViewCell(Style style = Style::default_, std::string reuseIdentifier = kReuseIdentifier);

  std::shared_ptr<AsyncImageView> appIconView = std::make_shared<AsyncImageView>();
  std::shared_ptr<platform::ui::Label> appNameLabel = std::make_shared<platform::ui::Label>();
};

}  // namespace brenvold
