// SPDX-License-Identifier: Apache-2.0
#include "app/files/ConfigureSingleSignOnCell.h"

#include "app/support/StringHelpers.h"

namespace brenvold {

// Builds the single-sign-on row, whose icon is added once here and then only has its image swapped
// as the status changes.
ConfigureSingleSignOnCell::ConfigureSingleSignOnCell(Style style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  statusImageView_->setAccessibilityIdentifier("singleSignOnStatus");
  contentView()->addSubview(statusImageView_);
}

// Sets the title on every call, so a reused cell is complete after this one call.
void ConfigureSingleSignOnCell::setConfigurationStatus(ConfigurationStatus status) {
  configurationStatus_ = status;
  statusImageView_->setImage(
      platform::ui::Image::named(status == ConfigurationStatus::configured ? "connectedTrue" : "connectedFalse"));
  titleLabel()->setText(localizedStringForKey("Configure Single Sign On"));
}

}  // namespace brenvold
