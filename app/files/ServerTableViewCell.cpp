// SPDX-License-Identifier: Apache-2.0
#include "app/files/ServerTableViewCell.h"

namespace brenvold {

using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;

// Builds a table row with an icon for the outcome of a check. The constructor ties the icon to a
// width and a trailing constraint, then enters the state without an outcome; later outcomes go
// through the same setter, which keeps stored value, visibility and width in step. The constraints
// must exist before the setter runs, because it writes to the width.
ServerTableViewCell::ServerTableViewCell(Style style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  checkStatusImage_->setAccessibilityIdentifier("checkStatus");
  contentView()->addSubview(checkStatusImage_);
  checkStatusImageSize_ =
      std::make_shared<LayoutConstraint>(checkStatusImage_, LayoutAttribute::width, LayoutRelation::equal,
                                         std::weak_ptr<platform::ui::View>(), LayoutAttribute::notAnAttribute, 1, 0);
  checkImageTrailingConstraint_ =
      std::make_shared<LayoutConstraint>(checkStatusImage_, LayoutAttribute::trailing, LayoutRelation::equal,
                                         contentView(), LayoutAttribute::trailing, 1, 8);
  LayoutConstraint::activate({checkStatusImageSize_, checkImageTrailingConstraint_});
  setCheckSuccessful(std::nullopt);
}

void ServerTableViewCell::setCheckSuccessful(std::optional<bool> successful) {
  checkSuccessful_ = successful;
  // Tests whether an outcome is present, not its value: `false` still shows an icon.
  checkStatusImage_->setHidden(!successful);
  checkStatusImageSize_->setConstant(successful ? kCheckStatusImageSize : 0);
  if (successful)
    checkStatusImage_->setImage(platform::ui::Image::named(*successful ? "connectedTrue" : "connectedFalse"));
}

}  // namespace brenvold
