// SPDX-License-Identifier: Apache-2.0
#include "app/store/MissingAppTableViewCell.h"

namespace brenvold {

// Places icon and name at fixed frames: the icon ends at x 48, the name starts at 60, and both
// centre on y 22.
MissingAppTableViewCell::MissingAppTableViewCell(Style style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  appIconView->setFrame({16, 6, 32, 32});
  appNameLabel->setFrame({60, 0, 240, 44});
  contentView()->addSubview(appIconView);
  contentView()->addSubview(appNameLabel);
}

}  // namespace brenvold
